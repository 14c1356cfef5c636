#pragma once

// A merchant's ordering server on 127.0.0.1 over real TLS, for tests and the demo: it
// keeps an in-memory merchant, answers the point-of-sale endpoints under /pos/api with
// literal JSON text, records every request, and plays scripted faults per endpoint.
// Endpoints are handlers registered by path. A group of endpoints lives in its own file,
// fake_<group>_endpoints.cpp, with a register<Group>Endpoints(FakeMerchantServer&) declared
// at the end of this header and called by the constructor; the state it needs goes into
// FakeMerchant.

#include "support/test_certificates.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslServer>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <utility>

class QSslSocket;

using DecodedPairs = QList<std::pair<QString, QString>>;

// One request as the server read it.
struct RecordedRequest
{
    QByteArray method;
    // The decoded path, "/pos/api/login".
    QString path;
    // The part after "/pos/api" ("/login"); empty for a path outside the API.
    QString endpoint;
    // The query and body bytes exactly as they came.
    QByteArray rawQuery;
    QByteArray rawBody;
    QByteArray contentType;
    // Keys and values decoded ("+" and %20 as a blank, %2B as "+"), in the order sent.
    DecodedPairs query;
    // The same for a body of content type application/x-www-form-urlencoded.
    DecodedPairs form;
    // Header names in lower case, values as sent.
    QHash<QByteArray, QByteArray> headers;

    // The first value of a key, or nothing when the key is absent.
    std::optional<QString> queryValue(const QString& key) const;
    std::optional<QString> formValue(const QString& key) const;
    QStringList queryKeys() const;
    QStringList formKeys() const;
};

struct FakeReply
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = QByteArrayLiteral("application/json; charset=utf-8");
    // A "Location" header, for a redirect.
    QByteArray location {};

    static FakeReply json(QByteArray body) { return {200, std::move(body)}; }
};

// What the server does to the next request(s) to one endpoint instead of answering as it should.
struct FakeFault
{
    enum class Connection {
        Answer, // send the (possibly altered) reply
        Drop, // close the connection without a reply
        Hang, // keep the connection open and never answer
    };

    std::optional<int> status;
    std::optional<QByteArray> body;
    std::optional<QByteArray> location;
    std::chrono::milliseconds delay {0};
    Connection connection = Connection::Answer;
    // The endpoint does its work first (the merchant's state changes as for a good request)
    // and only then is the reply altered, delayed, dropped or kept back. Otherwise a faulted
    // request changes nothing, unless the fault only delays it.
    bool handled = false;
    // How many requests it applies to; 0 means every request until the faults are cleared.
    int times = 1;

    // Another status, with this body (empty when none given).
    static FakeFault withStatus(int status, QByteArray body = {});
    // Status 200 with this literal body: malformed JSON, a wrong type, a missing member.
    static FakeFault withBody(QByteArray body);
    // A redirect with this status to this address, as a server that moved to another host sends.
    static FakeFault redirectedTo(int status, QByteArray location);
    static FakeFault delayed(std::chrono::milliseconds delay);
    static FakeFault dropped();
    static FakeFault hanging();

    FakeFault& afterHandling()
    {
        handled = true;
        return *this;
    }
    FakeFault& repeated(int count)
    {
        times = count;
        return *this;
    }
};

// A staff member. `type` is the role the server reports: "cashier" or "waiter".
struct FakeUser
{
    QString username;
    QString password;
    QString name;
    QString type;
    QString posUserId;
    QString contactEmail;
    // The key the user's requests carry as `pos_keys` after sign-in.
    QString posKey;
};

struct FakeCategory
{
    QString id;
    QString name;
    QString description = {};
};

// One size of an item as the catalogue lists it.
struct FakeSize
{
    QString name;
    qint64 sizeId = 0;
    // "12.50".
    QString price;
    // The price after the item's discount; empty when the size is not discounted.
    QString discountPrice = {};
    // How many units the price is for when the size is sold by a typed quantity ("1" per kg);
    // "0" for a size sold by the piece.
    QString variablePrice = QStringLiteral("0");
    // The server writes "size": null for this size (menus whose items have one nameless size).
    bool sizeNull = false;
};

