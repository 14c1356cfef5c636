// Screen benchmark: a menu of 2,000 items in 20 categories stored in a real box store, the
// hospitality home made with real widgets offscreen at 1280 x 800. Times a category tap until its
// grid is built and painted, and a search keystroke until its results are built and painted.

#include "view/catalogue/catalogue_screens.h"
#include "data/local_database.h"
#include "model/adapters/box_adapters.h"
#include "providers/cat_item_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/customer_info_provider.h"
#include "providers/order_provider.h"
#include "providers/printer_provider.h"
#include "providers/search_provider.h"
#include "providers/table_provider.h"
#include "store/box_store.h"
#include "view/catalogue/categories_widget.h"
#include "view/catalogue/home_products.h"
#include "view/catalogue/homepage.h"
#include "view/catalogue/my_search_bar.h"
#include "view/catalogue/product_grid.h"
#include "view/main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int categories = 20;
constexpr int perCategory = 100;

ItemModel item(int n, int category)
{
    ItemModel i;
    i.item_id = QString::number(n);
    i.cat_id = QString::number(category);
    i.item_name = u"Item %1 Margherita"_s.arg(n);
    i.item_description = u"Tomato, mozzarella and basil"_s;
    i.barcode = QString::number(4000000000000LL + n);
    i.photo = QString();
    QList<Price> prices;
    for (int s = 0; s < 3; ++s) {
        Price p;
        p.price = QString::number(5 + n % 20) + u".50"_s;
        p.formatted_price = p.price;
        p.discount_price = s == 2 ? 4.5 : 0.0;
        p.formatted_discount_price = u"&#36;"_s + *p.price;
        p.size = QStringList {u"Small"_s, u"Medium"_s, u"Large"_s}[s];
        p.size_id = s + 1;
        p.variableprice = u"0"_s;
        prices.append(p);
    }
    i.prices = prices;
    i.single_item = 1;
    return i;
}

void report(const char* what, QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double m : ms)
        sum += m;
    std::printf("%-44s n=%3lld  median %7.2f ms  mean %7.2f ms  max %7.2f ms\n", what, qlonglong(ms.size()),
        ms[ms.size() / 2], sum / double(ms.size()), ms.last());
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    BoxStore store(dir.path());
    registerBoxAdapters(store);
    for (const QString& name : LocalDatabase::boxNames())
        store.openBox(name);
    LocalDatabase::attach(&store, nullptr);

    QList<CategoryModel> stored;
    for (int c = 0; c < categories; ++c) {
        CategoryModel category;
        category.cat_id = QString::number(c + 1);
        category.category_name = u"Category %1"_s.arg(c + 1);
        stored.append(category);
        QList<ItemModel> items;
        for (int i = 0; i < perCategory; ++i)
            items.append(item(c * perCategory + i, c + 1));
        (void)LocalDatabase::saveItems(category.cat_id, items);
    }
    (void)LocalDatabase::saveCategories(stored);

    ConnectivityProvider connectivity;
    CatItemProvider catalogue;
    SearchProvider search;
    TableProvider tables;
    CustomerInfoProvider customers;
    OrderProvider order;
    order.attach(nullptr, &tables, &catalogue, &customers);
    PrinterProvider printer;
    RetailSearchProvider retailSearch;
    MainWindow window;
    registerCatalogueScreens(
        {window, catalogue, search, order, connectivity, tables, customers, printer, retailSearch});
    window.resize(1280, 800);
    window.push({u"Homepage"_s, {{u"fetchOnOpen"_s, false}}});
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    auto* home = qobject_cast<Homepage*>(window.currentPage());
    (void)QTest::qWaitFor([&] { return home->products() && home->products()->categories()->isLoaded(); });
    HomeProducts* products = home->products();
    ProductGrid* grid = products->grid();
    (void)QTest::qWaitFor([&] { return grid->products().size() == perCategory; });

    int rebuilds = 0;
    QObject::connect(grid, &ProductGrid::rebuilt, grid, [&rebuilds] { ++rebuilds; });
    // From the input until the grid has been rebuilt for it and painted.
    auto timeUntilShown = [&](const std::function<void()>& act, const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        const int before = rebuilds;
        act();
        while (rebuilds == before || !done())
            QCoreApplication::processEvents();
        window.repaint();
        return double(timer.nsecsElapsed()) / 1e6;
    };

    QList<double> taps;
    const QList<QAbstractButton*> tiles = products->categories()->tiles();
    for (int round = 0; round < 2; ++round) {
        for (qsizetype c = 1; c < tiles.size(); ++c) {
            const QString wanted = QString::number(c + 1);
            taps.append(timeUntilShown([&] { tiles[c]->click(); },
                [&] { return grid->products().size() == perCategory && catalogue.selectedCategoryId == wanted; }));
        }
        taps.append(timeUntilShown([&] { tiles[0]->click(); },
            [&] { return grid->products().size() == perCategory && catalogue.selectedCategoryId == u"1"; }));
    }
    report("category tap to its 100-card grid shown", taps);

    QList<double> keys;
    QLineEdit* field = products->searchBar()->lineEdit();
    field->setFocus();
    const QString typed = u"item 1234"_s;
    for (int round = 0; round < 5; ++round) {
        field->clear();
        search.stopSearching();
        (void)QTest::qWaitFor([&] { return grid->products().size() == perCategory; });
        for (QChar ch : typed) {
            const QString expected = field->text() + ch;
            keys.append(timeUntilShown(
                [&] { QTest::keyClick(field, ch.toLatin1()); }, [&] { return search.searchText == expected; }));
        }
    }
    report("search keystroke to its results shown", keys);
    std::printf("results for \"%s\": %lld cards\n", qPrintable(typed), qlonglong(grid->products().size()));
    LocalDatabase::attach(nullptr, nullptr);
    return 0;
}
