#pragma once

// The link between a web view window made with a title bar and a title bar that runs in another
// process: the terminal's start "web_view_title_bar <window id> [<top margin>]". The window listens
// on a local socket named after its id in the user's own runtime folder (on Windows a pipe open to
// this user only); a title bar connects, is told the page's state at once and on every change, and
// sends each press. Either end drops a peer that runs as another user.
//
// Window -> title bar: "state <can go back> <can go forward> <loading>", each 0 or 1.
// Title bar -> window: "back", "forward", "reload" or "stop".
// One command per line, each line ending in "\n".

#include "webview/web_view_title_bar.h"

#include <QByteArray>
#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QString>

#include <stdexcept>

// An error of the title bar, with the stack trace of where it was raised.
class TitleBarError : public std::runtime_error
{
public:
    explicit TitleBarError(const QString& message);

    QString message() const { return QString::fromUtf8(what()); }
    const QString& stackTrace() const { return m_stackTrace; }

    // The stack trace of the caller, one frame a line.
    static QString currentStackTrace();

private:
    QString m_stackTrace;
};

// The socket of the window with that id; empty when the user has no runtime folder.
QString titleBarLinkName(qint64 windowId);

// The window's end: lets title bars of other processes drive page.
class TitleBarLinkServer : public QObject
{
    Q_OBJECT

public:
    TitleBarLinkServer(TitleBarPage& page, qint64 windowId, QObject* parent = nullptr);
    ~TitleBarLinkServer() override;

    // Makes the socket; false, logged, when it cannot be made: the window then runs on without.
    bool listen();

private:
    void onConnection();
    void onReadyRead(QLocalSocket* socket);
    void sendState(QLocalSocket* socket);

    TitleBarPage& m_page;
    QString m_name;
    QLocalServer m_server;
    QList<QLocalSocket*> m_bars;
};

// The title bar's end: the page of the window with that id, in another process.
class RemoteTitleBarPage : public TitleBarPage
{
    Q_OBJECT

public:
    // Connects to the window. Throws TitleBarError when there is no window with that id or when
    // the window runs as another user.
    explicit RemoteTitleBarPage(qint64 windowId, QObject* parent = nullptr);

    bool canGoBack() const override { return m_canGoBack; }
    bool canGoForward() const override { return m_canGoForward; }
    bool isLoading() const override { return m_loading; }

    void back() override;
    void forward() override;
    void reload() override;
    void stop() override;

signals:
    // The window has closed, or its link was lost.
    void windowClosed();
    // The window sent what the link does not know; the link is dropped, and windowClosed() follows.
    void failed(const TitleBarError& error);

private:
    void send(QByteArrayView command);
    void onReadyRead();

    QLocalSocket m_socket;
    QByteArray m_partialLine;
    bool m_canGoBack = false;
    bool m_canGoForward = false;
    bool m_loading = false;
};
