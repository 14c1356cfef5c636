/*
 * Runs the payment page in a child process and turns the lines it prints into signals. The state
 * moves from Idle through Starting and Open to Closed, or straight from Starting to Closed when
 * the program cannot start. The address is held from launch() until onStarted() writes it to the
 * child's input. A "closed" line and the end of the process both lead to finish(), which reports
 * closed() once. A slot may delete this object during a signal, so code that goes on after one
 * checks a QPointer first.
 */
#include "platform/payment_window.h"

#include "platform/payment_window_protocol.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QPointer>

using namespace Qt::StringLiterals;

PaymentWindowProcess::PaymentWindowProcess(const QString& program, QObject* parent)
    : PaymentWindow(parent)
    , m_program(program)
{
    // The window's own diagnostics may quote the page address, which carries "pos_keys": they
    // are not the terminal's to log.
    m_process.setStandardErrorFile(QProcess::nullDevice());
    connect(&m_process, &QProcess::started, this, &PaymentWindowProcess::onStarted);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &PaymentWindowProcess::onOutput);
    connect(&m_process, &QProcess::finished, this, &PaymentWindowProcess::onEnded);
    // QProcess sends no finished() when the program fails to start, so this is the one error that
    // must lead to onEnded() itself.
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Every other error is followed by finished().
        if (error == QProcess::FailedToStart)
            onEnded();
    });
}

PaymentWindowProcess::~PaymentWindowProcess()
{
    // Waiting below can deliver finished(), which would otherwise run slots and emit signals from
    // an object being destroyed.
    disconnect(&m_process, nullptr, this, nullptr);
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Without its input the window closes and the process ends by itself; a stuck one is killed.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QString PaymentWindowProcess::programBesideTerminal()
{
#ifdef Q_OS_WIN
    const QString name = u"quendry-payment-window.exe"_s;
#else
    const QString name = u"quendry-payment-window"_s;
#endif
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

PaymentWindowFactory PaymentWindowProcess::factory(const QString& program)
{
    // The program path is captured by value, so the factory stays usable after the argument is
    // gone. Each window is made without a parent and belongs to the returned pointer.
    return [program] { return std::make_unique<PaymentWindowProcess>(program); };
}

void PaymentWindowProcess::launch(const QUrl& url)
{
    // The state never returns to Idle, so this refuses a launch after closing as well as a second
    // one while running.
    if (m_state != State::Idle) {
        qWarning().noquote() << "Payment window: a window is launched only once.";
        return;
    }
    m_state = State::Starting;
    m_url = url;
    // The payment page needs no title bar: the window is all page.
    m_process.start(m_program, paymentwindow::titleBarArguments({0, 0}));
}

void PaymentWindowProcess::close()
{
    if (m_closeAsked || m_state == State::Idle || m_state == State::Closed)
        return;
    m_closeAsked = true;
    // The state stays Open after the request. It changes when the window answers "closed" or its
    // process ends.
    if (m_state == State::Open)
        send(paymentwindow::closeLine());
    // While starting, onStarted() sends the close in place of the page.
}

void PaymentWindowProcess::onStarted()
{
    if (m_state != State::Starting)
        return;
    m_state = State::Open;
    send(m_closeAsked ? paymentwindow::closeLine() : paymentwindow::loadLine(m_url));
    m_url.clear();
}

void PaymentWindowProcess::onOutput()
{
    const QByteArray output = m_process.readAllStandardOutput();
    if (m_state == State::Closed)
        return;
    // Output arrives in arbitrary pieces. After "ope" nothing is handled; when "ned\nurl h"
    // follows, "opened" is parsed and "url h" waits for its line break.
    m_partialLine += output;
    const QPointer<PaymentWindowProcess> alive(this);
    qsizetype lineEnd = m_partialLine.indexOf('\n');
    // The state is checked again for each line because finish() or a slot may have closed the
    // window, and no address may be reported after closed().
    while (lineEnd >= 0 && m_state != State::Closed) {
        const QByteArray text = m_partialLine.left(lineEnd);
        m_partialLine.remove(0, lineEnd + 1);
        const paymentwindow::Line line = paymentwindow::parseLine(text);
        // Unknown lines are not ours; they are dropped unread, as they may quote the address.
        if (line.kind == paymentwindow::LineKind::Url)
            emit urlRequested(line.url);
        else if (line.kind == paymentwindow::LineKind::Opened)
            m_windowShown = true;
        else if (line.kind == paymentwindow::LineKind::Closed)
            finish();
        // Must come before m_partialLine is touched again, as that member is gone if a slot
        // deleted the window.
        if (!alive)
            return;
        lineEnd = m_partialLine.indexOf('\n');
    }
}

void PaymentWindowProcess::onEnded()
{
    const QPointer<PaymentWindowProcess> alive(this);
    // The last lines may still be unread when the process ends. A "closed" among them makes this
    // an ordinary close, with no warning and no openFailed().
    onOutput();
    if (!alive || m_state == State::Closed)
        return;
    bool failedToOpen = false;
    if (m_process.error() == QProcess::FailedToStart) {
        qWarning().noquote() << "Payment window could not be started -" << m_process.errorString();
        failedToOpen = true;
    } else {
        const QString end = m_process.exitStatus() == QProcess::CrashExit
            ? u"it crashed"_s
            : u"exit code "_s + QString::number(m_process.exitCode());
        if (m_windowShown)
            qWarning().noquote() << "Payment window ended before it closed -" << end;
        else
            qWarning().noquote() << "Payment window could not be opened -" << end;
        // An end before the window showed counts as a failure to open unless close() was asked
        // for. A program that never started counts either way.
        failedToOpen = !m_windowShown && !m_closeAsked;
    }
    if (failedToOpen) {
        emit openFailed();
        if (!alive)
            return;
    }
    finish();
}

void PaymentWindowProcess::send(const QByteArray& line)
{
    m_process.write(line);
}

void PaymentWindowProcess::finish()
{
    if (m_state == State::Closed)
        return;
    // Set before closed() is emitted, so a slot that calls close() or launch() finds the window
    // already finished. The signal comes last because its slot may delete this object.
    m_state = State::Closed;
    m_url.clear();
    m_partialLine.clear();
    // The window process ends once its input is closed.
    if (m_process.state() != QProcess::NotRunning)
        m_process.closeWriteChannel();
    emit closed();
}
