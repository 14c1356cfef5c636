/*
 * Serves HTTP/1.1 over TLS on the loopback interface and answers from an in-memory merchant. Each
 * accepted socket gets a Connection that gathers bytes, cuts out one whole request and hands it to
 * handle(), which records it, takes a waiting fault, runs the route's handler and gives the reply
 * to respond(). The connection's busy flag holds back its next request until that reply is
 * written, which keeps replies in request order. Handlers on every connection share one
 * FakeMerchant. Signals and timers drive all this, so the Qt event loop of the server's thread has
 * to run.
 */
#include "support/fake_merchant_server.h"
#include "support/fake_cart_keys.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype maxHeaderBytes = 64 * 1024;
constexpr qsizetype maxBodyBytes = 16 * 1024 * 1024;
// Has no slash at its end, because endpoint names begin with one: "/pos/api" + "/login".
const QString apiPrefix = u"/pos/api"_s;

// A status not listed, such as 302, still gets a word, so the status line stays well formed:
// "HTTP/1.1 302 Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Works on bytes and leaves UTF-8 to the caller, because one character may span several escapes:
// "%C3%B6" has to become two bytes before they can be read as one letter. The caller says whether
// "+" is a blank, as it is in queries and forms but not in a path.
QByteArray percentDecoded(const QByteArray& encoded, bool plusAsBlank)
{
    QByteArray out;
    out.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded.at(i);
        if (c == '+' && plusAsBlank) {
            out += ' ';
        } else if (c == '%' && i + 2 < encoded.size() && hexValue(encoded.at(i + 1)) >= 0
            && hexValue(encoded.at(i + 2)) >= 0) {
            out += char(hexValue(encoded.at(i + 1)) * 16 + hexValue(encoded.at(i + 2)));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<QString> firstValue(const DecodedPairs& pairs, const QString& key)
{
    for (const auto& [k, v] : pairs) {
        if (k == key)
            return v;
    }
    return std::nullopt;
}

QStringList keysOf(const DecodedPairs& pairs)
{
    QStringList keys;
    for (const auto& pair : pairs)
        keys.append(pair.first);
    return keys;
}

} // namespace

QString formDecoded(const QByteArray& encoded)
{
    return QString::fromUtf8(percentDecoded(encoded, true));
}

// Splits at "&" and "=" before decoding, so an escaped separator stays inside its value:
// "a=x%26y&b=1" gives a = "x&y" and b = "1". Only the first "=" of a part divides it, so "k=a=b"
// gives k the value "a=b". Repeated keys are all kept.
DecodedPairs decodedPairs(const QByteArray& encoded)
{
    DecodedPairs pairs;
    if (encoded.isEmpty())
        return pairs;
    for (const QByteArray& part : encoded.split('&')) {
        const qsizetype equals = part.indexOf('=');
        if (equals < 0)
            pairs.append({formDecoded(part), QString()});
        else
            pairs.append({formDecoded(part.left(equals)), formDecoded(part.mid(equals + 1))});
    }
    return pairs;
}

std::optional<QString> RecordedRequest::queryValue(const QString& key) const
{
    return firstValue(query, key);
}

std::optional<QString> RecordedRequest::formValue(const QString& key) const
{
    return firstValue(form, key);
}

QStringList RecordedRequest::queryKeys() const
{
    return keysOf(query);
}

QStringList RecordedRequest::formKeys() const
{
    return keysOf(form);
}

FakeFault FakeFault::redirectedTo(int status, QByteArray location)
{
    FakeFault fault;
    fault.status = status;
    fault.location = std::move(location);
    return fault;
}

// An empty body is left unset rather than stored. handle() then clears the reply's body, unless
// the fault is marked afterHandling(), in which case the handler's own body goes out under the new
// status.
FakeFault FakeFault::withStatus(int status, QByteArray body)
{
    FakeFault fault;
    fault.status = status;
    if (!body.isEmpty())
        fault.body = std::move(body);
    return fault;
}

FakeFault FakeFault::withBody(QByteArray body)
{
    FakeFault fault;
    fault.body = std::move(body);
    return fault;
}

// Sets neither status, body nor connection, so handle() still runs the handler at once and only
// the sending waits.
FakeFault FakeFault::delayed(std::chrono::milliseconds delay)
{
    FakeFault fault;
    fault.delay = delay;
    return fault;
}

FakeFault FakeFault::dropped()
{
    FakeFault fault;
    fault.connection = Connection::Drop;
    return fault;
}

FakeFault FakeFault::hanging()
{
    FakeFault fault;
    fault.connection = Connection::Hang;
    return fault;
}

const FakeUser* FakeMerchant::userByName(const QString& username) const
{
    for (const FakeUser& user : users) {
        if (user.username == username)
            return &user;
    }
    return nullptr;
}

// The result points into users and holds only until that list changes. Null means that no user has
// this exact key.
const FakeUser* FakeMerchant::userByPosKey(const QString& posKey) const
{
    for (const FakeUser& user : users) {
        if (user.posKey == posKey)
            return &user;
    }
    return nullptr;
}

bool isCashier(const FakeUser* user)
{
    return user && user->type == u"cashier"_s;
}

// Chooses the cart a request works on. With anyDevice and a table, the first cart on that table
// that has lines wins, in order of device id: if device "A" has lines on table "3", device "B"
// asking for "3" gets the key {"A", "3"}. The counter (empty table number) and a table without
// lines fall back to the caller's own device, whose cart need not exist yet.
FakeCartKey cartKeyOf(const FakeMerchant& merchant, const QString& deviceId, const QString& tableNumber, bool anyDevice)
{
    if (anyDevice && !tableNumber.isEmpty()) {
        for (const auto& [key, cart] : merchant.carts) {
            if (key.tableNumber == tableNumber && !cart.lines.isEmpty())
                return key;
        }
    }
    return {deviceId, tableNumber};
}

// The "+" in each key matters: sent unescaped it is decoded to a blank, the lookup fails, and the
// test shows the client's encoding error.
FakeMerchant testMerchant()
{
    FakeMerchant merchant;
    merchant.merchantId = u"4471"_s;
    merchant.merchantKeys = {u"Qd7+fK2/xZ9="_s};
    merchant.users = {
        {u"cashier.amy"_s, u"p+ss &=#%w\u00f6rd"_s, u"Amy Cashier"_s, u"cashier"_s, u"17"_s, u"amy@example.com"_s,
            u"pk-cashier+1e5b/="_s},
        {u"waiter.bob"_s, u"Tbl 7&8=#%+"_s, u"Bob Waiter"_s, u"waiter"_s, u"23"_s, u"bob@example.com"_s,
            u"pk-waiter+9c2d/="_s},
    };
    return merchant;
}

// The braced values follow the field order of their structs. Most fields are strings, so two
// swapped values would still compile. Ann's 120 points are worth 12.00 at the default point value
// of 0.1.
FakeMerchant demoMerchant()
{
    FakeMerchant merchant;
    merchant.merchantId = u"1001"_s;
    merchant.merchantKeys = {u"DEMO-MERCHANT-KEY"_s};
    merchant.users = {
        // Each with a pos key of its own, as the server gives them: the server tells its users apart by it.
        {u"demo.cashier"_s, u"cashier123"_s, u"Demo Cashier"_s, u"cashier"_s, u"1"_s, u"cashier@demo.example"_s,
            u"DEMO-CASHIER-POS-KEY"_s},
        {u"demo.waiter"_s, u"waiter123"_s, u"Demo Waiter"_s, u"waiter"_s, u"2"_s, u"waiter@demo.example"_s,
            u"DEMO-WAITER-POS-KEY"_s},
    };
    addDemoCatalogue(merchant);
    merchant.tables = {
        {u"1"_s, u"Table 1"_s, u"2024-01-01 10:00:00"_s},
        {u"2"_s, u"Table 2"_s, u"2024-01-01 10:00:00"_s},
        {u"3"_s, u"Terrace"_s, u"2024-01-01 10:00:00"_s},
    };
    merchant.paymentOptions = {{u"cod"_s, u"Cash"_s, QString()}, {u"windcave"_s, u"Card"_s, QString()}};
    // Regulars to find by name, with loyalty points to redeem, and a voucher to try.
    merchant.customers = {
        {u"101"_s, u"Ann"_s, u"Lee"_s, u"ann.lee@demo.example"_s, u"+64 21 555 0101"_s, 120},
        {u"102"_s, u"Tom"_s, u"Ngata"_s, u"tom.ngata@demo.example"_s, QString(), 35},
    };
    merchant.vouchers = {{u"DEMO5"_s, 5}};
    return merchant;
}

// One client connection: reads whole HTTP/1.1 requests, one at a time, and writes the
// replies in order.
class FakeMerchantServer::Connection : public QObject
{
public:
    // The socket is the parent, so this object dies with it, and the socket deletes itself once
    // disconnected. The direct call to readRequests() picks up bytes that arrived before readyRead
    // was connected.
    Connection(FakeMerchantServer* server, QSslSocket* socket)
        : QObject(socket)
        , m_server(server)
        , m_socket(socket)
    {
        connect(socket, &QSslSocket::readyRead, this, [this] { readRequests(); });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        readRequests();
    }

    void respond(const FakeReply& reply, std::chrono::milliseconds delay, FakeFault::Connection connection)
    {
        if (connection == FakeFault::Connection::Hang)
            return; // stays busy: nothing more is read or answered on this connection
        // Copies the reply, because a delayed send runs after handle() and its local reply are
        // gone.
        auto send = [this, reply, connection](bool later) {
            if (connection == FakeFault::Connection::Drop) {
                m_socket->abort();
                return;
            }
            write(reply);
            m_busy = false;
            if (m_closeAfterReply)
                m_socket->disconnectFromHost();
            else if (later)
                readRequests(); // an answer given at once lets readRequests go on by itself
        };
        // The timer has this object as its context, so a client that leaves during the delay
        // cancels the send instead of having it reach a deleted socket.
        if (delay.count() > 0)
            QTimer::singleShot(delay, this, [send] { send(true); });
        else
            send(false);
    }

private:
    // Handles requests until the buffer holds no whole one or a reply is outstanding. An immediate
    // reply clears m_busy inside handle(), so the loop goes on to the next buffered request; a
    // delayed one leaves it set, and the later send calls this method again.
    void readRequests()
    {
        m_buffer += m_socket->readAll();
        while (!m_busy && m_socket->state() == QAbstractSocket::ConnectedState) {
            std::optional<RecordedRequest> request = takeRequest();
            if (!request)
                return;
            m_busy = true;
            m_server->handle(this, *request);
        }
    }

    // Answers bytes that can't be taken as a request and ends the connection. handle() never sees
    // them, so they are not recorded. m_busy stays set so that whatever follows in the buffer is
    // not parsed as a new request.
    void refuse(int status)
    {
        write({status, reasonPhrase(status), "text/plain"});
        m_socket->disconnectFromHost();
        m_busy = true;
    }

    void write(const FakeReply& reply)
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
        out += "Content-Type: " + reply.contentType + "\r\n";
        if (!reply.location.isEmpty())
            out += "Location: " + reply.location + "\r\n";
        // Counts the bytes of the body, since on a connection kept open this is how the client
        // knows where the reply ends.
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        out += m_closeAfterReply ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
        out += "\r\n";
        out += reply.body;
        m_socket->write(out);
    }

    // Returns nothing both when more bytes are needed and when the request was refused. While
    // bytes are missing the buffer stays untouched, and the next readyRead parses it again from
    // the start.
    std::optional<RecordedRequest> takeRequest()
    {
        const qsizetype headerEnd = m_buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            if (m_buffer.size() > maxHeaderBytes)
                refuse(400);
            return std::nullopt;
        }
        // Lines are split at "\n" alone; the "\r" left at the end of each goes away with
        // trimmed().
        const QList<QByteArray> lines = m_buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() != 3 || !requestLine.at(1).startsWith('/') || !requestLine.at(2).startsWith("HTTP/1.")) {
            refuse(400);
            return std::nullopt;
        }

        RecordedRequest request;
        request.method = requestLine.at(0);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon <= 0) {
                refuse(400);
                return std::nullopt;
            }
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
        }
        // Bodies are measured by Content-Length alone, so a chunked one is refused rather than
        // misread.
        if (request.headers.contains("transfer-encoding")) {
            refuse(501);
            return std::nullopt;
        }
        bool lengthOk = true;
        // Without the header the length is 0. Text that is no number fails the conversion and
        // gives 400, as a negative length does; a length above 16 MiB gives 413 before its body is
        // awaited.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong(&lengthOk);
        if (!lengthOk || length < 0 || length > maxBodyBytes) {
            refuse(length > maxBodyBytes ? 413 : 400);
            return std::nullopt;
        }
        const qsizetype bodyStart = headerEnd + 4;
        if (m_buffer.size() - bodyStart < length)
            return std::nullopt;

        request.rawBody = m_buffer.mid(bodyStart, length);
        // Removes just this request; bytes of a following one stay for the next round of the loop.
        m_buffer.remove(0, bodyStart + length);
        m_closeAfterReply = request.headers.value("connection").toLower() == "close";

        const QByteArray target = requestLine.at(1);
        const qsizetype question = target.indexOf('?');
        request.path = QString::fromUtf8(percentDecoded(question < 0 ? target : target.left(question), false));
        request.rawQuery = question < 0 ? QByteArray() : target.mid(question + 1);
        request.query = decodedPairs(request.rawQuery);
        request.contentType = request.headers.value("content-type");
        if (request.contentType.toLower().startsWith("application/x-www-form-urlencoded"))
            request.form = decodedPairs(request.rawBody);
        // The added slash keeps a path such as "/pos/apix" out of the API. "/pos/api/login" gives
        // the endpoint "/login", with its slash.
        if (request.path.startsWith(apiPrefix + u'/'))
            request.endpoint = request.path.mid(apiPrefix.size());
        return request;
    }

    FakeMerchantServer* m_server;
    QSslSocket* m_socket;
    QByteArray m_buffer;
    bool m_busy = false;
    bool m_closeAfterReply = false;
};

