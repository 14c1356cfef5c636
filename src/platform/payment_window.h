#pragma once

// The desktop window that shows the hosted card payment page. The terminal never links the web
// engine: the window is a small process of its own (quendry-payment-window), driven through this
// seam, so tests of the payment can use a fake window.

#include <QObject>
#include <QProcess>
#include <QUrl>

#include <functional>
#include <memory>

class PaymentWindow : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Opens the window and loads url in it. A window is launched once; a closed window is never
    // reused. A window that cannot be opened is logged and reports openFailed(), then closed().
    virtual void launch(const QUrl& url) = 0;
    // Closes the window; closed() follows once it has.
    virtual void close() = 0;

signals:
    // Every address the window's page is asked to load, in order: the first page, each redirect
    // and each move of the page. None follows closed().
    void urlRequested(const QUrl& url);
    // The window could not be opened: its program did not start, or ended before the window showed,
    // without a close() asked for. closed() follows at once.
    void openFailed();
    // The window has closed, by close() or by hand, or could not be opened. Reported once.
    void closed();
};

// Makes a new window for each launch.
using PaymentWindowFactory = std::function<std::unique_ptr<PaymentWindow>()>;

// The real window: starts the window executable for the launch and reads its lines. The window
// keeps nothing on disk (its web profile is off the record), so it takes no data folder.
class PaymentWindowProcess : public PaymentWindow
{
    Q_OBJECT

public:
    // program: the window executable.
    explicit PaymentWindowProcess(const QString& program, QObject* parent = nullptr);
    // Waits a little for a window still open to close; a process that hangs is killed.
    ~PaymentWindowProcess() override;

    // The window executable beside the running terminal's own.
    static QString programBesideTerminal();
    // Windows of the given executable.
    static PaymentWindowFactory factory(const QString& program = programBesideTerminal());

    void launch(const QUrl& url) override;
    void close() override;

private:
    enum class State { Idle, Starting, Open, Closed };

    void onStarted();
    void onOutput();
    void onEnded();
    void send(const QByteArray& line);
    void finish();

    QProcess m_process;
    QString m_program;
    State m_state = State::Idle;
    QUrl m_url;
    bool m_closeAsked = false;
    bool m_windowShown = false;
    QByteArray m_partialLine;
};
