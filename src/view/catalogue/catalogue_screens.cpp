/*
 * Turns routes into catalogue pages and hands the window a builder for each page it can open by
 * name. registerCatalogueScreens keeps one heap copy of the references, and its builders pass that
 * copy with the route to catalogueScreen, which makes a new page, without a parent, at each call.
 */
#include "view/catalogue/catalogue_screens.h"

#include "view/catalogue/home_products.h"
#include "view/catalogue/homepage.h"
#include "view/catalogue/product_details.h"
#include "view/catalogue/retail_homepage.h"
#include "view/common_helper.h"
#include "view/main_window.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The phone details page: a bar with only the back arrow, which closes without a reset.
QWidget* productDetailsPage(const CatalogueScreens& screens)
{
    auto* page = new QWidget;
    page->setObjectName(u"productDetailsPage"_s);
    setBackgroundColor(page, Qt::white);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MainWindow* window = &screens.window;
    QWidget* bar = plainBackBar([window] { window->closeProductDetails(); });
    layout->addWidget(bar);
    // The stretch of 1 gives the details all the height the back bar leaves.
    layout->addWidget(new ProductDetailsMobile(screens), 1);
    return page;
}

} // namespace

// A home route that does not carry fetchOnOpen is treated as if it were true, so leaving the
// argument out makes the page fetch.
QWidget* catalogueScreen(const CatalogueScreens& screens, const Route& route)
{
    if (route.name == u"Homepage")
        return new Homepage(screens, route.args.value(u"fetchOnOpen"_s, true).toBool());
    if (route.name == u"ProductDetailsMobile")
        return productDetailsPage(screens);
    if (route.name == u"HomeProductsMobile")
        return new HomeProductsMobile(screens);
    if (route.name == u"RetailHomepage")
        return new RetailHomepage(screens, route.args.value(u"fetchOnOpen"_s, true).toBool());
    return nullptr;
}

void registerCatalogueScreens(const CatalogueScreens& screens)
{
    // The screens keep a reference to the providers; the copy lives as long as the window.
    auto* kept = new CatalogueScreens(screens);
    // The copy has no Qt parent, so this connection is what frees it. The builders below hold the
    // same pointer and depend on it until then.
    QObject::connect(&screens.window, &QObject::destroyed, [kept] { delete kept; });
    for (const QString& name : {u"Homepage"_s, u"ProductDetailsMobile"_s, u"RetailHomepage"_s})
        screens.window.registerScreen(name, [kept](const Route& route) { return catalogueScreen(*kept, route); });
}
