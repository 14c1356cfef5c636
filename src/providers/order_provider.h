#pragma once

// The order engine's state and its cart operations: the item being configured in the product
// details, the running totals of the adds, the server cart of the counter or the free table,
// the cart of the active table shown on the active-orders page, and the flags the screens show
// progress by. Screens and the other providers read and write the fields directly.

#include "model/account_records.h"
#include "model/cart_records.h"
#include "model/catalogue_records.h"
#include "model/order_records.h"
#include "platform/payment_window.h"
#include "providers/insertion_ordered_map.h"
#include "providers/text_controller.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ApiClient;
struct ApiReply;
class CatItemProvider;
class CustomerInfoProvider;
class ReplyEnvelope;
class HostedPayment;
class SearchProvider;
class TableProvider;
class Ui;
class UiRef;

// A list of server-cart lines that several fields may hold at once: emptying it in place empties
// it for every holder.
using CartLines = std::shared_ptr<QList<OnlineCartItem>>;

// The price of one server-cart line: discounted price times quantity, plus each add-on's
// quantity times its price once (not times the line's quantity). Texts that are not numbers
// count as 0.
double sumAddonLine(double runningTotal, const OnlineCartSubItem& addon);
double cartLinePrice(const OnlineCartItem& line);
// The line's discount text times its quantity.
double cartLineDiscount(const OnlineCartItem& line);

// How an add-on pick is meant: a single-choice group, a removal, a quantity step, and the
// group's most choices.
struct AddonChoiceOptions
{
    bool isOnlyOneSelectable = false;
    bool shouldBeRemoved = false;
    bool shouldUpdateQty = false;
    int subItemMaxAllowed = 99999;
};

struct ItemCountOptions
{
    // For a line of the server cart (updateOnline): its category, the screen told of the
    // outcome, its row index and row id, the line, and the table of the reload.
    QString catId = QStringLiteral("0");
    Ui* context = nullptr;
    int index = 99999;
    std::optional<OnlineCartItem> previousItem {};
    QString rowId = QStringLiteral("1000");
    // Also steps the lines of cartItemList for the item, with the running totals.
    bool shouldUpdateCartItem = false;
    QString tableNo {};
    // Steps the count of a server-cart line on the server instead of the item being configured.
    bool updateOnline = false;
};

// The item a variable quantity is priced for: its details, or its catalogue entry.
struct VariablePriceItem
{
    std::optional<ItemDetailsModel> item {};
    std::optional<ItemModel> itemModelItem {};
};

struct AddToCartOptions
{
    // The catalogue item of a one-tap add.
    std::optional<ItemModel> itemModelSelectedItem {};
    // The item being configured in the product details.
    std::optional<ItemDetailsModel> selectedItem {};
    // Closes the product details before posting.
    bool shouldGoBackTwice = true;
};

struct LoadCartOptions
{
    bool giveSucessSound = false;
    // The row the caller worked on; the row flags are reset to it. 99999: no row.
    int index = 99999;
    // Sends tableNo as the table when no table is selected.
    bool overrideTableNo = false;
    // Removes the lines of row rowId instead of replacing the list.
    bool removedItem = false;
    QString rowId = QStringLiteral("99999");
    bool shouldShowLoading = true;
    QString tableNo {};
    // Takes the fresh quantities and prices into the lines on screen.
    bool updatedCount = false;
};

struct LoadActiveCartOptions
{
    int index = 99999;
    bool removedItem = false;
    QString rowId = QStringLiteral("99999");
    bool shouldShowLoading = true;
    bool updatedCount = false;
};

class OrderProvider : public QObject
{
    Q_OBJECT

public:
    // The row index that means no row: of quantity changes and payment choices, and of removals.
    static constexpr int noRow = 999999;
    static constexpr int noDeletionRow = 99999;

    explicit OrderProvider(QObject* parent = nullptr);

    // The server every request goes to and the providers the operations read; the provider
    // tree sets them once all are made.
    void attach(ApiClient* api, TableProvider* tables, CatItemProvider* catalogue, CustomerInfoProvider* customers);

    // The windows of the hosted card payment: on the desktop a separate window, on phones the
    // embedded web view of the payment page. One is made for each launch.
    void setPaymentWindowFactory(PaymentWindowFactory factory) { m_paymentWindows = std::move(factory); }