// Keeps a reference to the certificates, which have to outlive the server. If listening fails it
// only warns, so a caller should ask isListening().
FakeMerchantServer::FakeMerchantServer(
    FakeMerchant merchant, const TestCertificates& certificates, quint16 port, QObject* parent)
    : QObject(parent)
    , m_merchant(std::move(merchant))
    , m_certificates(certificates)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain({certificates.serverCertificate(), certificates.caCertificate()});
    configuration.setPrivateKey(certificates.serverKey());
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    m_server.setSslConfiguration(configuration);

    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, &FakeMerchantServer::acceptConnections);
    // Counts only errors from before encryption was established; a client that drops a working
    // connection is no failed handshake.
    connect(&m_server, &QSslServer::errorOccurred, this, [this](QSslSocket* socket, QAbstractSocket::SocketError) {
        if (!socket->isEncrypted())
            ++m_failedHandshakes;
    });

    registerSignInEndpoints(*this);
    registerCatalogueEndpoints(*this);
    registerCartEndpoints(*this);
    registerTableEndpoints(*this);
    registerPrintedItemEndpoints(*this);
    registerCartChangeEndpoints(*this);
    registerCustomerEndpoints(*this);
    registerPaymentEndpoints(*this);
    registerOrderListEndpoints(*this);

    if (!m_server.listen(QHostAddress::LocalHost, port))
        qWarning("fake merchant server: cannot listen on 127.0.0.1:%u: %s", unsigned(port),
            qPrintable(m_server.errorString()));
}

