#pragma once

// A small HTTP server on 127.0.0.1 that plays the merchant's payment pages for the window tests.
// "/paywind.php/" moves on by a real redirect to "/hpp/", which moves on by script to
// "/pos/api/windverify" and tells there whether the page saw the light appearance; "/framed/"
// holds a frame of its own; "/console/" writes its own address to the page's console and moves
// on to "/pos/api/windverify"; "/slow/" is never answered, so its page loads until it is stopped.
// Every request that reaches it is recorded.

#include <QList>
#include <QTcpServer>
#include <QUrl>

struct PageRequest
{
    QByteArray target; // path and query, as sent
    QByteArray userAgent;
};

class PageServer : public QObject
{
    Q_OBJECT

public:
    PageServer();

    bool isListening() const { return m_server.isListening(); }
    // An address on this server; pathAndQuery starts with "/".
    QUrl url(const QString& pathAndQuery) const;
    // Requests in the order they arrived, the browser's own icon requests left out.
    const QList<PageRequest>& requests() const { return m_requests; }
    QList<QByteArray> targets() const;

private:
    void onConnection();
    void answer(QTcpSocket* socket, const QByteArray& head);

    QTcpServer m_server;
    QList<PageRequest> m_requests;
};
