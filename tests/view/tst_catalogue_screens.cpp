// The hospitality home and the product details as real widgets offscreen, against the fake merchant
// server's demo menu over TLS on loopback with a real box store: the category strip and the grid, the
// search, the details with their choices and the add that reaches the server, the phone forms and
// the max home layout. Each screen writes its picture into the build folder.

#include "data/local_database.h"
#include "net/api_client.h"
#include "providers/cat_item_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/customer_info_provider.h"
#include "providers/order_provider.h"
#include "providers/printer_provider.h"
#include "providers/search_provider.h"
#include "providers/table_provider.h"
#include "support/await_task.h"
#include "support/fake_merchant_server.h"
#include "support/requests_settled.h"
#include "support/screen_finders.h"
#include "support/terminal_screens.h"
#include "view/catalogue/categories_widget.h"
#include "view/catalogue/home_products.h"
#include "view/catalogue/homepage.h"
#include "view/catalogue/my_search_bar.h"
#include "view/catalogue/product_card.h"
#include "view/catalogue/product_details.h"
#include "view/catalogue/product_grid.h"
#include "view/catalogue/product_photo.h"
#include "view/catalogue/retail_homepage.h"
#include "view/catalogue/retail_search.h"
#include "view/common_helper.h"
#include "view/constant_colors.h"
#include "view/main_window.h"
#include "view/message_bar.h"
#include "view/text_label.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

FakeMerchant menuMerchant()
{
    FakeMerchant merchant = testMerchant();
    addDemoCatalogue(merchant);
    return merchant;
}

// Where dark text is drawn in the image between the two columns (inclusive).
QRect darkInk(const QImage& image, int left, int right)
{
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = std::max(0, left); x <= std::min(right, image.width() - 1); ++x)
            if (image.pixelColor(x, y).lightness() < 100)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

} // namespace

class TestCatalogueScreens : public QObject, public TerminalScreensFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void homeShowsTheMenuAndFollowsTheCategoryStrip();
    void searchShowsResultsAndACategoryTapKeepsTheText();
    void detailsSendExactlyWhatWasChosen();
    void aSecondTapOnAddAddsNothingMore();
    void detailsRefuseMissingChoices_data();
    void detailsRefuseMissingChoices();
    void variablePricedItemSendsItsQuantity();
    void aQuantityLeftByThePhoneGridIsPricedForTheItemShown();
    void aSizeTheServerSendsAsNullIsAdded_data();
    void aSizeTheServerSendsAsNullIsAdded();
    void phoneFormsSwitchAt650();
    void aReusedCardLooksAsAFreshOne_data();
    void aReusedCardLooksAsAFreshOne();
    void aProductTapResetsFocusAndQuantity_data();
    void aProductTapResetsFocusAndQuantity();
    void maxHomeLayout();
    void aLongMenuShowsTheRightItemsAtEveryPosition_data();
    void aLongMenuShowsTheRightItemsAtEveryPosition();
    void aListScrolledBeforeItsNamesAreMeasuredShowsTheRightRows_data();
    void aListScrolledBeforeItsNamesAreMeasuredShowsTheRightRows();
    void manyCategoriesShowTheRightTilesAtEveryPosition_data();
    void manyCategoriesShowTheRightTilesAtEveryPosition();
    void openingLoads_data();
    void openingLoads();
    void clickToAddListAddsAtOnce();
    void clickToAddItemWithOptionsOpensItsDetails();
    void retailScanAddsAtOnce();
    void retailTextSearchAddsTheTappedResult();

private:
    void openHome(QSize size, bool fetchOnOpen = true);
    Homepage* home() const;
    void waitForMenu();
    ProductDetails* openDetails(const QString& category, const QString& item);
    void shoot(const QString& name);
    // The retail home with the menu stored, its field focused.
    RetailSearchPane* openRetailHome();
    void scan(RetailSearchPane* pane, const QString& code);
    void waitForAdds();
};

void TestCatalogueScreens::initTestCase()
{
    // Text is drawn with real fonts, so the pictures show words and not boxes.
    setUpScreenTests();
}

void TestCatalogueScreens::init()
{
    // The home beside a plain region where the cart goes; the photos load.
    TerminalScreensFixture::Options options;
    options.cartScreens = false;
    options.photos = true;
    options.signedIn = u"cashier.amy"_s;
    setUp(menuMerchant(), options);
}

void TestCatalogueScreens::cleanup()
{
    // The item download runs on without anyone waiting for it; it ends before the store goes.
    tearDown();
}