    // Fields, in their declared order.
    QString selectedItemDeal;
    QString selectedItemId;
    QString selectedItemDealSize;
    QString selectedItemDealPrice;
    QString selectedCookingRef;
    QString orderId;
    double cartItemPrice = 0;
    double variablePriceItemPrice = 0;
    double cartTotalPrice = 0;
    double cartTotalDiscount = 0;
    double changeAmount = 0;
    double payLeftAmount = 0;
    double onlineCartTotalPrice = 0;
    double onlineCartTotalDiscount = 0;
    OrderTotalModel orderTotalModel;
    OrderTotalModel activeOrderTotalModel;
    bool isActiveCartLoading = false;
    bool isCartUpdateCountLoading = false;
    bool isActiveCartUpdateCountLoading = false;
    int cartUpdateCountIndex = noRow;
    int activeCartUpdateCountIndex = noRow;
    bool isDeletionLoading = false;
    int deletionIndex = noDeletionRow;
    bool isAdding = false;
    bool isActiveCartDeletionLoading = false;
    int activeCartDeletionIndex = noDeletionRow;
    // Add-on group position to (choice position to quantity), both in the order chosen.
    InsertionOrderedMap<int, InsertionOrderedMap<int, int>> selectedAddonItemsIndexes;
    QList<SelectedAddonsModel> selectedAddons;
    // Item id to the count chosen before adding.
    QMap<QString, int> orderCartItemCount;
    QString currencySymbol;
    TextController voucherController;
    TextController pointsController;
    QList<CartItem> cartItemList;
    QList<PaymentOptionModel> paymentOptionsList;
    bool isPaymentOptionsLoading = false;
    QString paymentProvider;
    QString defaultPaymentCode;
    int defaultPaymentIndex = noRow;
    int selectedPaymentIndex = noRow;
    CartLines onlineCartItems = std::make_shared<QList<OnlineCartItem>>();
    CartLines activeCartItems = std::make_shared<QList<OnlineCartItem>>();
    CartLines onlineCartItemsLocalVar = std::make_shared<QList<OnlineCartItem>>();
    OnlineCartDetails onlineCartDetails;
    OnlineCartDetails onlineCartDetailsForPrint;
    OnlineCartDetails activeCartDetails;
    OnlineCartTotal onlineCartTotal;
    OrderDataModel placedOrderData;
    LoadCartDetailsModel loadCartDetails;

    void notifyListeners() { emit changed(); }

    // Resets. Each notifies once, except logout, which does not notify.
    void clearCartLocally();
    void clearCartLocallyForWaiter();
    void clearActiveCartLocally();
    void clearVariablesForNewItem();
    void logout();

    // Flag setters; each stores what it is given and notifies.
    void changeAdditionLoadingStatus(bool value);
    // Sets isAdding through changeAdditionLoadingStatus and notifies once more.
    void changeCartLoadingStatus(bool value);
    void changeActiveCartLoadingStatus(bool value);
    void changeCartUpdateCountLoadingStatus(int index, bool value);
    void changeActiveCartUpdateCountLoadingStatus(int index, bool value);
    void changeDeletionLoadingStatus(int index, bool value);
    void changeActiveCartDeletionLoadingStatus(int index, bool value);
    void changePaymentOptionsLoadingStatus(bool value);

    // The item being configured. Each pick moves cartItemPrice by what it changes and notifies.
    void selectItemDeal(
        const QString& itemDeal, const QString& itemDealSize, const QString& itemPrice, const QString& itemId);
    // The amount of the chosen size's price text, which may carry the currency sign ("&#36;13.50"):
    // what a size change and a step of the count move cartItemPrice by, per item.
    double selectedItemDealAmount() const;
    void selectItemCookingRef(const QString& cookingRef);

    // Chooses, steps or removes the add-on choice checkboxGridIndex of group index.
    void selectAddonItemIndexSaving(int index, int checkboxGridIndex, int addonSubItemQty, const QString& price,
        Ui& context, AddonChoiceOptions options = {});

    // Steps the count of the item being configured; it never goes below 1. With updateOnline it
    // steps a server-cart line instead, and refuses to go below 1.
    void updatingOrderCartItemCount(bool isIncremented, const QString& itemId, ItemCountOptions options = {});

