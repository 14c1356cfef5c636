#pragma once

// A payment window for headless tests: no process and no page. The test plays the page with
// requestUrl() and the user with closeByHand(); close() closes the window as the real one does,
// with closed() a moment later. Like the real window it is launched once and reports nothing
// after closed().

#include "platform/payment_window.h"

#include <QList>
#include <QPointer>

class FakePaymentWindow : public PaymentWindow
{
    Q_OBJECT

public:
    using PaymentWindow::PaymentWindow;

    void launch(const QUrl& url) override;
    void close() override;

    // The test's side.
    // The next launch fails as a window that cannot be opened does: openFailed() and closed() a moment later.
    void setFailsToOpen(bool fails) { m_failsToOpen = fails; }
    // The page asks for url; ignored unless the window is open.
    void requestUrl(const QUrl& url);
    void closeByHand();

    bool isOpen() const { return m_state == State::Open; }
    bool isClosed() const { return m_state == State::Closed; }
    int launchCount() const { return m_launchCount; }
    QUrl launchedUrl() const { return m_launchedUrl; }
    int closeCalls() const { return m_closeCalls; }

private:
    enum class State { Idle, Open, Closing, Closed };

    void closeLater(bool failedToOpen = false);

    State m_state = State::Idle;
    bool m_failsToOpen = false;
    int m_launchCount = 0;
    int m_closeCalls = 0;
    QUrl m_launchedUrl;
};

// Makes fake windows and keeps track of them, so a test can find the window of each launch.
class FakePaymentWindows
{
public:
    PaymentWindowFactory factory();
    // The windows made so far, oldest first; a window its owner deleted is null.
    const QList<QPointer<FakePaymentWindow>>& windows() const { return m_windows; }
    FakePaymentWindow* last() const { return m_windows.isEmpty() ? nullptr : m_windows.last().data(); }
    // Each window made from now on fails to open.
    void setFailToOpen(bool fails) { m_failToOpen = fails; }

private:
    QList<QPointer<FakePaymentWindow>> m_windows;
    bool m_failToOpen = false;
};