void TestCatalogueScreens::openHome(QSize size, bool fetchOnOpen)
{
    m_window->resize(size);
    m_window->push({u"Homepage"_s, {{u"fetchOnOpen"_s, fetchOnOpen}}});
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

Homepage* TestCatalogueScreens::home() const
{
    return qobject_cast<Homepage*>(m_window->currentPage());
}

void TestCatalogueScreens::waitForMenu()
{
    QTRY_VERIFY(home() && home()->products() && home()->products()->categories()->isLoaded());
    // The first category is chosen once its items have been stored.
    QTRY_VERIFY_WITH_TIMEOUT(!LocalDatabase::getItemsFromBoxWithoutAsync(u"6"_s).isEmpty(), 10000);
}

ProductDetails* TestCatalogueScreens::openDetails(const QString& category, const QString& item)
{
    HomeProducts* products = home()->products();
    QAbstractButton* tile = tileNamed(products, u"categoryTile"_s, category);
    if (!tile)
        return nullptr;
    tile->click();
    ProductGrid* grid = products->grid();
    if (!QTest::qWaitFor([&] { return cardNames(grid).contains(item); }, 15000))
        return nullptr;
    QWidget* card = grid->products().at(cardNames(grid).indexOf(item));
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
    auto* details = m_window->findChild<ProductDetails*>();
    if (!details || !QTest::qWaitFor([&] { return !details->isPlaceholderShown(); }, 15000))
        return nullptr;
    QTest::qWait(10); // the preselection runs after the first frame
    return details;
}

// The picture step of a screen test: what the window shows goes into the build folder for a person
// to look at. It checks nothing itself; the test asserts what the picture is to show.
void TestCatalogueScreens::shoot(const QString& name)
{
    // Photos in view have a moment to arrive.
    (void)QTest::qWaitFor(
        [&] {
            for (ProductPhoto* photo : visible<ProductPhoto>(m_window.get()))
                if (photo->state() == ProductPhoto::State::Loading)
                    return false;
            return true;
        },
        3000);
    QTest::qWait(30);
    writeScreenshot(*m_window, QStringLiteral(SCREENSHOT_DIR), name);
}

// The grid gives its cards other items as it scrolls: a card then shows the other item exactly as a
// card made for it would, its name on one line or two and its price lines fewer or more.
void TestCatalogueScreens::aReusedCardLooksAsAFreshOne_data()
{
    QTest::addColumn<bool>("phone");
    QTest::newRow("desktop") << false;
    QTest::newRow("phone") << true;
}

void TestCatalogueScreens::aReusedCardLooksAsAFreshOne()
{
    QFETCH(bool, phone);
    auto price = [](const QString& size, const QString& formatted, double discount, const QString& discounted) {
        Price p;
        p.size = size;
        p.formatted_price = formatted;
        p.discount_price = discount;
        p.formatted_discount_price = discounted;
        return p;
    };
    ItemModel many;
    many.item_name = u"Quattro Formaggi della Casa con Basilico"_s;
    many.prices = QList<Price> {price(u"Small"_s, u"9.50"_s, 0, {}), price(u"Medium"_s, u"12.50"_s, 0, {}),
        price(u"Large"_s, u"15.00"_s, 13.5, u"$13.50"_s)};
    ItemModel few;
    few.item_name = u"Tea"_s;
    few.prices = QList<Price> {price(u"Cup"_s, u"2.00"_s, 0, {})};

    auto picture = [](ProductCard& card) {
        card.layout()->activate();
        return card.grab().toImage();
    };
    QWidget host;
    host.resize(400, 400);
    auto* fresh = new ProductCard(few, phone, &host);
    auto* reused = new ProductCard(many, phone, &host);
    for (ProductCard* card : {fresh, reused})
        card->setFixedWidth(200);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QTRY_COMPARE(reused->photo()->state(), fresh->photo()->state());
    const QImage manyPicture = picture(*reused);
    reused->setItem(few);
    QCOMPARE(reused->shownPrices().size(), 1);
    QCOMPARE(picture(*reused), picture(*fresh));

    // And back: lines hidden for the short item show again, and one more is made.
    many.prices->append(price(u"Family"_s, u"21.00"_s, 18, u"$18.00"_s));
    fresh->setItem(many);
    auto* other = new ProductCard(many, phone, &host);
    other->setFixedWidth(200);
    other->show();
    QCOMPARE(fresh->shownPrices().size(), 6);
    // Once the new card's photo stands as the other's does.
    QTRY_COMPARE(other->photo()->state(), fresh->photo()->state());
    QTRY_COMPARE(picture(*fresh), picture(*other));
    QVERIFY(picture(*fresh) != manyPicture);
}

void TestCatalogueScreens::homeShowsTheMenuAndFollowsTheCategoryStrip()
{
    // A first start whose first category is chosen before its items are stored.
    m_server->addFault(u"/loadItemByCategory"_s, FakeFault::delayed(1000ms));
    openHome({1280, 800});
    QVERIFY(!home()->isPhoneForm());
    QVERIFY(home()->cartPanel());
    waitForMenu();
    HomeProducts* products = home()->products();
    QStringList tiles;
    for (QAbstractButton* tile : products->categories()->tiles())
        tiles.append(tile->accessibleName());
    QCOMPARE(tiles, (QStringList {u"Pizza"_s, u"Burgers"_s, u"Salads"_s, u"Drinks"_s, u"Desserts"_s, u"Deli"_s}));

    // Its items show once they are stored, without a tap and without "No items found".
    QTRY_COMPARE(cardNames(products->grid()),
        (QStringList {u"Margherita"_s, u"Quattro Formaggi"_s, u"Diavola"_s, u"Marinara"_s}));
    QVERIFY(!m_sounds.contains(u"sound failure"_s));
    QCOMPARE(m_catalogue->selectedCategoryIndex, 0);
    QCOMPARE(products->grid()->placeholderCount(), 0);
    // Each card loads the photo's address, not the bare file name listed beside it.
    for (QWidget* card : products->grid()->products()) {
        ProductPhoto* photo = static_cast<ProductCard*>(card)->photo();
        QTRY_VERIFY(photo->state() != ProductPhoto::State::Loading);
        QCOMPARE(photo->state(), ProductPhoto::State::Shown);
    }
    // A discounted size shows struck and red.
    QWidget* margherita = products->grid()->products().first();
    QStringList lines;
    QList<bool> struck;
    QList<QRgb> colours;
    for (const TextItem* line : static_cast<ProductCard*>(margherita)->shownPrices()) {
        lines.append(line->text());
        struck.append(line->font().strikeOut());
        colours.append(line->color().rgba());
    }
    QCOMPARE(lines, (QStringList {u"Small 9.50"_s, u"Medium 12.50"_s, u"Large 15.00"_s, u"Large $13.50"_s}));
    QCOMPARE(struck, (QList<bool> {false, false, true, false}));
    QCOMPARE(colours.last(), cc.dangerColor);
    shoot(u"home_desktop"_s);

    tileNamed(products, u"categoryTile"_s, u"Drinks"_s)->click();
    QTRY_COMPARE(products->grid()->products().size(), 6);
    QCOMPARE(m_catalogue->selectedCategoryIndex, 3);
    // A resize keeps the chosen category.
    m_window->resize(1100, 800);
    QTest::qWait(30);
    QCOMPARE(m_catalogue->selectedCategoryIndex, 3);
    QCOMPARE(m_catalogue->selectedCategoryId, u"4"_s);
    // Tap controls never take the focus from the search field.
    for (QAbstractButton* tile : products->categories()->tiles())
        QCOMPARE(tile->focusPolicy(), Qt::NoFocus);
}

void TestCatalogueScreens::searchShowsResultsAndACategoryTapKeepsTheText()
{
    openHome({1280, 800});
    waitForMenu();
    HomeProducts* products = home()->products();
    QLineEdit* field = products->searchBar()->lineEdit();
    field->setFocus();
    QTest::keyClicks(field, u"burger"_s);
    QTRY_COMPARE(
        cardNames(products->grid()), (QStringList {u"Classic Burger"_s, u"Chicken Burger"_s, u"Veggie Burger"_s}));
    QVERIFY(m_search->isSearching);
    shoot(u"home_search"_s);

    // No match: an empty grid without placeholders.
    QTest::keyClicks(field, u"zz"_s);
    QTRY_VERIFY(products->grid()->products().isEmpty());

    tileNamed(products, u"categoryTile"_s, u"Salads"_s)->click();
    QVERIFY(!m_search->isSearching);
    QCOMPARE(field->text(), u"burgerzz"_s);
    QTRY_COMPARE(cardNames(products->grid()), (QStringList {u"Caesar Salad"_s, u"Greek Salad"_s}));

    // The clear icon ends the search and empties the field.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTRY_VERIFY(m_search->isSearching);
    products->searchBar()->clearButton()->click();
    QVERIFY(!m_search->isSearching);
    QVERIFY(field->text().isEmpty());
}

void TestCatalogueScreens::detailsSendExactlyWhatWasChosen()
{
    openHome({1280, 800});
    waitForMenu();
    ProductDetails* details = openDetails(u"Pizza"_s, u"Margherita"_s);
    QVERIFY(details);
    QCOMPARE(m_server->requestsTo(u"/loadItemDetails"_s).last().queryValue(u"cat_id"_s), u"1"_s);
    // The first size is chosen at opening.
    QCOMPARE(m_order->selectedItemDeal, u"Small $9.50"_s);
    QCOMPARE(details->addButton()->text(), u"Add to order - $9.50"_s);
    tileNamed(details, u"sizeTile"_s, u"Medium $12.50"_s)->click();
    QCOMPARE(details->addButton()->text(), u"Add to order - $12.50"_s);
    // The server's discounted text carries its own sign: the tile shows one, and the label is kept
    // as built from that text.
    QStringList sizes;
    for (QAbstractButton* tile : visible<QAbstractButton>(details, u"sizeTile"_s))
        sizes.append(tile->accessibleName());
    QCOMPARE(sizes, (QStringList {u"Small $9.50"_s, u"Medium $12.50"_s, u"Large $13.50"_s}));
    // On the desktop a size tile is 43 per cent of the window wide.
    for (QAbstractButton* tile : visible<QAbstractButton>(details, u"sizeTile"_s))
        QCOMPARE(tile->width(), int(1280 * 0.43));
    tileNamed(details, u"sizeTile"_s, u"Large $13.50"_s)->click();
    QCOMPARE(m_order->selectedItemDeal, u"Large &#36;13.50"_s);
    QCOMPARE(m_order->selectedItemDealSize, u"Large"_s);
    QCOMPARE(details->addButton()->text(), u"Add to order - $13.50"_s);
    // Crust is a single, compulsory group; dips take at most two.
    tileNamed(details, u"choiceTile"_s, u"Thin & crispy"_s)->click();
    tileNamed(details, u"choiceTile"_s, u"Garlic mayo"_s)->click();
    tileNamed(details, u"choiceTile"_s, u"BBQ"_s)->click();
    m_sounds.clear();
    tileNamed(details, u"choiceTile"_s, u"Chilli"_s)->click();
    QCOMPARE(m_sounds, (QStringList {u"sound button-16"_s, u"sound failure"_s}));
    QCOMPARE(m_window->messageBars().last()->message(), u"You cannot add more sub-items from this addon."_s);
    QAbstractButton* mozzarella = tileNamed(details, u"choiceTile"_s, u"Mozzarella"_s);
    mozzarella->click();
    mozzarella->findChild<QToolButton*>(u"plusButton"_s)->click();
    // The chosen quantity is drawn between minus and plus, on their line.
    QLabel* qty = mozzarella->findChild<QLabel*>(u"addonQty"_s);
    QCOMPARE(qty->text(), u"2"_s);
    const QRect plusBox = mozzarella->findChild<QToolButton*>(u"plusButton"_s)->geometry();
    const QRect minusBox = mozzarella->findChild<QToolButton*>(u"minusButton"_s)->geometry();
    const QRect ink = darkInk(mozzarella->grab().toImage(), minusBox.right() + 1, plusBox.left() - 1);
    QVERIFY2(!ink.isEmpty(), "no quantity drawn between minus and plus");
    QVERIFY2(std::abs(ink.center().y() - plusBox.center().y()) <= 4,
        qPrintable(u"quantity drawn at %1, buttons at %2"_s.arg(ink.center().y()).arg(plusBox.center().y())));
    // The count.
    const QList<QToolButton*> steppers = visible<QToolButton>(details->findChild<QWidget*>(u"countStepper"_s));
    QToolButton* plus = *std::find_if(
        steppers.begin(), steppers.end(), [](QToolButton* b) { return b->objectName() == u"plusButton"; });
    QCOMPARE(details->addButton()->text(), u"Add to order - $17.50"_s);
    // A step of the count adds the discounted size's amount, though its text carries the sign.
    plus->click();
    QCOMPARE(details->findChild<QLabel*>(u"countLabel"_s)->text(), u"2"_s);
    QCOMPARE(details->addButton()->text(), u"Add to order - $31.00"_s);
    QTest::keyClicks(
        details->findChild<QWidget*>(u"noteField"_s)->findChild<QPlainTextEdit*>(), u" extra crisp & hot "_s);
    shoot(u"details_desktop"_s);

    // The home loaded the cart when it opened; the add's reload comes on top.
    const qsizetype openingLoads = m_server->requestsTo(u"/loadCart"_s).size();
    details->addButton()->click();
    QTRY_COMPARE(m_server->requestsTo(u"/addToCart"_s).size(), 1);
    const RecordedRequest add = m_server->requestsTo(u"/addToCart"_s).first();
    const DecodedPairs expected {
        {u"item_id"_s, u"101"_s},
        {u"category_id"_s, u"1"_s},
        {u"cooking_ref"_s, QString()},
        {u"qty"_s, u"2"_s},
        {u"price"_s, u"15.00|Large|3"_s},
        {u"two_flavors"_s, u"0"_s},
        {u"notes"_s, u"extra crisp & hot"_s},
        {u"row"_s, QString()},
        {u"sub_item[12][0]"_s, u"122|0.00|Thin & crispy"_s},
        {u"addon_qty[12][0]"_s, u"1"_s},
        {u"require_addon_12"_s, u"2"_s},
        {u"sub_item[13][0]"_s, u"131|0.50|Garlic mayo"_s},
        {u"addon_qty[13][0]"_s, u"1"_s},
        {u"sub_item[13][1]"_s, u"132|0.50|BBQ"_s},
        {u"addon_qty[13][1]"_s, u"1"_s},
        {u"require_addon_13"_s, QString()},
        {u"sub_item[11][0]"_s, u"111|1.50|Mozzarella"_s},
        {u"addon_qty[11][0]"_s, u"2"_s},
        {u"require_addon_11"_s, QString()},
    };
    QCOMPARE(add.form, expected);
    // The add closed the details; the cart reload follows.
    QTRY_VERIFY(!m_window->findChild<ProductDetails*>());
    QTRY_COMPARE(m_server->requestsTo(u"/loadCart"_s).size(), openingLoads + 1);
}

void TestCatalogueScreens::aSecondTapOnAddAddsNothingMore()
{
    openHome({1280, 800});
    waitForMenu();
    m_server->addFault(u"/addToCart"_s, FakeFault::delayed(200ms));
    QPointer<ProductDetails> details = openDetails(u"Drinks"_s, u"Lemonade"_s);
    QVERIFY(details);
    QPushButton* add = details->addButton();
    add->click();
    QVERIFY(details);
    details->onAddPressed();
    QVERIFY(!add->isEnabled());
    QTRY_VERIFY(!m_window->findChild<ProductDetails*>());
    QTest::qWait(300);
    QCOMPARE(m_server->requestsTo(u"/addToCart"_s).size(), 1);
}

void TestCatalogueScreens::detailsRefuseMissingChoices_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("untap");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("failureSound");
    // Checked first, before the burger's compulsory side.
    QTest::newRow("no cooking reference")
        << u"Burgers"_s << u"Classic Burger"_s << u"-cooking"_s << u"Please select a cooking reference"_s << true;
    QTest::newRow("compulsory single group left empty")
        << u"Burgers"_s << u"Classic Burger"_s << QString()
        << u"Please select all the addons that are marked \"Mandatory\""_s << true;
    QTest::newRow("compulsory group left empty")
        << u"Pizza"_s << u"Diavola"_s << QString() << u"Please select all the addons that are marked \"Mandatory\""_s
        << true;
    QTest::newRow("variable quantity empty: no sound")
        << u"Deli"_s << u"Marinated Olives"_s << QString() << u"Please enter a valid quantity"_s << false;
}