    // Prices a variable-priced item for the typed quantity: the first price entry's price (its
    // discount price when it has one) per variableprice units.
    void updateVariablePriceItemQuantity(double quantity, const VariablePriceItem& item);

    // Posts one configured item to the server cart of the counter or the free table and,
    // once it is added, starts the cart reload without waiting. context shows the bars and
    // owns the product details; context2 is the screen of the table reload; tableNo goes only
    // to the cart reload.
    QCoro::Task<void> addToCart(QString catId, Ui& context, QString cookingRef, Ui& context2, QString itemId,
        QString notes, QString qty, QString size, QString tableNo, AddToCartOptions options = {});
    // The same for a variable-priced item; amount is the price of the entered quantity.
    QCoro::Task<void> addToCartVariablePriceItem(QString catId, Ui& context, QString cookingRef, Ui& context2,
        QString itemId, QString notes, QString qty, QString tableNo, double amount, AddToCartOptions options = {});

    // Reads the cart being built (the counter's, the free table's, or an active table taken
    // on to payment) from the server; completes when the reply has been handled.
    QCoro::Task<void> loadCart(Ui& context, LoadCartOptions options = {});

    // Reads the cart of the active table of the active-orders page.
    QCoro::Task<void> loadActiveTableCart(Ui& context, LoadActiveCartOptions options = {});

    // Retail adds: one unit of a scanned or searched item into the counter's cart, whatever the
    // role and the tables; the retail search is stopped for the next scan.
    QCoro::Task<void> retailAddToCart(QString catId, Ui& context, Ui& context2, ItemModel item, QString itemId);
    // The same for an item sold by a typed quantity: one listed quantity of its first size.
    QCoro::Task<void> retailAddToCartVariablePriceItem(
        QString catId, Ui& context, Ui& context2, ItemModel item, QString itemId);
    // The one-tap add of the "Click to Add" list: the item's first size, one unit (one listed
    // quantity of a variable-priced item), no cooking reference, notes or add-ons, through
    // addToCart or addToCartVariablePriceItem; an item with options (single_item 1) has its
    // details fetched and opened instead, under the loading popup. context is the tapped tile's
    // screen, pageContext the page's; index is the item's position in the list shown.
    // productDetailsPopup opens the details dialog over the tile's screen. Completes once the
    // details step is done; the add it starts runs on.
    QCoro::Task<void> maxHomeModeCombinedAddToCart(CatItemProvider& catItemProvider, Ui& context, ItemModel item,
        Ui& pageContext, SearchProvider& searchProvider, int index, TableProvider& tableProvider,
        std::function<void()> productDetailsPopup);

    // Stops the retail search (empties its field and results, puts the focus back); the provider
    // tree sets it once the retail search provider is made.
    void setRetailSearchStopper(std::function<void()> stopSearching) { m_stopRetailSearch = std::move(stopSearching); }

    // Line changes. Each is sent to the server and shown by the cart reload that follows a
    // success; index is the row on screen, rowId the line's row on the server.
    // One more or one less of a fixed-priced line of the cart being built.
    QCoro::Task<void> updateCartItemCountOnline(QString catId, Ui& context, int index, bool isIncremented,
        QString itemId, OnlineCartItem previousItem, QString rowId, QString tableNo);
    // A typed quantity for a variable-priced line, of the cart being built or, from the
    // active-orders page, of the active table's cart; starts the change without waiting. A
    // quantity that is not above 0 is refused.
    void updatingOrderCartQuantityForVariablePriceItem(QString catId, Ui& context, int index, QString itemId,
        double quantity, OnlineCartItem previousItem, QString rowId, QString tableNo,
        bool isFromActiveOrdersPage = false);
    QCoro::Task<void> updateCartItemQuantityOnlineForAVariablePrice(QString catId, Ui& context, int index,
        QString itemId, OnlineCartItem previousItem, QString rowId, QString tableNo, double quantity);
    QCoro::Task<void> updateActiveCartItemQuantityOnlineForAVariablePrice(QString catId, Ui& context, int index,
        QString itemId, OnlineCartItem previousItem, QString rowId, double quantity);
    // Removes a line and completes once the cart has been reloaded; an emptied cart refreshes the tables.
    QCoro::Task<void> removeCartItemOnline(
        Ui& context, int index, QString rowId, QString tableNo, bool isFromActiveOrdersPage = false);
    // Empties the server cart, then the stored cart, and completes once the cart has been reloaded.
    QCoro::Task<void> clearOnlineCart(Ui& context, QString tableNo);
    // Empties the order state at once and starts clearing the server cart.
    void resetCart(Ui& context, QString tableNo);
    // Resets the sale; the placed order, its id and the print copy of its lines stay.
    void clearVariablesAfterOrderPlacement();

