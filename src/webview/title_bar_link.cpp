/*
 * Joins a title bar in one process to the page of a window in another over a local socket. Both
 * ends build the socket name from the window id and put the other end through the same peer check
 * before they handle a line. The window's end sends the page's state to a new bar and again on
 * each change, and turns command lines into calls on the page. The bar's end keeps the last state
 * received, so its getters answer without asking the window. Bytes come in arbitrary pieces, so
 * both ends hold an unfinished line until its rest arrives.
 */
#include "webview/title_bar_link.h"

#include <QDebug>
#include <QDir>
#include <QStandardPaths>

#include <boost/stacktrace.hpp>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

#include <sstream>

using namespace Qt::StringLiterals;

namespace {

// Longer than any command or state line: a peer that sends more without a line break is not ours.
constexpr qsizetype maxLineLength = 64;
constexpr int connectTimeoutMs = 3000;

constexpr QByteArrayView backCommand = "back";
constexpr QByteArrayView forwardCommand = "forward";
constexpr QByteArrayView reloadCommand = "reload";
constexpr QByteArrayView stopCommand = "stop";
constexpr QByteArrayView stateWord = "state ";

// Asks the system who holds the other end, so the socket must already be connected. When the
// system gives no answer, the peer counts as another user.
bool peerIsThisUser(const QLocalSocket& socket)
{
#if defined(Q_OS_LINUX)
    ucred peer {};
    socklen_t size = sizeof peer;
    if (getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == geteuid();
#elif defined(Q_OS_UNIX)
    uid_t uid = 0;
    gid_t gid = 0;
    if (getpeereid(static_cast<int>(socket.socketDescriptor()), &uid, &gid) != 0)
        return false;
    return uid == geteuid();
#else
    // The pipe is made open to this user only (QLocalServer::UserAccessOption).
    Q_UNUSED(socket);
    return true;
#endif
}

// Takes the complete lines out of buffer. False when what is left is too long to be a line of ours.
bool takeLines(QByteArray& buffer, QList<QByteArray>& lines)
{
    // From "back\nfor" the list gains "back" and the buffer keeps "for" until the next read. Only
    // this rest is measured; a complete line is judged by its content in the caller.
    qsizetype end = buffer.indexOf('\n');
    while (end >= 0) {
        lines.append(buffer.left(end));
        buffer.remove(0, end + 1);
        end = buffer.indexOf('\n');
    }
    return buffer.size() <= maxLineLength;
}

// Anything but a bare "1" or "0", an empty word included, gives no value, so the caller can tell a
// bad line from a state that is false.
std::optional<bool> flag(QByteArrayView text)
{
    if (text == "1")
        return true;
    if (text == "0")
        return false;
    return std::nullopt;
}

} // namespace

TitleBarError::TitleBarError(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_stackTrace(currentStackTrace())
{
}

QString TitleBarError::currentStackTrace()
{
    std::ostringstream text;
    text << boost::stacktrace::stacktrace();
    return QString::fromStdString(text.str()).trimmed();
}

QString titleBarLinkName(qint64 windowId)
{
    // Window 42 gives "quendry-web-view-42". Outside Windows it becomes a full path, since
    // QLocalServer would put a bare name in the temporary folder.
    const QString name = u"quendry-web-view-"_s + QString::number(windowId);
#ifdef Q_OS_WIN
    return name;
#else
    // Qt makes the runtime folder the user's own (mode 0700) when it has to create it.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(name);
#endif
}

TitleBarLinkServer::TitleBarLinkServer(TitleBarPage& page, qint64 windowId, QObject* parent)
    : QObject(parent)
    , m_page(page)
    , m_name(titleBarLinkName(windowId))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &TitleBarLinkServer::onConnection);
    // The page is held by reference and read on each send, so it must outlive this server.
    connect(&m_page, &TitleBarPage::stateChanged, this, [this] {
        for (QLocalSocket* bar : std::as_const(m_bars))
            sendState(bar);
    });
}

TitleBarLinkServer::~TitleBarLinkServer()
{
    // The bars still joined learn that the window is gone; their sockets go before the lists
    // their handlers touch.
    for (QLocalSocket* bar : std::as_const(m_bars)) {
        // Deleting a connected socket can emit disconnected(), and that handler would take entries
        // out of m_bars while this loop walks it.
        bar->disconnect(this);
        delete bar;
    }
    m_bars.clear();
    m_server.close();
}

bool TitleBarLinkServer::listen()
{
    if (m_name.isEmpty()) {
        qWarning().noquote() << "Title bar link: the user has no runtime folder; no title bar can join the window.";
        return false;
    }
    // The id is the window's own: a socket left under it belongs to a window that is gone.
    QLocalServer::removeServer(m_name);
    if (!m_server.listen(m_name)) {
        qWarning().noquote() << "Title bar link cannot listen -" << m_server.errorString();
        return false;
    }
    return true;
}

void TitleBarLinkServer::onConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        if (!peerIsThisUser(*socket)) {
            qWarning().noquote() << "Title bar link: a peer of another user was refused.";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_bars.append(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            m_bars.removeOne(socket);
            // The socket is still emitting this signal, so its deletion waits for the event loop.
            socket->deleteLater();
        });
        sendState(socket);
    }
}