void TestCatalogueScreens::detailsRefuseMissingChoices()
{
    QFETCH(QString, category);
    QFETCH(QString, item);
    QFETCH(QString, untap);
    QFETCH(QString, message);
    QFETCH(bool, failureSound);
    openHome({1280, 800});
    waitForMenu();
    ProductDetails* details = openDetails(category, item);
    QVERIFY(details);
    if (untap == u"-cooking")
        m_order->selectedCookingRef.clear();
    else if (!untap.isEmpty())
        tileNamed(details, u"choiceTile"_s, untap)->click();
    m_sounds.clear();
    details->addButton()->click();
    QStringList sounds {u"sound button-16"_s};
    if (failureSound)
        sounds.append(u"sound failure"_s);
    QCOMPARE(m_sounds, sounds);
    QCOMPARE(m_window->messageBars().last()->message(), message);
    QVERIFY(details->addButton()->isEnabled());
    QTest::qWait(50);
    QVERIFY(m_server->requestsTo(u"/addToCart"_s).isEmpty());
}

void TestCatalogueScreens::variablePricedItemSendsItsQuantity()
{
    openHome({1280, 800});
    waitForMenu();
    ProductDetails* details = openDetails(u"Deli"_s, u"Marinated Olives"_s);
    QVERIFY(details);
    QCOMPARE(details->findChild<TextLabel*>(u"variableLabel"_s)->text(), u"$18.00 per 1kg"_s);
    QLineEdit* quantity = details->findChild<QWidget*>(u"quantityField"_s)->findChild<QLineEdit*>();
    // Blanks alone are typed text that is not a number; emptied, the field asks for a quantity.
    QTest::keyClicks(quantity, u"  "_s);
    QCOMPARE(m_window->messageBars().last()->message(), u"Please enter a valid number format quantity"_s);
    quantity->selectAll();
    QTest::keyClick(quantity, Qt::Key_Backspace);
    QCOMPARE(m_window->messageBars().last()->message(), u"Please enter a valid quantity"_s);
    QTest::keyClicks(quantity, u"1e3"_s);
    details->addButton()->click();
    QCOMPARE(m_window->messageBars().last()->message(), u"Please enter a valid number format quantity"_s);
    quantity->clear();
    QTest::keyClicks(quantity, u"1.5"_s);
    QCOMPARE(m_order->variablePriceItemPrice, 27.0);
    QCOMPARE(details->addButton()->text(), u"Add to order - $27.00"_s);
    shoot(u"details_variable"_s);
    details->addButton()->click();
    QTRY_COMPARE(m_server->requestsTo(u"/addToCart"_s).size(), 1);
    const RecordedRequest add = m_server->requestsTo(u"/addToCart"_s).first();
    QCOMPARE(add.formValue(u"qty"_s), u"1.5"_s);
    QCOMPARE(add.formValue(u"variable_price"_s), u"1.5"_s);
    QCOMPARE(add.formValue(u"price"_s), u"27.0|kg|7"_s);
    QCOMPARE(add.formValue(u"category_id"_s), u"6"_s);
}

