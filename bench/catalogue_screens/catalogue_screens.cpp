// Screen benchmark: a menu of 2,000 and then of 20,000 items in 20 categories stored in a real box
// store, the hospitality home made with real widgets offscreen at 1280 x 800, with the photo grid and
// then with the max home's list. Times a category tap until its items are built and painted, and a
// search keystroke until its results are built and painted, and prints their median, the slowest and
// the first (the first search is the max home list's first sight of most of its names) beside the
// goal, which each of them is to meet.

#include "view/catalogue/catalogue_screens.h"
#include "common/bench_items.h"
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
#include "view/catalogue/product_card.h"
#include "view/catalogue/product_grid.h"
#include "view/main_window.h"
#include "view/text_label.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int categories = 20;

double median(QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void report(const QString& what, QList<double> ms, double goal)
{
    const double first = ms.first();
    const double middle = median(ms);
    std::sort(ms.begin(), ms.end());
    std::printf("%-52s n=%3lld  median %7.2f ms  max %7.2f ms  first %7.2f ms  goal <= %2.0f ms  %s\n",
        qPrintable(what), qlonglong(ms.size()), middle, ms.last(), first, goal, ms.last() <= goal ? "met" : "NOT MET");
}

QString firstCardName(ProductGrid* grid)
{
    const QList<QWidget*> cards = grid->products();
    if (cards.isEmpty())
        return QString();
    // A card draws its name; a row of the max home's list has a label for it.
    if (auto* card = qobject_cast<ProductCard*>(cards.first()))
        return card->name().text();
    auto* name = cards.first()->findChild<TextLabel*>(u"productName"_s);
    return name ? name->text() : QString();
}

void run(int itemCount, bool maxHome, double keyGoal, double tapGoal)
{
    const int perCategory = itemCount / categories;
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
            items.append(benchItem(c * perCategory + i, c + 1));
        (void)LocalDatabase::saveItems(category.cat_id, items);
    }
    (void)LocalDatabase::saveCategories(stored);
    QCoro::waitFor(LocalDatabase::saveIsOnMaxHomePage(maxHome));
    const QString form = maxHome ? u"max home list"_s : u"grid"_s;

    {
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
        (void)QTest::qWaitFor([&] { return firstCardName(grid) == u"Item 0 Margherita"_s; });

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
        // A category's items are shown once its first item's card is.
        auto firstOf = [&](int category) { return u"Item %1 Margherita"_s.arg((category - 1) * perCategory); };

        QList<double> taps;
        const QList<QAbstractButton*> tiles = products->categories()->tiles();
        for (int round = 0; round < 2; ++round) {
            for (qsizetype c = 1; c <= tiles.size(); ++c) {
                const qsizetype tile = c % tiles.size();
                const QString wanted = QString::number(tile + 1);
                taps.append(timeUntilShown([&] { tiles[tile]->click(); },
                    [&] {
                        return catalogue.selectedCategoryId == wanted && firstCardName(grid) == firstOf(int(tile + 1));
                    }));
            }
        }
        report(u"%1 items, %2: category tap to its %3 items shown"_s.arg(itemCount).arg(form).arg(perCategory), taps,
            tapGoal);

        QList<double> keys;
        QLineEdit* field = products->searchBar()->lineEdit();
        field->setFocus();
        const QString typed = u"item 1234"_s;
        for (int round = 0; round < 5; ++round) {
            field->clear();
            search.stopSearching();
            (void)QTest::qWaitFor([&] { return firstCardName(grid) == u"Item 0 Margherita"_s; });
            for (QChar ch : typed) {
                const QString expected = field->text() + ch;
                keys.append(timeUntilShown(
                    [&] { QTest::keyClick(field, ch.toLatin1()); }, [&] { return search.searchText == expected; }));
            }
        }
        report(u"%1 items, %2: search keystroke to its results shown"_s.arg(itemCount).arg(form), keys, keyGoal);
        std::printf(
            "  (results for \"%s\": %lld matches)\n", qPrintable(typed), qlonglong(search.searchedItems.size()));
    }
    LocalDatabase::attach(nullptr, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The goals, for every input and the first too: a keystroke's results within a frame at 2,000 items
    // and within 50 ms at 20,000; a category's grid within 50 ms at both sizes.
    run(2000, false, 16, 50);
    run(20000, false, 50, 50);
    // The max home's one-tap list, its rows measured rather than of one height, against the same goals.
    run(2000, true, 16, 50);
    run(20000, true, 50, 50);
    return 0;
}
