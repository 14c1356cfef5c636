/*
 * Answers plain HTTP requests with fixed HTML chosen by path, one request to a connection. A new
 * connection goes to onConnection, which gathers bytes until the request head is complete and
 * hands it to answer at most once; answer logs the request, builds a reply with response and page,
 * and closes the socket. How far a connection has come is kept in properties on its socket, while
 * m_requests is shared by all connections.
 */
#include "webview/page_server.h"

#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace {

QByteArray response(QByteArrayView status, QByteArrayView extraHeaders, QByteArrayView body)
{
    // Extra headers must bring their own line ending, since Content-Type follows directly.
    // Content-Length counts bytes, which is what body.size() gives even for UTF-8 text.
    return "HTTP/1.1 " + status.toByteArray() + "\r\n" + extraHeaders.toByteArray()
        + "Content-Type: text/html; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body.toByteArray();
}

QByteArray page(QByteArrayView title, QByteArrayView bodyHtml)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title.toByteArray()
        + "</title></head><body style=\"font-family: DejaVu Sans\">" + bodyHtml.toByteArray() + "</body></html>";
}

} // namespace

PageServer::PageServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, &PageServer::onConnection);
    // Port 0 lets the system pick a free port, so url() has to read the real one from the server
    // after this call.
    m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl PageServer::url(const QString& pathAndQuery) const
{
    return QUrl(u"http://127.0.0.1:"_s + QString::number(m_server.serverPort()) + pathAndQuery);
}

QList<QByteArray> PageServer::targets() const
{
    QList<QByteArray> targets;
    for (const PageRequest& request : m_requests)
        targets.append(request.target);
    return targets;
}

void PageServer::onConnection()
{
    // One signal may stand for several waiting connections, so the loop empties the queue.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (socket->property("answered").toBool())
                return;
            // A request without a body: everything up to the blank line.
            QByteArray buffered = socket->property("buffered").toByteArray() + socket->readAll();
            // The search covers the earlier bytes too, so a blank line split between two reads is
            // still found.
            const qsizetype headEnd = buffered.indexOf("\r\n\r\n");
            if (headEnd < 0) {
                socket->setProperty("buffered", buffered);
                return;
            }
            // Set before answering, so that later bytes on a held socket are ignored as well.
            socket->setProperty("answered", true);
            answer(socket, buffered.left(headEnd));
        });
    }
}

void PageServer::answer(QTcpSocket* socket, const QByteArray& head)
{
    const QList<QByteArray> lines = head.split('\n');
    // For "GET /hpp/?session=7 HTTP/1.1" item 1 is "/hpp/?session=7"; value() gives an empty
    // target when the line is too short.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    PageRequest request {requestLine.value(1), {}};
    for (const QByteArray& line : lines) {
        // The header name matches in any case, but the value is cut from the original line and
        // keeps its own.
        if (line.toLower().startsWith("user-agent:"))
            request.userAgent = line.mid(line.indexOf(':') + 1).trimmed();
    }
    const QByteArray path = request.target.split('?').first();
    if (path != "/favicon.ico")
        m_requests.append(request);

    // Held open, unanswered, until the browser or the server lets go.
    if (path == "/slow/")
        return;

    QByteArray reply;
    if (path == "/paywind.php/") {
        reply = response("302 Found", "Location: /hpp/?session=7\r\n", "");
    } else if (path == "/hpp/") {
        reply = response("200 OK", "",
            page("Payment",
                "<p>Paying</p><script>"
                "const dark = window.matchMedia('(prefers-color-scheme: dark)').matches;"
                "location.replace('/pos/api/windverify?scheme=' + (dark ? 'dark' : 'light'));"
                "</script>"));
    } else if (path == "/pos/api/windverify") {
        reply = response("200 OK", "", page("Paid", "<h1>Payment approved</h1>"));
    } else if (path == "/console/") {
        reply = response("200 OK", "",
            page("Console",
                "<script>console.log('at ' + location.href);"
                "console.error('at ' + location.href);"
                "location.replace('/pos/api/windverify');</script>"));
    } else if (path == "/framed/") {
        reply = response("200 OK", "", page("Framed", "<p>Card form below</p><iframe src=\"/card-form/\"></iframe>"));
    } else if (path == "/card-form/") {
        reply = response("200 OK", "", page("Card form", "<p>Card number</p>"));
    } else {
        reply = response("404 Not Found", "", page("Not found", "<p>Not found</p>"));
    }
    socket->write(reply);
    // Closes only after the written reply has been sent.
    socket->disconnectFromHost();
}