// The phone grid leaves the typed quantity and its field as they are, and the opener
// resets the price of the item being configured: the details of the next variable-priced item show the
// quantity still in the field, and the add button and the add price it at that item's unit price, not
// at the one of the item it was typed for.
void TestCatalogueScreens::aQuantityLeftByThePhoneGridIsPricedForTheItemShown()
{
    m_server->merchant().items.append({.id = u"603"_s,
        .categoryId = u"6"_s,
        .name = u"Feta"_s,
        .price = u"12.00"_s,
        .sizes = {{u"kg"_s, 9, u"12.00"_s, {}, u"1"_s}}});
    openHome({400, 800});
    QTRY_VERIFY(home()->isPhoneForm());
    waitForMenu();
    HomeProducts* products = home()->products();
    tileNamed(products, u"categoryTile"_s, u"Deli"_s)->click();
    QTRY_COMPARE(cardNames(products->grid()), (QStringList {u"Marinated Olives"_s, u"Parma Ham"_s, u"Feta"_s}));
    auto openPage = [&](int card) -> ProductDetailsMobile* {
        QTest::mouseClick(products->grid()->products().at(card), Qt::LeftButton, {}, QPoint(20, 20));
        if (!QTest::qWaitFor([&] { return m_window->routes().last().name == u"ProductDetailsMobile"; }))
            return nullptr;
        auto* page = m_window->currentPage()->findChild<ProductDetailsMobile*>();
        if (!page || !QTest::qWaitFor([&] { return !page->isPlaceholderShown(); }, 15000))
            return nullptr;
        QTest::qWait(10);
        return page;
    };
    auto quantityOf
        = [](QWidget* page) { return page->findChild<QWidget*>(u"quantityField"_s)->findChild<QLineEdit*>(); };

    ProductDetailsMobile* olives = openPage(0);
    QVERIFY(olives);
    QTest::keyClicks(quantityOf(olives), u"2"_s);
    QCOMPARE(olives->addButton()->text(), u"Add to order - $36.00"_s);
    m_window->currentPage()->findChild<QToolButton*>(u"backButton"_s)->click();
    QTRY_COMPARE(m_window->routes().last().name, u"Homepage"_s);

    ProductDetailsMobile* feta = openPage(2);
    QVERIFY(feta);
    QCOMPARE(quantityOf(feta)->text(), u"2"_s);
    QCOMPARE(feta->addButton()->text(), u"Add to order - $24.00"_s);
    // A change of the quantity moves the price from there.
    QTest::keyClicks(quantityOf(feta), u"5"_s);
    QCOMPARE(feta->addButton()->text(), u"Add to order - $300.00"_s);
    QTest::keyClick(quantityOf(feta), Qt::Key_Backspace);
    QCOMPARE(feta->addButton()->text(), u"Add to order - $24.00"_s);
    feta->addButton()->click();
    QTRY_COMPARE(m_server->requestsTo(u"/addToCart"_s).size(), 1);
    const RecordedRequest add = m_server->requestsTo(u"/addToCart"_s).first();
    QCOMPARE(add.formValue(u"item_id"_s), u"603"_s);
    QCOMPARE(add.formValue(u"qty"_s), u"2"_s);
    QCOMPARE(add.formValue(u"variable_price"_s), u"2"_s);
    QCOMPARE(add.formValue(u"price"_s), u"24.0|kg|9"_s);
}

// A size the server sends as null: its tile passes the size "", and the add finds the
// price entry of that size instead of failing with "Something went wrong" for every add of the item.
void TestCatalogueScreens::aSizeTheServerSendsAsNullIsAdded_data()
{
    QTest::addColumn<bool>("oneTap");
    QTest::newRow("from the details") << false;
    QTest::newRow("one-tap list") << true;
}

void TestCatalogueScreens::aSizeTheServerSendsAsNullIsAdded()
{
    QFETCH(bool, oneTap);
    FakeItem water {.id = u"409"_s, .categoryId = u"4"_s, .name = u"Still Water"_s, .price = u"1.80"_s};
    water.sizes = {FakeSize {.name = {}, .sizeId = 9, .price = u"1.80"_s, .sizeNull = true}};
    m_server->merchant().items.prepend(water);
    if (oneTap) {
        awaitTask(LocalDatabase::saveIsOnMaxHomePage(true));
        awaitTask(LocalDatabase::saveIsMaxHomeMode(true));
    }
    openHome({1280, 800});
    waitForMenu();
    QVERIFY(requestsSettled(*m_api));
    m_server->clearRequests();
    if (oneTap) {
        HomeProducts* products = home()->products();
        tileNamed(products, u"categoryTile"_s, u"Drinks"_s)->click();
        QTRY_COMPARE(cardNames(products->grid()).value(0), u"Still Water"_s);
        QTest::mouseClick(products->grid()->products().at(0), Qt::LeftButton, {}, QPoint(20, 10));
    } else {
        ProductDetails* details = openDetails(u"Drinks"_s, u"Still Water"_s);
        QVERIFY(details);
        QCOMPARE(m_order->selectedItemDealSize, QString());
        QCOMPARE(details->addButton()->text(), u"Add to order - $1.80"_s);
        details->addButton()->click();
    }
    QTRY_COMPARE(m_server->requestsTo(u"/addToCart"_s).size(), 1);
    QTRY_VERIFY(!m_order->isAdding);
    QCOMPARE(m_server->requestsTo(u"/addToCart"_s).first().formValue(u"price"_s), u"1.80|null|9"_s);
    QCOMPARE(m_order->onlineCartItems->size(), 1);
    for (MessageBar* bar : m_window->messageBars())
        QVERIFY2(!bar->message().startsWith(u"Something went wrong"), qPrintable(bar->message()));
}

void TestCatalogueScreens::phoneFormsSwitchAt650()
{
    openHome({400, 800});
    QTRY_VERIFY(home()->isPhoneForm());
    QVERIFY(qobject_cast<HomeProductsMobile*>(home()->products()));
    QVERIFY(!home()->cartPanel());
    waitForMenu();
    HomeProducts* products = home()->products();
    tileNamed(products, u"categoryTile"_s, u"Pizza"_s)->click();
    QTRY_COMPARE(products->grid()->products().size(), 4);
    shoot(u"home_phone"_s);

    // A phone tap opens the details as a page.
    QWidget* card = products->grid()->products().first();
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
    QTRY_COMPARE(m_window->routes().last().name, u"ProductDetailsMobile"_s);
    auto* page = m_window->findChild<ProductDetailsMobile*>();
    QVERIFY(page);
    QTRY_VERIFY(!page->isPlaceholderShown());
    // One column: the name over the photo, the count below it, then the sizes; the add button stays
    // below the list across the page.
    auto topOf = [page](const char* name) {
        QWidget* widget = page->findChild<QWidget*>(QString::fromLatin1(name));
        return widget && widget->isVisibleTo(page) ? widget->mapTo(page, QPoint(0, 0)).y() : -1;
    };
    QVERIFY(topOf("detailsName") >= 0);
    QVERIFY(topOf("detailsName") < topOf("productPhoto"));
    QVERIFY(topOf("productPhoto") < topOf("countStepper"));
    QVERIFY(topOf("countStepper") < topOf("sizeTiles"));
    QWidget* scroll = page->findChild<QWidget*>(u"detailsScroll"_s);
    QVERIFY(page->addButton()->mapTo(page, QPoint(0, 0)).y() >= scroll->mapTo(page, QPoint(0, scroll->height())).y());
    QVERIFY(page->addButton()->width() >= page->width() - 40);
    QVERIFY(m_window->currentPage()->findChild<QToolButton*>(u"backButton"_s)->isVisible());
    shoot(u"details_phone"_s);
    m_window->currentPage()->findChild<QToolButton*>(u"backButton"_s)->click();
    QTRY_COMPARE(m_window->routes().last().name, u"Homepage"_s);

    m_window->resize(649, 800);
    QTRY_VERIFY(home()->isPhoneForm());
    m_window->resize(650, 800);
    QTRY_VERIFY(!home()->isPhoneForm());
    QVERIFY(home()->cartPanel());
}

void TestCatalogueScreens::aProductTapResetsFocusAndQuantity_data()
{
    QTest::addColumn<bool>("maxHome");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("resets");
    QTest::newRow("desktop grid") << false << 1280 << true;
    QTest::newRow("desktop max home list") << true << 1280 << true;
    QTest::newRow("phone max home list") << true << 400 << true;
    // Only the phone grid leaves both alone: its page takes the focus on every touch anyway.
    QTest::newRow("phone grid") << false << 400 << false;
}

void TestCatalogueScreens::aProductTapResetsFocusAndQuantity()
{
    QFETCH(bool, maxHome);
    QFETCH(int, width);
    QFETCH(bool, resets);
    awaitTask(LocalDatabase::saveIsOnMaxHomePage(maxHome));
    openHome({width, 800});
    waitForMenu();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    HomeProducts* products = home()->products();
    QCOMPARE(products->isMaxLayout(), maxHome);
    tileNamed(products, u"categoryTile"_s, u"Drinks"_s)->click();
    QTRY_COMPARE(cardNames(products->grid()).value(0), u"Lemonade"_s);

    // A quantity typed in another item's details left without adding, and the search field focused.
    m_catalogue->variablePriceQuantityController.setText(u"2.5"_s);
    m_catalogue->variablePriceQuantity = 2.5;
    QLineEdit* field = products->searchBar()->lineEdit();
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), field);

    QTest::mouseClick(products->grid()->products().first(), Qt::LeftButton, {}, QPoint(20, 10));
    QCOMPARE(m_catalogue->variablePriceQuantityController.text(), resets ? QString() : u"2.5"_s);
    QCOMPARE(m_catalogue->variablePriceQuantity, resets ? 0.0 : 2.5);
    if (resets)
        QVERIFY(!field->hasFocus());
    // The details open as the page on a phone, as the dialog on the desktop.
    if (width < 650)
        QTRY_COMPARE(m_window->routes().last().name, u"ProductDetailsMobile"_s);
    else
        QTRY_VERIFY(m_window->findChild<ProductDetails*>());
    QVERIFY(requestsSettled(*m_api));
}

