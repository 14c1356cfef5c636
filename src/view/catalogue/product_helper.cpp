/*
 * Turns a tap on a product into an open details view: it resets what was typed for the last item,
 * makes sure the item has a count, starts the fetch of its details and shows them without waiting
 * for it.
 */
#include "view/catalogue/product_helper.h"

#include "providers/audio_feedback.h"
#include "providers/cat_item_provider.h"
#include "providers/started_task.h"
#include "providers/order_provider.h"
#include "providers/product_texts.h"
#include "providers/search_provider.h"
#include "view/catalogue/catalogue_screens.h"
#include "view/catalogue/product_details.h"
#include "view/main_window.h"
#include "view/styles.h"

using namespace Qt::StringLiterals;

namespace ProductHelper {

PopupHandle productDetailsPopup(const CatalogueScreens& screens)
{
    return screens.window.openPopup(new ProductDetails(screens), true);
}

void openProduct(const CatalogueScreens& screens, const ItemModel& item, ProductTap tap)
{
    if (!tap.keepsFocusAndQuantity)
        clearPrimaryFocus();
    AudioFeedback::playButtonSound();
    screens.order.clearVariablesForNewItem();
    // The focus and the typed variable quantity go together: a tap that keeps one keeps the other.
    if (!tap.keepsFocusAndQuantity) {
        screens.catalogue.variablePriceQuantity = 0;
        screens.catalogue.variablePriceQuantityController.clear();
    }
    const QString itemId = item.item_id.value_or(QString());
    // A count already kept for this item stands; only an item without one starts at 1.
    if (!screens.order.orderCartItemCount.contains(itemId))
        screens.order.orderCartItemCount.insert(itemId, 1);
    const QString catId
        = ProductTexts::tapCatId(screens.search.isSearching, item, screens.catalogue.selectedCategoryId);
    startAndLogFailure(screens.catalogue.selectItem(screens.window, catId, itemId), u"the item details"_s);
    if (tap.asPage)
        screens.window.push(Route {u"ProductDetailsMobile"_s, {}});
    else
        productDetailsPopup(screens);
}

} // namespace ProductHelper
