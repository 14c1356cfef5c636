#pragma once

// What a tap on a product does: resets the item being configured, starts the fetch of its details
// and opens them, as the dialog over the window or, phone-wide, as a page.

#include "model/catalogue_records.h"
#include "providers/ui.h"

struct CatalogueScreens;

namespace ProductHelper {

// Opens the product details dialog over the window; its handle closes it.
PopupHandle productDetailsPopup(const CatalogueScreens& screens);

// How a tap opens the details: as the phone page or the dialog, and whether it leaves the focus and
// the typed variable quantity as they are (only the phone grid does; the max home list resets both
// at every width).
struct ProductTap
{
    bool asPage = false;
    bool keepsFocusAndQuantity = false;
};

// A tap on item in the grid or the max home list.
void openProduct(const CatalogueScreens& screens, const ItemModel& item, ProductTap tap);

} // namespace ProductHelper