void TestCatalogueScreens::maxHomeLayout()
{
    awaitTask(LocalDatabase::saveIsOnMaxHomePage(true));
    openHome({1280, 800});
    QTRY_VERIFY(home() && home()->products() && home()->products()->isMaxLayout());
    waitForMenu();
    HomeProducts* products = home()->products();
    tileNamed(products, u"categoryTile"_s, u"Pizza"_s)->click();
    QTRY_COMPARE(products->grid()->products().size(), 4);
    QStringList prices;
    for (QWidget* row : products->grid()->products())
        prices.append(row->findChild<TextLabel*>(u"productPrice"_s)->text());
    QCOMPARE(prices, (QStringList {u"From 9.50"_s, u"From 14.00"_s, u"From $12.00"_s, u"From 9.00"_s}));
    // The highlighted row is filled in the primary colour, the others are white.
    m_catalogue->changeSelectedItemIdForColor(u"102"_s);
    const QColor primary = QColor::fromRgba(cc.primaryColor);
    QTRY_COMPARE(products->grid()->products().at(1)->grab().toImage().pixelColor(4, 4), primary);
    QCOMPARE(products->grid()->products().at(0)->grab().toImage().pixelColor(4, 4), QColor(Qt::white));
    shoot(u"home_max"_s);
    // The column and the list are fractions of the window.
    QCOMPARE(products->categories()->width(), 128);
}

void TestCatalogueScreens::aLongMenuShowsTheRightItemsAtEveryPosition_data()
{
    QTest::addColumn<bool>("maxHome");
    QTest::addColumn<int>("width");
    QTest::newRow("desktop grid") << false << 1280;
    QTest::newRow("phone grid") << false << 400;
    QTest::newRow("max home list") << true << 1280;
}

// A category far longer than the screen: wherever it is scrolled to, the item drawn at a point is the
// one the grid's order puts there, its photo loads, and a tap on it opens that item.
void TestCatalogueScreens::aLongMenuShowsTheRightItemsAtEveryPosition()
{
    QFETCH(bool, maxHome);
    QFETCH(int, width);
    constexpr int count = 61;
    // The last name takes two lines, so the list's last row is higher than the others.
    auto nameOfItem = [](int n) {
        return n == count ? u"Zest Loaf %1, baked slowly overnight with orange and honey"_s.arg(n)
                          : u"Zest Loaf %1"_s.arg(n);
    };
    FakeMerchant& merchant = m_server->merchant();
    merchant.categories.append({u"7"_s, u"Bakery"_s});
    for (int n = 1; n <= count; ++n)
        merchant.items.append({.id = QString::number(700 + n),
            .categoryId = u"7"_s,
            .name = nameOfItem(n),
            .price = u"3.00"_s,
            .photoColor = u"#c08040"_s});
    awaitTask(LocalDatabase::saveIsOnMaxHomePage(maxHome));
    openHome({width, 800});
    waitForMenu();
    QTRY_VERIFY_WITH_TIMEOUT(!LocalDatabase::getItemsFromBoxWithoutAsync(u"7"_s).isEmpty(), 10000);
    HomeProducts* products = home()->products();
    ProductGrid* grid = products->grid();
    auto* scroll = products->findChild<QScrollArea*>(u"productScroll"_s);
    QScrollBar* bar = scroll->verticalScrollBar();
    // The cards made with the category's grid are those in view; the rows beyond it (ready for a
    // scroll) come once the grid has been painted.
    auto cardsBelowTheView = [&] {
        return std::ranges::count_if(grid->products(), [&](QWidget* product) {
            return product->mapTo(scroll->viewport(), QPoint(0, 0)).y() >= scroll->viewport()->height();
        });
    };
    std::optional<qsizetype> belowWhenBuilt;
    // Goes before what it reads, should the test stop early.
    QObject watch;
    connect(grid, &ProductGrid::rebuilt, &watch, [&] {
        if (!belowWhenBuilt && grid->itemCount() == count)
            belowWhenBuilt = cardsBelowTheView();
    });
    tileNamed(products, u"categoryTile"_s, u"Bakery"_s)->click();
    QTRY_COMPARE(grid->itemCount(), count);
    QCOMPARE(belowWhenBuilt, std::optional<qsizetype>(0));
    QTRY_VERIFY(cardsBelowTheView() > 0);
    // A rebuild for the same items (the menu read again) keeps them.
    std::optional<qsizetype> belowWhenBuiltAgain;
    QObject watchAgain;
    connect(grid, &ProductGrid::rebuilt, &watchAgain, [&] { belowWhenBuiltAgain = cardsBelowTheView(); });
    m_catalogue->notifyListeners();
    QTRY_VERIFY(belowWhenBuiltAgain);
    QVERIFY(*belowWhenBuiltAgain > 0);
    QVERIFY(grid->products().size() < count);

    // Where each item goes: cells of one size in rows, or rows of one height in the list; the view
    // scrolls over all of them.
    const int columns = maxHome ? 1 : width < 650 ? 2 : 3;
    const QSize gap = maxHome ? QSize(0, 0) : width < 650 ? QSize(15, 25) : QSize(28, 28);
    const int rows = (count + columns - 1) / columns;
    const qreal lineStep = QFontMetricsF(productNameFontOf(grid->products().first())).lineSpacing();
    const int extra = maxHome ? int(std::ceil(2 * lineStep)) - int(std::ceil(lineStep)) : 0;
    QTRY_COMPARE(bar->maximum() + scroll->viewport()->height(),
        rows * (grid->products().first()->height() + gap.height()) - gap.height() + extra);
    const QSize cell = grid->products().first()->size();
    // The item drawn at a point of the viewport, and the one that belongs there.
    auto shownAt = [&](QPoint point) -> QWidget* {
        for (QWidget* w = scroll->viewport()->childAt(point); w; w = w->parentWidget())
            if (grid->products().contains(w))
                return w;
        return nullptr;
    };
    auto checkView = [&] {
        const int viewHeight = scroll->viewport()->height();
        int checked = 0;
        for (int y = 5; y < viewHeight; y += 40) {
            for (int column = 0; column < columns; ++column) {
                const QPoint point(column * (cell.width() + gap.width()) + cell.width() / 2, y);
                const QPoint at = point + QPoint(0, bar->value());
                if (at.y() % (cell.height() + gap.height()) >= cell.height())
                    continue; // between two rows
                int index = at.y() / (cell.height() + gap.height()) * columns + column;
                if (maxHome && at.y() >= (count - 1) * cell.height())
                    index = at.y() < count * cell.height() + extra ? count - 1 : count;
                QWidget* product = shownAt(point);
                if (index >= count) {
                    QVERIFY2(!product, qPrintable(u"a card past the last item at y %1"_s.arg(at.y())));
                    continue;
                }
                QVERIFY2(product, qPrintable(u"nothing drawn at y %1"_s.arg(at.y())));
                QCOMPARE(productNameOf(product), nameOfItem(index + 1));
                QCOMPARE(grid->indexOf(product), index);
                ++checked;
            }
        }
        QVERIFY(checked > 0);
    };

    for (const int position : {0, bar->maximum() / 2, bar->maximum()}) {
        bar->setValue(position);
        QCOMPARE(bar->value(), position);
        checkView();
    }
    if (!maxHome) {
        // The photos of the cards scrolled to arrive.
        QTRY_VERIFY(std::ranges::all_of(visible<ProductPhoto>(scroll->viewport()),
            [](ProductPhoto* photo) { return photo->state() == ProductPhoto::State::Shown; }));
    }
    shoot(u"long_menu_end_"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));

    // A search typed while scrolled down shows its results from the top.
    QLineEdit* field = products->searchBar()->lineEdit();
    field->setFocus();
    QSignalSpy rebuilt(grid, &ProductGrid::rebuilt);
    QTest::keyClicks(field, u"zest loaf"_s);
    QTRY_VERIFY(!rebuilt.isEmpty());
    QVERIFY(m_search->isSearching);
    QCOMPARE(grid->itemCount(), count);
    QCOMPARE(bar->value(), 0);
    checkView();
    products->searchBar()->clearButton()->click();
    QTRY_VERIFY(!m_search->isSearching && rebuilt.size() > 1);

    // A tap on the last item opens that item.
    bar->setValue(bar->maximum());
    const QPoint last((count - 1) % columns * (cell.width() + gap.width()) + 20,
        (count - 1) / columns * (cell.height() + gap.height()) - bar->value() + 10);
    QWidget* product = shownAt(last);
    QVERIFY(product);
    QCOMPARE(productNameOf(product), nameOfItem(count));
    QCOMPARE(product->height(), cell.height() + extra);
    m_server->clearRequests();
    QTest::mouseClick(product, Qt::LeftButton, {}, product->mapFrom(scroll->viewport(), last));
    QTRY_COMPARE(m_server->requestsTo(u"/loadItemDetails"_s).size(), 1);
    QCOMPARE(m_server->requestsTo(u"/loadItemDetails"_s).first().queryValue(u"item_id"_s), u"761"_s);
    QVERIFY(requestsSettled(*m_api));
}

