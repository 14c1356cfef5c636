/*
 * Moves a window through Idle, Open, Closing and Closed, and emits its signals on the way. close()
 * and a failed launch both stop in Closing and finish from the event loop, while closeByHand()
 * finishes at once. Launches and close calls are counted even when the state makes them do
 * nothing.
 */
#include "support/fake_payment_window.h"

#include <QTimer>

void FakePaymentWindow::launch(const QUrl& url)
{
    ++m_launchCount;
    if (m_state != State::Idle)
        return;
    m_launchedUrl = url;
    if (m_failsToOpen) {
        m_state = State::Closing;
        closeLater(true);
        return;
    }
    m_state = State::Open;
}

void FakePaymentWindow::close()
{
    ++m_closeCalls;
    if (m_state != State::Open)
        return;
    m_state = State::Closing;
    closeLater();
}

void FakePaymentWindow::requestUrl(const QUrl& url)
{
    if (m_state == State::Open)
        emit urlRequested(url);
}

void FakePaymentWindow::closeByHand()
{
    if (m_state != State::Open && m_state != State::Closing)
        return;
    m_state = State::Closed;
    emit closed();
}

void FakePaymentWindow::closeLater(bool failedToOpen)
{
    QTimer::singleShot(0, this, [this, failedToOpen] {
        // closeByHand() may have finished the window while this call was queued; closed() must not
        // be emitted twice.
        if (m_state != State::Closing)
            return;
        m_state = State::Closed;
        // A slot on openFailed() may delete the window, so emitting closed() without this check
        // could touch a dead object.
        const QPointer<FakePaymentWindow> alive(this);
        if (failedToOpen)
            emit openFailed();
        if (alive)
            emit closed();
    });
}

PaymentWindowFactory FakePaymentWindows::factory()
{
    return [this] {
        auto window = std::make_unique<FakePaymentWindow>();
        window->setFailsToOpen(m_failToOpen);
        m_windows.append(window.get());
        return std::unique_ptr<PaymentWindow>(std::move(window));
    };
}