struct FakeAddonChoice
{
    QString id;
    QString name;
    // "1.50".
    QString price;
};

// An add-on group: "one", "multiple", "custom" (at most `most` choices) or anything else.
struct FakeAddonGroup
{
    QString id;
    QString name;
    QString kind;
    // The most choices of a "custom" group.
    QString most = {};
    // "2" when a choice is required.
    QString required = {};
    QList<FakeAddonChoice> choices = {};
};

struct FakeItem
{
    QString id;
    QString categoryId;
    QString name;
    // As the server writes it in its replies: "12.50".
    QString price;
    // Taken off each unit's price in the cart, as a text: "0.5".
    QString discount = QStringLiteral("0");
    bool outOfStock = false;
    // What the catalogue lists besides; no sizes means one size "" at `price`.
    QString description = {};
    QString barcode = {};
    QList<FakeSize> sizes = {};
    QStringList cookingRefs = {};
    QList<FakeAddonGroup> addonGroups = {};
    // The colour of the photo the server serves for the item at /photos/<id>.png; none: no photo.
    QString photoColor = {};
};

struct FakeTable
{
    QString id;
    QString name;
    QString dateCreated;
};

struct FakeCustomer
{
    QString clientId;
    QString firstName;
    QString lastName;
    QString emailAddress;
    QString contactPhone;
    // The loyalty points the customer has collected and not redeemed.
    qint64 points = 0;
};

// A voucher code the merchant has issued, worth a fixed amount off a cart.
struct FakeVoucher
{
    QString name;
    double amount = 0;
};

// One add-on choice on a cart line, as the add form sent it.
struct FakeCartAddon
{
    QString subcatId;
    QString subItemId;
    QString name;
    QString category;
    // As sent: "1.25".
    QString price;
    qint64 qty = 1;
};

struct FakeCartLine
{
    // The server's row of the line, kept while the line lives.
    QString rowId;
    QString itemId;
    QString categoryId;
    QString categoryName;
    QString name;
    QString sizeWords;
    qint64 sizeId = 0;
    qint64 qty = 1;
    // A variable-priced line's quantity as sent; "" for other lines.
    QString variablePrice;
    double normalPrice = 0;
    double discountedPrice = 0;
    QString discount;
    QString notes;
    QString cookingRef;
    qint64 isPrinted = 0;
    QList<FakeCartAddon> addons;
};

// A server cart belongs to a device and a table ("" for the counter).
struct FakeCartKey
{
    QString deviceId;
    QString tableNumber;
    friend bool operator==(const FakeCartKey&, const FakeCartKey&) = default;
    // Qt 6.4's QString has no three-way comparison.
    friend bool operator<(const FakeCartKey& a, const FakeCartKey& b)
    {
        return std::pair(a.deviceId, a.tableNumber) < std::pair(b.deviceId, b.tableNumber);
    }
};

struct FakeCart
{
    // A voucher and redeemed points lower the cart's total; each is taken off until removed.
    std::optional<FakeVoucher> voucher;
    qint64 pointsRedeemed = 0;
    QString pointsClientId;
    QList<FakeCartLine> lines;
    qint64 nextRow = 0;
    // The pos_user_id of the staff member who started it.
    QString createdBy;
    QString dateModified;
};

struct FakePaymentOption
{
    QString code;
    QString name;
    QString logo;
};

// An order placed by "/payNow".
struct FakePlacedOrder
{
    QString orderId;
    QString tableNumber;
    QString deviceId;
    QString posUserId;
    QString paymentProvider;
    QString clientId;
    QString customerName;
    QString customerEmail;
    QList<FakeCartLine> lines;
    // When the order was placed, as the server writes times: "2024-05-01 18:30:00".
    QString dateCreated = QStringLiteral("2024-05-01 18:30:00");
    // As the order row writes it: "9.00", what the cart came to once its voucher and redeemed points were taken off.
    QString totalWithTax;
    // What the lines came to before those, as the row writes it; "" for an order made without one, whose sub-total
    // is then its total.
    QString subTotal;
    // The voucher on the cart when the order was placed, and what its redeemed points took off ("" for none).
    std::optional<FakeVoucher> voucher;
    QString pointsDiscount;
    // The merchant's charges and tax on it.
    double packagingCharge = 0;
    double deliveryCharge = 0;
    double tax = 0;
    QString taxLabel = QStringLiteral("Tax");
    // "pending" until a card payment settles it: "paid", "timeout", "declined", "cancelled".
    QString paymentStatus = QStringLiteral("pending");
};