FakeMerchantServer::~FakeMerchantServer()
{
    // Connections call back into the server; they go before its routes and records do.
    m_server.close();
    // Left to m_server's own destructor the sockets would go too late: members are destroyed in
    // reverse order, so the routes and records declared after m_server would already be gone.
    qDeleteAll(m_server.findChildren<QSslSocket*>(Qt::FindDirectChildrenOnly));
}

QString FakeMerchantServer::baseUrl() const
{
    return u"127.0.0.1:%1"_s.arg(port());
}

void FakeMerchantServer::addEndpoint(const QByteArray& method, const QString& endpoint, Handler handler)
{
    addRoute(method, apiPrefix + endpoint, std::move(handler));
}

// A path holds one route with one method. Adding the same path again replaces it, even under
// another method, and requests with the old method then get 405.
void FakeMerchantServer::addRoute(const QByteArray& method, const QString& path, Handler handler)
{
    m_routes[path] = Route {method, std::move(handler)};
}

void FakeMerchantServer::addFault(const QString& endpoint, FakeFault fault)
{
    m_faults[apiPrefix + endpoint].append(std::move(fault));
}

void FakeMerchantServer::clearFaults()
{
    m_faults.clear();
}

QList<RecordedRequest> FakeMerchantServer::requestsTo(const QString& endpoint) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest& request : m_requests) {
        if (request.endpoint == endpoint)
            matching.append(request);
    }
    return matching;
}