void TestCatalogueScreens::aListScrolledBeforeItsNamesAreMeasuredShowsTheRightRows_data()
{
    QTest::addColumn<bool>("toTheEnd");
    QTest::newRow("scrolled to the end") << true;
    QTest::newRow("scrolled to the middle") << false;
}

// A max home list too long to measure all its names at once, scrolled at once to the end or the
// middle: the rows drawn are those the order puts there, each as high as its name makes it, with
// no gap or overlap, and a tap opens the item drawn. Once every name has been measured the scroll
// range is exact and the same rows are drawn where they were. Far down the list, among names of one
// line, stand names of several lines, names ending in blanks and names with tabs (whose lines are not
// what their characters' widths add up to); the last rows all have tabs, so the list grows at its end.
void TestCatalogueScreens::aListScrolledBeforeItsNamesAreMeasuredShowsTheRightRows()
{
    QFETCH(bool, toTheEnd);
    constexpr int count = 600;
    auto nameOfItem = [](int n) -> QString {
        if (n > 300 && n % 7 == 0 && n <= count - 8)
            return u"Rye Loaf %1, baked slowly overnight with orange and honey, then glazed with lemon"_s.arg(n);
        if (n > 300 && n % 7 == 3)
            return u"Rye Loaf %1"_s.arg(n) + QString(60, u' ');
        if ((n > 300 && n % 7 == 5) || n > count - 8)
            return u"Rye Loaf %1\tSpelt\tOat"_s.arg(n);
        return u"Rye Loaf %1"_s.arg(n);
    };
    FakeMerchant& merchant = m_server->merchant();
    merchant.categories.append({u"7"_s, u"Bakery"_s});
    for (int n = 1; n <= count; ++n)
        merchant.items.append(
            {.id = QString::number(5000 + n), .categoryId = u"7"_s, .name = nameOfItem(n), .price = u"3.00"_s});
    awaitTask(LocalDatabase::saveIsOnMaxHomePage(true));
    openHome({1280, 800});
    waitForMenu();
    QTRY_VERIFY_WITH_TIMEOUT(!LocalDatabase::getItemsFromBoxWithoutAsync(u"7"_s).isEmpty(), 10000);
    HomeProducts* products = home()->products();
    ProductGrid* grid = products->grid();
    auto* scroll = products->findChild<QScrollArea*>(u"productScroll"_s);
    QScrollBar* bar = scroll->verticalScrollBar();

    // The list is scrolled in the turn that shows it, before any later turn measures more names.
    QSignalSpy rebuilt(grid, &ProductGrid::rebuilt);
    tileNamed(products, u"categoryTile"_s, u"Bakery"_s)->click();
    while (grid->itemCount() != count)
        QVERIFY(rebuilt.wait(10000));
    // Its layout settles (events posted in turn, never a timer): the view has its scroll range and
    // the list the width left beside the scroll bar.
    for (int round = 0; round < 10; ++round)
        QCoreApplication::sendPostedEvents();
    QVERIFY(bar->maximum() > 0);
    bar->setValue(toTheEnd ? bar->maximum() : bar->maximum() / 2);

    // What a row of each name is as high as, at the list's width, from a row of its own.
    MaxProductRow probe(ItemModel(), false, grid);
    probe.hide();
    probe.ensurePolished();
    auto rowHeight = [&](int n) {
        ItemModel item;
        item.item_name = nameOfItem(n);
        probe.setItem(item, false);
        probe.layout()->invalidate();
        return probe.heightForWidth(grid->width());
    };
    int total = 0;
    for (int n = 1; n <= count; ++n)
        total += rowHeight(n);

    const QRect viewport = scroll->viewport()->rect();
    auto placeOf = [&](QWidget* row) { return QRect(row->mapTo(scroll->viewport(), QPoint()), row->size()); };
    // The rows drawn, top to bottom, each checked against the one above: their indexes and tops.
    auto rowsDrawn = [&](QList<std::pair<int, int>>& drawn) {
        drawn.clear();
        QWidget* above = nullptr;
        for (QWidget* row : grid->products()) {
            const QRect place = placeOf(row);
            if (!place.intersects(viewport))
                continue;
            const int index = grid->indexOf(row);
            const QString where = u"row %1 at y %2"_s.arg(index).arg(place.y());
            QCOMPARE(row->findChild<TextLabel*>(u"productName"_s)->text(), nameOfItem(index + 1));
            QVERIFY2(row->height() == rowHeight(index + 1), qPrintable(where));
            const QPoint middle = (place & viewport).center();
            QWidget* at = scroll->viewport()->childAt(middle);
            while (at && at != row)
                at = at->parentWidget();
            QVERIFY2(at == row, qPrintable(where + u": another widget is drawn there"_s));
            if (above) {
                QCOMPARE(grid->indexOf(above) + 1, index);
                QVERIFY2(placeOf(above).bottom() + 1 == place.top(), qPrintable(where));
            } else {
                QVERIFY2(place.top() <= 0, qPrintable(where + u": a gap above it"_s));
            }
            drawn.append({index, place.top()});
            above = row;
        }
        QVERIFY(above);
        QVERIFY2(placeOf(above).bottom() >= viewport.bottom() || grid->indexOf(above) == count - 1,
            qPrintable(u"a gap below row %1"_s.arg(grid->indexOf(above))));
        if (toTheEnd) {
            QCOMPARE(bar->value(), bar->maximum());
            QCOMPARE(grid->indexOf(above), count - 1);
            QCOMPARE(placeOf(above).bottom(), viewport.bottom());
        }
    };
    QList<std::pair<int, int>> before;
    rowsDrawn(before);
    if (QTest::currentTestFailed())
        return;

    // The names left are measured in the turns that follow.
    QTRY_COMPARE(bar->maximum() + viewport.height(), total);
    QList<std::pair<int, int>> after;
    rowsDrawn(after);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(after, before);
    shoot(u"long_list_measured_late_"_s + (toTheEnd ? u"end"_s : u"middle"_s));

    // A tap on the lowest row drawn whole opens that item.
    QWidget* lowest = nullptr;
    for (QWidget* row : grid->products())
        if (viewport.contains(placeOf(row)))
            lowest = row;
    QVERIFY(lowest);
    const int index = grid->indexOf(lowest);
    m_server->clearRequests();
    QTest::mouseClick(lowest, Qt::LeftButton, {}, QPoint(20, 10));
    QTRY_COMPARE(m_server->requestsTo(u"/loadItemDetails"_s).size(), 1);
    QCOMPARE(m_server->requestsTo(u"/loadItemDetails"_s).first().queryValue(u"item_id"_s),
        QString::number(5000 + index + 1));
    QVERIFY(requestsSettled(*m_api));
}

void TestCatalogueScreens::manyCategoriesShowTheRightTilesAtEveryPosition_data()
{
    QTest::addColumn<bool>("maxHome");
    QTest::addColumn<int>("width");
    QTest::newRow("desktop strip") << false << 1280;
    QTest::newRow("phone strip") << false << 400;
    QTest::newRow("max home column") << true << 1280;
}