// Everything the merchant's server knows. Endpoint groups read and change it; a test
// fills in what its case needs.
struct FakeMerchant
{
    QString merchantId;
    // The merchant keys that sign-in accepts as `pos_keys`.
    QStringList merchantKeys;
    QList<FakeUser> users;
    QList<FakeCategory> categories;
    QList<FakeItem> items;
    QList<FakeTable> tables;
    QList<FakeCustomer> customers;
    qint64 nextClientId = 900;
    QList<FakeVoucher> vouchers;
    // What one redeemed point takes off a cart.
    double pointValue = 0.1;
    // What the merchant adds to a cart that has lines: a packaging charge, a delivery charge and a tax, the tax at
    // this rate of what the lines come to once the voucher and points are taken off, under this label.
    double packagingCharge = 0;
    double deliveryCharge = 0;
    double taxRate = 0;
    QString taxLabel = QStringLiteral("Tax");
    // The shop as "/getMerchantInfo" describes it.
    QString merchantName = QStringLiteral("Quendry Test Kitchen");
    QString merchantPhone = QStringLiteral("+64 9 555 0100");
    QString merchantAddress = QStringLiteral("1 Harbour St, Auckland");
    // A table whose cart has lines is active.
    std::map<FakeCartKey, FakeCart> carts;
    // How cart replies write the currency sign and an empty cart, and whether they always list
    // the lines as an object keyed by row; else the lines go out as an array while their rows are
    // their positions and as the keyed object once a removal has left a gap.
    QString currency = QStringLiteral("&#36;");
    QString emptyCartText = QStringLiteral("Cart is empty");
    bool cartLinesAsObject = false;
    QString cartDate = QStringLiteral("2024-05-01 18:30:00");
    // Whether orders are stamped with the time they are placed (the demo server) instead of cartDate.
    bool stampsOrdersNow = false;
    // The options "/loadPaymentListOption" lists, in order.
    QList<FakePaymentOption> paymentOptions;
    QList<FakePlacedOrder> placedOrders;
    qint64 nextOrderId = 1052;
    // Where the hosted payment page moves on to once it has loaded: a path on this server
    // ("/pos/api/windverify") or a whole address elsewhere; empty: the page waits for the card.
    QString paymentPageMovesTo;
    // How long the page shows before it moves on.
    int paymentPageDelayMs = 200;

    const FakeUser* userByName(const QString& username) const;
    const FakeUser* userByPosKey(const QString& posKey) const;
};

// A merchant with one cashier and one waiter whose names and passwords hold the characters
// an encoding can get wrong, for tests.
FakeMerchant testMerchant();
// Adds a menu for the demo and the screen tests to merchant: several categories, items in sizes,
// add-on groups of every kind, cooking references, a variable-priced item, barcodes and photos.
void addDemoCatalogue(FakeMerchant& merchant);
// The demo server's merchant: its key, a cashier and a waiter, the demo menu, three tables and
// the payment options Cash and Card.
FakeMerchant demoMerchant();

class FakeMerchantServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<FakeReply(const RecordedRequest&)>;

    // Listens on 127.0.0.1 (`port` 0: any free port) with a certificate of `certificates`,
    // by default the test process's shared authority. Every endpoint group is registered.
    explicit FakeMerchantServer(FakeMerchant merchant = testMerchant(),
        const TestCertificates& certificates = TestCertificates::shared(), quint16 port = 0, QObject* parent = nullptr);
    ~FakeMerchantServer() override;

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    // "127.0.0.1:port", the value for currentBaseUrl.
    QString baseUrl() const;
    const QSslCertificate& caCertificate() const { return m_certificates.caCertificate(); }

    FakeMerchant& merchant() { return m_merchant; }
    const FakeMerchant& merchant() const { return m_merchant; }

    // Answers `method` ("GET", "POST") on "/pos/api" + endpoint; replaces an earlier handler.
    void addEndpoint(const QByteArray& method, const QString& endpoint, Handler handler);
    // The same for a path outside the API ("/paywind.php/"); a path ending in "/*" ("/photos/*")
    // answers every path in that folder that has no route of its own.
    void addRoute(const QByteArray& method, const QString& path, Handler handler);

    // Faults for an endpoint ("/login"), played in the order added.
    void addFault(const QString& endpoint, FakeFault fault);
    void clearFaults();

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString& endpoint) const;
    void clearRequests() { m_requests.clear(); }

    // How many TLS handshakes failed (a client that refused the certificate, for one).
    int failedHandshakes() const { return m_failedHandshakes; }