    // Vouchers and points on the server cart, under the loading popup; each completes once the
    // cart has been reloaded after a success, and empties its input field whatever the outcome.
    QCoro::Task<void> applyVoucher(Ui& context);
    QCoro::Task<void> removeVoucher(Ui& context);
    QCoro::Task<void> redeemPoints(Ui& context, QString points);
    QCoro::Task<void> removeRedeemPoints(Ui& context);
    // Fetches the merchant's payment options. A silent fetch leaves the loading flag alone; its
    // failures still show.
    QCoro::Task<void> getPaymentOptionsList(Ui& context, bool silent);
    // The option chosen for this order.
    void selectPaymentOption(int index, const PaymentOptionModel& option);
    // The terminal's default option; notifies, then stores it.
    QCoro::Task<void> selectDefaultPaymentOption(int index, PaymentOptionModel option);
    // The change and the amount still due for the amount received (text; not a number counts as 0).
    void updatePaidAndChange(const QString& amountReceived);
    // Places the order of the current cart ("/payNow") with the chosen option: a cash-like order
    // ends the sale, a "windcave" order goes on to the hosted card payment. While one placing
    // runs, another call places nothing.
    //
    // When "/payNow" ends without a readable reply (no reply in time, a dropped connection, a body that cannot be
    // read) the server may have placed the order: the cashier is told that the outcome is unknown, the cart is
    // reloaded and today's orders are searched for the sale's order before another placing can start. A
    // cash-like order takes its cart with it on the server, so a cart that still holds lines was not placed;
    // only a cart found empty, or a card order's (whose cart stays until it is paid), is looked for. Where the
    // cart or the list cannot be read, the cashier is told that the order could not be checked.
    QCoro::Task<void> placeOrder(Ui& context, QString tableNumber);
    bool isPlacingOrder() const { return m_placingOrder; }
    // The placed order's status as the server holds it once its card payment settled as paid.
    void markPlacedOrderPaid();
    // Today's orders of the signed-in user, for finding an order whose placing had no readable reply;
    // nothing when the list could not be read.
    using TodaysOrdersLoader = std::function<QCoro::Task<std::optional<QList<OrdersModel>>>(Ui&)>;
    void setTodaysOrdersLoader(TodaysOrdersLoader loader) { m_todaysOrders = std::move(loader); }
    // One order's details by its id, for the receipt of a card order found that way; nothing when
    // they could not be read.
    using OrderDetailsLoader = std::function<QCoro::Task<std::optional<OrderDataModel>>(Ui&, QString)>;
    void setOrderDetailsLoader(OrderDetailsLoader loader) { m_orderDetails = std::move(loader); }

    // Opens the hosted card payment page for the order and watches where it goes; completes once
    // the window or page is open. Each launch settles once, by its first result.
    QCoro::Task<void> launchPaymentWebView(QString amount, Ui& context, QString orderId, QString tableNumber);
    // The web view's data folder: the documents folder and "desktop_webview_window".
    static QString _getWebViewPath();
    // How many hosted payments are still open.
    int openPaymentCount() const { return int(m_payments.size()); }

signals:
    void changed();

private:
    friend class HostedPayment;
    // A launch has ended (settled, dismissed or closed); it goes once its handlers have returned.
    void paymentEnded(HostedPayment* payment);