void FakeMerchantServer::acceptConnections()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        auto* sslSocket = qobject_cast<QSslSocket*>(socket);
        if (!sslSocket) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Not stored anywhere, as the socket owns it.
        new Connection(this, sslSocket);
    }
}

// Gives the oldest fault for the path and counts it down. With times 2 the first call leaves 1 and
// the second reaches 0 and removes it; with times 0 it stays, and later faults wait behind it
// until clearFaults(). The copy is made first because removeFirst() ends the life of what the
// reference names.
std::optional<FakeFault> FakeMerchantServer::takeFault(const QString& path)
{
    auto found = m_faults.find(path);
    if (found == m_faults.end() || found->second.isEmpty())
        return std::nullopt;
    FakeFault& first = found->second.first();
    FakeFault fault = first;
    if (first.times > 0 && --first.times == 0)
        found->second.removeFirst();
    return fault;
}

void FakeMerchantServer::handle(Connection* connection, const RecordedRequest& request)
{
    // Recorded before fault and route are looked at, so requests that are dropped, left hanging or
    // answered with 404 appear in requests() too.
    m_requests.append(request);
    emit requestRecorded(request);

    const std::optional<FakeFault> fault = takeFault(request.path);
    // A fault that only delays counts as unaltered, so the handler runs and the merchant changes.
    // For the others the handler is skipped unless the fault is marked handled.
    const bool altered = fault && (fault->status || fault->body || fault->connection != FakeFault::Connection::Answer);
    const bool runHandler = !fault || !altered || fault->handled;

    FakeReply reply;
    auto route = m_routes.find(request.path);
    if (route == m_routes.end()) // a route ending in "/*" answers every path in its folder
        route = m_routes.find(request.path.left(request.path.lastIndexOf(u'/') + 1) + u'*');
    if (route == m_routes.end()) {
        reply = {404, "Not Found", "text/plain"};
    } else if (route->second.method != request.method) {
        reply = {405, "Method Not Allowed", "text/plain"};
    } else if (runHandler) {
        reply = route->second.handler(request);
    }

    if (fault) {
        // The order matters: the status clears the body first, then a body given by the fault is
        // put in, so a fault with both sends both.
        if (fault->status) {
            reply.status = *fault->status;
            if (!fault->handled)
                reply.body.clear();
        }
        if (fault->body)
            reply.body = *fault->body;
        if (fault->location)
            reply.location = *fault->location;
        connection->respond(reply, fault->delay, fault->connection);
    } else {
        connection->respond(reply, std::chrono::milliseconds(0), FakeFault::Connection::Answer);
    }
}