signals:
    void requestRecorded(const RecordedRequest& request);

private:
    struct Route
    {
        QByteArray method;
        Handler handler;
    };
    class Connection;

    void acceptConnections();
    // Decides the reply to a request read whole from `connection`.
    void handle(Connection* connection, const RecordedRequest& request);
    std::optional<FakeFault> takeFault(const QString& path);

    FakeMerchant m_merchant;
    const TestCertificates& m_certificates;
    QSslServer m_server;
    std::map<QString, Route> m_routes;
    std::map<QString, QList<FakeFault>> m_faults;
    QList<RecordedRequest> m_requests;
    int m_failedHandshakes = 0;
};

// "a+b%20c" as "a b c": "+" and %20 are blanks, %XX a byte, UTF-8 throughout; a "%" not
// followed by two hex digits stays as it is.
QString formDecoded(const QByteArray& encoded);
// "k=v&k=v" into ordered decoded pairs; a pair without "=" has an empty value.
DecodedPairs decodedPairs(const QByteArray& encoded);

// The endpoint groups. Each registers its handlers on the server.
void registerSignInEndpoints(FakeMerchantServer& server);
// The menu: "/loadCategory", "/getAllCategory", "/loadItemByCategory" and "/loadItemDetails"
// (GETs), and the item photos under "/photos/".
void registerCatalogueEndpoints(FakeMerchantServer& server);
// Adding to a cart and loading it: "/addToCart", "/loadCart" and their "_cashier" variants.
void registerCartEndpoints(FakeMerchantServer& server);
// Payment options, order placing from the cart ("/payNow"), and the hosted card payment page
// "/paywind.php/" with its result pages under "/pos/api".
void registerPaymentEndpoints(FakeMerchantServer& server);
// The free and active tables (a table is active while a cart on it has lines), saving,
// deleting and moving an open order to another table.
void registerTableEndpoints(FakeMerchantServer& server);
// The printed-item report "/UpdatePrintedItem": marks a line of a table's cart as printed.
void registerPrintedItemEndpoints(FakeMerchantServer& server);
// Changes to a cart's lines and totals: the retail add "/addToCartRetail", removing a line
// ("/removeCartItem" and its cashier variant), "/clearCart", vouchers and redeemed points.
void registerCartChangeEndpoints(FakeMerchantServer& server);
// The merchant's customers (searched by name, registered) and its own details.
void registerCustomerEndpoints(FakeMerchantServer& server);
// Today's orders of the signed-in staff member and one placed order in full, from the orders placed here.
void registerOrderListEndpoints(FakeMerchantServer& server);

// What a cart's lines come to, what its redeemed points take off, and what it comes to once its voucher and
// points are taken off (never below 0), as the cart's totals and the order placed from it say.
double fakeCartSubtotal(const FakeCart& cart);
double fakeCartPointsOff(const FakeMerchant& merchant, const FakeCart& cart);
// The tax on the cart (the merchant's rate of what the lines come to less the voucher and points).
double fakeCartTax(const FakeMerchant& merchant, const FakeCart& cart);
// The merchant's charges and tax included.
double fakeCartTotal(const FakeMerchant& merchant, const FakeCart& cart);

// A placed order as "/payNow" and "/getOrderDetails" give it (order_data, order_details, total_details,
// the stored row with its lines in json_details, timezone), its status as the card payment left it.
QByteArray placedOrderDetail(const FakeMerchant& merchant, const FakePlacedOrder& order, const FakeUser& user);