    struct AddArguments
    {
        QString catId;
        QString cookingRef;
        QString itemId;
        QString notes;
        QString qty;
        QString size;
        QString tableNo {};
        double amount = 0;
        bool variable = false;
        AddToCartOptions options;
    };
    QCoro::Task<void> add(Ui& context, Ui& context2, AddArguments arguments);
    // What an added line shows of its item.
    struct AddedItem
    {
        std::optional<QString> photo;
        std::optional<QString> item_name;
        std::optional<QString> discount;
    };
    // Keeps the line an add's reply returns, priced at the configured price, and adds it to the
    // running totals; throws when the reply's line cannot be read.
    void recordAddedLine(const ReplyEnvelope& envelope, const QString& itemId, const std::optional<AddedItem>& item);
    // How an add takes its reply: what the added line shows and the table its reload asks for,
    // and the steps of its own after a success or a refusal.
    struct AddReply
    {
        const char* name;
        QString itemId;
        std::optional<AddedItem> added;
        QString reloadTableNo;
        // The variable add empties the typed quantity once the line is in.
        bool clearsVariableQuantity = false;
        // The retail add stops the search once more after a refusal, ready for the next scan.
        bool stopsRetailSearchAgain = false;
    };
    // The reply of an add that reached the server: another status than 200, "Added to cart"
    // (the line recorded, the reload started, the configuration cleared) or a refusal, each with
    // its sound and bar on ui. lineAdded is set once the server is known to hold the line.
    // Throws when the envelope or the added line cannot be read.
    void takeAddReply(
        const ApiReply& reply, const UiRef& ui, const UiRef& tablesUi, const AddReply& how, bool& lineAdded);
    QCoro::Task<void> retailAdd(
        Ui& context, Ui& context2, ItemModel item, QString catId, QString itemId, bool variable);

    // The three quantity changes of a line share one request.
    struct LineChange
    {
        QString catId;
        int index = 0;
        QString itemId;
        OnlineCartItem line;
        QString rowId;
        QString tableNo;
        // The new count, or the new quantity of a variable-priced line.
        double quantity = 0;
        bool variable = false;
        bool activeCart = false;
    };
    QCoro::Task<void> changeLine(Ui& context, LineChange change);
    // The count a line has on the server once the count changes sent for its row have been
    // made: what the line shows, unless a change is still on its way.
    qint64 lineCount(const QString& rowId, const OnlineCartItem& line) const;
    QCoro::Task<void> reloadAfterCountChange(QPointer<OrderProvider> self, Ui& context, LoadCartOptions options);
    // One count change of the row has ended: failed, refused, or its reload has been applied.
    void settleCount(const QString& rowId);

    enum class CartAction { ApplyVoucher, RemoveVoucher, RedeemPoints, RemovePoints };
    QCoro::Task<void> cartAction(Ui& context, CartAction action, QString points);
    void resetCartLoadFlags(int index);
    void resetActiveCartLoadFlags(int index);

    QPointer<ApiClient> m_api;
    QPointer<TableProvider> m_tables;
    QPointer<CatItemProvider> m_catalogue;
    QPointer<CustomerInfoProvider> m_customers;
    std::function<void()> m_stopRetailSearch;
    // Count changes on their way, by row: the count the last one sends and how many are still
    // out, so that quick taps each add their one step to the count the server will have.
    struct PendingCount
    {
        qint64 count = 0;
        int outstanding = 0;
    };
    QMap<QString, PendingCount> m_pendingCounts;
    PaymentWindowFactory m_paymentWindows;
    // The launches still open; each is a child of this provider.
    QList<QPointer<HostedPayment>> m_payments;
    bool m_placingOrder = false;
    TodaysOrdersLoader m_todaysOrders;
    OrderDetailsLoader m_orderDetails;
    // The orders this terminal has seen placed, which an unconfirmed placing cannot have made.
    QStringList m_knownOrderIds;
    // Finds the order of a placing without a readable reply; runs while the placing still holds off another.
    QCoro::Task<void> settleUnknownOutcome(UiRef ui, QString tableNumber, double saleTotal, bool isWindcave);
    // Loads are numbered as they start, so a reply that arrives after a newer load's has been
    // applied does not put the older cart back.
    // Counts sign-outs, for the card payments whose results may come after one.
    quint64 m_signOuts = 0;
    quint64 m_cartLoadsStarted = 0;
    quint64 m_cartLoadApplied = 0;
    quint64 m_activeLoadsStarted = 0;
    quint64 m_activeLoadApplied = 0;
};