// Far more categories than the strip or column shows: wherever it is scrolled to, the tile drawn at a
// point is the category that belongs there, packed as a row of tiles with their gaps, and a tap on
// the last one chooses that category.
void TestCatalogueScreens::manyCategoriesShowTheRightTilesAtEveryPosition()
{
    QFETCH(bool, maxHome);
    QFETCH(int, width);
    FakeMerchant& merchant = m_server->merchant();
    const qsizetype before = merchant.categories.size();
    constexpr int added = 80;
    // Names of different lengths, one longer than a strip tile can show.
    for (int n = 1; n <= added; ++n)
        merchant.categories.append({QString::number(100 + n),
            n == added ? u"Seasonal specials of the house, served from noon to late evening"_s
                       : u"Shelf %1%2"_s.arg(n).arg(QString(n % 7, u'x'))});
    const qsizetype count = before + added;
    awaitTask(LocalDatabase::saveIsOnMaxHomePage(maxHome));
    openHome({width, 800});
    waitForMenu();
    CategoriesWidget* categories = home()->products()->categories();
    QVERIFY(categories->tiles().size() < count);
    auto* area = categories->findChild<QScrollArea*>();
    QScrollBar* bar = maxHome ? area->verticalScrollBar() : area->horizontalScrollBar();
    const int gap = maxHome ? 0 : 20;

    // The tiles made follow one another in the categories' order, each gap apart, and the last
    // category's tile ends where the scroll range does.
    auto checkView = [&] {
        const QList<QAbstractButton*> tiles = categories->tiles();
        QVERIFY(!tiles.isEmpty());
        for (qsizetype i = 1; i < tiles.size(); ++i) {
            const QRect a = tiles[i - 1]->geometry();
            const QRect b = tiles[i]->geometry();
            QCOMPARE(maxHome ? b.top() - a.bottom() - 1 : b.left() - a.right() - 1, gap);
            QCOMPARE(maxHome ? b.left() : b.top(), 0);
        }
        const int view = maxHome ? area->viewport()->height() : area->viewport()->width();
        for (int along = 2; along < view; along += 7) {
            const QPoint point = maxHome ? QPoint(area->viewport()->width() / 2, along) : QPoint(along, 27);
            QWidget* shown = area->viewport()->childAt(point);
            auto* tile = qobject_cast<QAbstractButton*>(shown);
            if (!tile) {
                // Only a gap between two tiles shows no tile.
                QVERIFY2(gap > 0, qPrintable(u"no tile at %1"_s.arg(along + bar->value())));
                continue;
            }
            QVERIFY(tiles.contains(tile));
        }
        if (bar->value() == 0)
            QCOMPARE(maxHome ? tiles.first()->y() : tiles.first()->x(), 0);
        // Each tile is the category at its place in the list.
        const qsizetype first
            = std::ranges::find(merchant.categories, tiles.first()->accessibleName(), &FakeCategory::name)
            - merchant.categories.begin();
        QVERIFY(first + tiles.size() <= count);
        for (qsizetype i = 0; i < tiles.size(); ++i)
            QCOMPARE(tiles[i]->accessibleName(), merchant.categories.at(first + i).name);
    };
    for (const int position : {0, bar->maximum() / 2, bar->maximum()}) {
        bar->setValue(position);
        QCOMPARE(bar->value(), position);
        checkView();
    }
    QAbstractButton* last = categories->tiles().last();
    QCOMPARE(last->accessibleName(), merchant.categories.last().name);
    const QWidget* content = last->parentWidget();
    QCOMPARE(maxHome ? last->geometry().bottom() + 1 : last->geometry().right() + 1,
        maxHome ? content->height() : content->width());
    QCOMPARE(bar->maximum() + (maxHome ? area->viewport()->height() : area->viewport()->width()),
        maxHome ? content->height() : content->width());
    if (!maxHome)
        QCOMPARE(last->width(), 320);
    shoot(u"many_categories_end_"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));

    last->click();
    QTRY_COMPARE(m_catalogue->selectedCategoryIndex, int(count - 1));
    QCOMPARE(m_catalogue->selectedCategoryId, merchant.categories.last().id);
    // Scrolled back, the first tiles are made again, and the mark stays with the chosen one.
    bar->setValue(0);
    checkView();
    QCOMPARE(categories->tiles().first()->accessibleName(), merchant.categories.first().name);
    bar->setValue(bar->maximum());
    // The chosen tile is drawn in the primary colour, the others are not.
    const auto fill = [](QAbstractButton* tile) { return tile->grab().toImage().pixelColor(5, 25); };
    QCOMPARE(fill(categories->tiles().last()), QColor::fromRgba(cc.primaryColor));
    bar->setValue(0);
    QVERIFY(fill(categories->tiles().first()) != QColor::fromRgba(cc.primaryColor));
    QVERIFY(requestsSettled(*m_api));
}

void TestCatalogueScreens::openingLoads_data()
{
    QTest::addColumn<bool>("fetchOnOpen");
    QTest::newRow("with fetchOnOpen: tables, merchant info, payment options") << true;
    QTest::newRow("without: none of them") << false;
}

void TestCatalogueScreens::openingLoads()
{
    QFETCH(bool, fetchOnOpen);
    m_server->merchant().paymentOptions = {{u"cod"_s, u"Cash"_s, QString()}, {u"windcave"_s, u"Card"_s, QString()}};
    openHome({1280, 800}, fetchOnOpen);
    waitForMenu();
    QVERIFY(requestsSettled(*m_api));
    for (const QString& endpoint :
        {u"/AvailableTables"_s, u"/ActiveTables"_s, u"/getMerchantInfo"_s, u"/loadPaymentListOption"_s})
        QCOMPARE(m_server->requestsTo(endpoint).size(), fetchOnOpen ? 1 : 0);
    QCOMPARE(m_customers->merchantInfo.merchant_name, fetchOnOpen ? u"Quendry Test Kitchen"_s : QString());
    QCOMPARE(m_order->paymentOptionsList.size(), fetchOnOpen ? 2 : 0);
    // The options load silently: no flag, no sound, no bar.
    QVERIFY(!m_order->isPaymentOptionsLoading);
    QVERIFY(!m_sounds.contains(u"sound failure"_s));
    QVERIFY(visible<MessageBar>(m_window.get()).isEmpty());
}