void TitleBarLinkServer::onReadyRead(QLocalSocket* socket)
{
    // The unfinished line is kept on the socket itself, so two bars cannot mix their bytes: "rel"
    // from one read and "oad\n" from the next make "reload".
    QByteArray buffer = socket->property("partialLine").toByteArray() + socket->readAll();
    QList<QByteArray> lines;
    bool ours = takeLines(buffer, lines);
    socket->setProperty("partialLine", buffer);
    for (const QByteArray& line : std::as_const(lines)) {
        // An overlong rest stops the loop before its first command, an unknown line only after the
        // ones ahead of it: with "back\nfoo\nstop\n" the page goes back, foo fails and stop is not
        // run.
        if (!ours)
            break;
        if (line == backCommand)
            m_page.back();
        else if (line == forwardCommand)
            m_page.forward();
        else if (line == reloadCommand)
            m_page.reload();
        else if (line == stopCommand)
            m_page.stop();
        else
            ours = false;
    }
    if (!ours) {
        qWarning().noquote() << "Title bar link: a peer sent what is not a title bar command; it was dropped.";
        // disconnected() follows and lets go of the socket.
        socket->disconnectFromServer();
    }
}

void TitleBarLinkServer::sendState(QLocalSocket* socket)
{
    const auto bit = [](bool value) { return value ? '1' : '0'; };
    // A page that can go back, cannot go forward and is loading gives "state 1 0 1\n". The sum
    // starts with a QByteArray, so the characters are appended, not added up as numbers.
    socket->write(stateWord.toByteArray() + bit(m_page.canGoBack()) + ' ' + bit(m_page.canGoForward()) + ' '
        + bit(m_page.isLoading()) + '\n');
}

RemoteTitleBarPage::RemoteTitleBarPage(qint64 windowId, QObject* parent)
    : TitleBarPage(parent)
{
    const QString name = titleBarLinkName(windowId);
    if (name.isEmpty())
        throw TitleBarError(u"the user has no runtime folder, so no window can be reached"_s);
    m_socket.connectToServer(name);
    if (!m_socket.waitForConnected(connectTimeoutMs)) {
        const QLocalSocket::LocalSocketError error = m_socket.error();
        // Nothing under the name, or a socket nobody listens on: either way there is no window. A
        // timeout goes on to the message below.
        if (error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError)
            throw TitleBarError(u"there is no web view window %1"_s.arg(windowId));
        throw TitleBarError(u"web view window %1 cannot be reached (%2)"_s.arg(windowId).arg(m_socket.errorString()));
    }
    if (!peerIsThisUser(m_socket)) {
        m_socket.abort();
        throw TitleBarError(u"web view window %1 runs as another user"_s.arg(windowId));
    }
    // Connected only after the checks, so a constructor that throws emits no windowClosed().
    connect(&m_socket, &QLocalSocket::readyRead, this, &RemoteTitleBarPage::onReadyRead);
    connect(&m_socket, &QLocalSocket::disconnected, this, &RemoteTitleBarPage::windowClosed);
}

void RemoteTitleBarPage::back()
{
    send(backCommand);
}

void RemoteTitleBarPage::forward()
{
    send(forwardCommand);
}

void RemoteTitleBarPage::reload()
{
    send(reloadCommand);
}

void RemoteTitleBarPage::stop()
{
    send(stopCommand);
}

// A press changes no flag here; the buttons follow when the window's next state line arrives. Once
// the link is down, presses are dropped silently.
void RemoteTitleBarPage::send(QByteArrayView command)
{
    if (m_socket.state() == QLocalSocket::ConnectedState)
        m_socket.write(command.toByteArray() + '\n');
}

void RemoteTitleBarPage::onReadyRead()
{
    m_partialLine += m_socket.readAll();
    QList<QByteArray> lines;
    bool ours = takeLines(m_partialLine, lines);
    bool changed = false;
    for (const QByteArray& line : std::as_const(lines)) {
        const QList<QByteArray> words
            = line.startsWith(stateWord) ? line.sliced(stateWord.size()).split(' ') : QList<QByteArray> {};
        // value() gives empty bytes past the end, so a short line, or one without the state word,
        // reaches the check below with flags that hold no value.
        const auto back = flag(words.value(0));
        const auto forward = flag(words.value(1));
        const auto loading = flag(words.value(2));
        if (words.size() != 3 || !back || !forward || !loading) {
            ours = false;
            break;
        }
        m_canGoBack = *back;
        m_canGoForward = *forward;
        m_loading = *loading;
        changed = true;
    }
    // Several states in one read give one signal, with the last of them in place. States read
    // ahead of a bad line still count.
    if (changed)
        emit stateChanged();
    if (!ours) {
        // Emitted before the disconnect, so listeners hear the reason ahead of windowClosed().
        emit failed(TitleBarError(u"the web view window sent a line the title bar does not know"_s));
        // disconnected() follows: windowClosed().
        m_socket.disconnectFromServer();
    }
}