void TestCatalogueScreens::clickToAddListAddsAtOnce()
{
    awaitTask(LocalDatabase::saveIsOnMaxHomePage(true));
    awaitTask(LocalDatabase::saveIsMaxHomeMode(true));
    openHome({1280, 800});
    QTRY_VERIFY(home() && home()->products() && home()->products()->isMaxLayout());
    waitForMenu();
    QVERIFY(requestsSettled(*m_api));
    HomeProducts* products = home()->products();
    tileNamed(products, u"categoryTile"_s, u"Drinks"_s)->click();
    QTRY_COMPARE(cardNames(products->grid()).value(1), u"Espresso"_s);
    m_server->clearRequests();
    m_sounds.clear();

    // The server takes its time, so the marked row can be seen.
    m_server->addFault(u"/addToCart"_s, FakeFault::delayed(600ms));
    QTest::mouseClick(products->grid()->products().at(1), Qt::LeftButton, {}, QPoint(20, 10));
    QCOMPARE(m_catalogue->selectedItemIdForColor, u"402"_s);
    const QColor primary = QColor::fromRgba(cc.primaryColor);
    QTRY_COMPARE(products->grid()->products().at(1)->grab().toImage().pixelColor(4, 4), primary);
    QCOMPARE(products->grid()->products().at(0)->grab().toImage().pixelColor(4, 4), QColor(Qt::white));
    shoot(u"home_click_to_add"_s);

    // No details were opened; once the server answers the mark goes and the reload shows the line.
    QVERIFY(!m_window->findChild<ProductDetails*>());
    QTRY_VERIFY_WITH_TIMEOUT(m_catalogue->selectedItemIdForColor.isEmpty(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_order->isAdding, 5000);
    QVERIFY(requestsSettled(*m_api));
    const QList<RecordedRequest> adds = m_server->requestsTo(u"/addToCart"_s);
    QCOMPARE(adds.size(), 1);
    QCOMPARE(adds[0].formValue(u"item_id"_s), u"402"_s);
    QCOMPARE(adds[0].formValue(u"category_id"_s), u"4"_s);
    QCOMPARE(adds[0].formValue(u"qty"_s), u"1"_s);
    QCOMPARE(adds[0].formValue(u"price"_s), u"2.20||0"_s);
    QCOMPARE(m_server->requestsTo(u"/loadItemDetails"_s).size(), 0);
    QCOMPARE(m_order->onlineCartItems->size(), 1);
    QCOMPARE(m_sounds, (QStringList {u"sound button-16"_s, u"sound success"_s}));
    QTRY_COMPARE(products->grid()->products().at(1)->grab().toImage().pixelColor(4, 4), QColor(Qt::white));
}

void TestCatalogueScreens::clickToAddItemWithOptionsOpensItsDetails()
{
    // The photo grid in "Click to Add" mode: an item with options opens its details instead.
    awaitTask(LocalDatabase::saveIsMaxHomeMode(true));
    openHome({1280, 800});
    waitForMenu();
    QVERIFY(requestsSettled(*m_api));
    HomeProducts* products = home()->products();
    QVERIFY(!products->isMaxLayout());
    tileNamed(products, u"categoryTile"_s, u"Desserts"_s)->click();
    QTRY_COMPARE(cardNames(products->grid()), (QStringList {u"Tiramisu"_s, u"Ice Cream Sundae"_s}));
    m_server->clearRequests();

    QTest::mouseClick(products->grid()->products().at(1), Qt::LeftButton, {}, QPoint(20, 20));
    ProductDetails* details = nullptr;
    QTRY_VERIFY((details = m_window->findChild<ProductDetails*>()));
    QTRY_VERIFY(!details->isPlaceholderShown());
    QCOMPARE(m_catalogue->itemDetails.item_id, u"502"_s);
    QCOMPARE(m_server->requestsTo(u"/addToCart"_s).size(), 0);
    QCOMPARE(m_catalogue->selectedItemIdForColor, u"502"_s);
    // Opened with its details already loaded, it measures the window as the tap-opened details do.
    const QList<QAbstractButton*> sizes = visible<QAbstractButton>(details, u"sizeTile"_s);
    QCOMPARE(sizes.size(), 1);
    QTRY_COMPARE(sizes.first()->width(), int(1280 * 0.43));
    // The size the one-tap add chose shows as chosen: filled in the accent colour.
    QTRY_COMPARE(
        sizes.first()->grab().toImage().pixelColor(6, sizes.first()->height() / 2), QColor::fromRgba(cc.primaryColor));
    shoot(u"home_click_to_add_details"_s);

    // An item without options goes into the cart without a dialog.
    m_window->closeProductDetails();
    QTRY_VERIFY(!m_window->findChild<ProductDetails*>());
    QTest::mouseClick(products->grid()->products().at(0), Qt::LeftButton, {}, QPoint(20, 20));
    QTRY_VERIFY_WITH_TIMEOUT(!m_server->requestsTo(u"/addToCart"_s).isEmpty(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_order->isAdding, 5000);
    QVERIFY(requestsSettled(*m_api));
    QVERIFY(!m_window->findChild<ProductDetails*>());
    QCOMPARE(m_server->requestsTo(u"/addToCart"_s).first().formValue(u"item_id"_s), u"501"_s);
}

RetailSearchPane* TestCatalogueScreens::openRetailHome()
{
    m_order->setRetailSearchStopper([this] { m_retailSearch->stopSearching(); });
    m_window->resize(1280, 800);
    m_window->push({u"RetailHomepage"_s, {{u"fetchOnOpen"_s, true}}});
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    m_window->activateWindow();
    auto* home = qobject_cast<RetailHomepage*>(m_window->currentPage());
    if (!home)
        return nullptr;
    // The retail home loads the categories itself, and their items are downloaded.
    if (!QTest::qWaitFor([] { return !LocalDatabase::getItemsFromBoxWithoutAsync(u"6"_s).isEmpty(); }, 10000)
        || !requestsSettled(*m_api))
        return nullptr;
    m_server->clearRequests();
    m_sounds.clear();
    home->searchPane()->searchBar()->field()->lineEdit()->setFocus();
    return home->searchPane();
}

void TestCatalogueScreens::scan(RetailSearchPane* pane, const QString& code)
{
    QLineEdit* field = pane->searchBar()->field()->lineEdit();
    QTest::keyClicks(field, code);
    QTest::keyClick(field, Qt::Key_Return);
}

void TestCatalogueScreens::waitForAdds()
{
    QTRY_VERIFY_WITH_TIMEOUT(!m_order->isAdding, 5000);
    QVERIFY(requestsSettled(*m_api));
}

void TestCatalogueScreens::retailScanAddsAtOnce()
{
    RetailSearchPane* pane = openRetailHome();
    QVERIFY(pane);
    QLineEdit* field = pane->searchBar()->field()->lineEdit();

    scan(pane, u"8710000000011"_s);
    waitForAdds();
    QList<RecordedRequest> adds = m_server->requestsTo(u"/addToCartRetail"_s);
    QCOMPARE(adds.size(), 1);
    QCOMPARE(adds[0].form,
        (DecodedPairs {{u"item_id"_s, u"402"_s}, {u"category_id"_s, u"4"_s}, {u"cooking_ref"_s, u""_s},
            {u"qty"_s, u"1"_s}, {u"price"_s, u"2.20||0"_s}, {u"two_flavors"_s, u"0"_s}, {u"notes"_s, u""_s},
            {u"row"_s, u""_s}}));
    // The field is emptied and keeps the focus for the next scan; barcode mode shows no list.
    QCOMPARE(field->text(), QString());
    QCOMPARE(QApplication::focusWidget(), field);
    QVERIFY(!pane->resultList()->isVisible());
    QCOMPARE(m_order->onlineCartItems->size(), 1);
    QCOMPARE(m_sounds, QStringList({u"sound success"_s}));

    // A variable-priced item by its barcode: its listed quantity.
    scan(pane, u"2000000006010"_s);
    waitForAdds();
    adds = m_server->requestsTo(u"/addToCartRetail"_s);
    QCOMPARE(adds.size(), 2);
    QCOMPARE(adds[1].formValue(u"item_id"_s), u"601"_s);
    QCOMPARE(adds[1].formValue(u"qty"_s), u"1"_s);
    QCOMPARE(adds[1].formValue(u"variable_price"_s), u"1"_s);

    // A code nothing carries: the failure sound and "Product not found", the field emptied.
    m_sounds.clear();
    scan(pane, u"87100000000"_s);
    QCOMPARE(m_sounds, QStringList({u"sound failure"_s}));
    QTRY_VERIFY(!visible<MessageBar>(m_window.get()).isEmpty());
    QCOMPARE(visible<MessageBar>(m_window.get()).first()->message(), u"Product not found"_s);
    QCOMPARE(field->text(), QString());
    QCOMPARE(QApplication::focusWidget(), field);
    QCOMPARE(m_server->requestsTo(u"/addToCartRetail"_s).size(), 2);
}

void TestCatalogueScreens::retailTextSearchAddsTheTappedResult()
{
    RetailSearchPane* pane = openRetailHome();
    QVERIFY(pane);
    QLineEdit* field = pane->searchBar()->field()->lineEdit();
    QTest::keyClicks(field, u"burg"_s);
    // Ticking the box stops the search: the field is emptied and focused again.
    pane->searchBar()->withoutBarcode()->click();
    QVERIFY(m_retailSearch->searchWithoutBarcode);
    QCOMPARE(field->text(), QString());
    QCOMPARE(QApplication::focusWidget(), field);

    QTest::keyClicks(field, u"burger"_s);
    QTRY_COMPARE(pane->resultRows().size(), 3);
    QVERIFY(pane->resultList()->isVisible());
    QStringList names;
    for (SearchListItemCard* row : pane->resultRows())
        names << row->findChild<TextLabel*>(u"productName"_s)->text();
    QCOMPARE(names, (QStringList {u"Classic Burger"_s, u"Chicken Burger"_s, u"Veggie Burger"_s}));
    // Even rows grey, odd rows white.
    const QColor first = pane->resultRows()[0]->grab().toImage().pixelColor(2, 2);
    QCOMPARE(pane->resultRows()[1]->grab().toImage().pixelColor(2, 2), QColor(Qt::white));
    QVERIFY(first != QColor(Qt::white));
    shoot(u"retail_home_search"_s);

    // Enter in text mode adds nothing and closes the list.
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(!m_retailSearch->isSearching);
    QTRY_VERIFY(!pane->resultList()->isVisible());
    QCOMPARE(m_server->requestsTo(u"/addToCartRetail"_s).size(), 0);

    QTest::keyClicks(field, u"burger"_s);
    QTRY_COMPARE(pane->resultRows().size(), 3);
    QTest::mouseClick(pane->resultRows()[1], Qt::LeftButton, {}, QPoint(20, 10));
    waitForAdds();
    const QList<RecordedRequest> adds = m_server->requestsTo(u"/addToCartRetail"_s);
    QCOMPARE(adds.size(), 1);
    QCOMPARE(adds[0].formValue(u"item_id"_s), u"202"_s);
    QCOMPARE(adds[0].formValue(u"category_id"_s), u"2"_s);
    QCOMPARE(m_sounds, QStringList({u"sound button-16"_s, u"sound success"_s}));
    QTRY_VERIFY(!pane->resultList()->isVisible());
    QCOMPARE(field->text(), QString());
}

QTEST_MAIN(TestCatalogueScreens)
#include "tst_catalogue_screens.moc"
