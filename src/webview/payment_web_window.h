#pragma once

// The payment window: a top-level 640 x 350 window titled "WindCave payments" that shows the
// hosted payment page. It runs no script of its own in the page. Made with a title-bar height
// above 0, it shows its title bar above the page; with 0 it is all page.

#include "platform/payment_window_protocol.h"

#include <QWidget>

class PaymentPage;
class QWebEngineProfile;
class QWebEngineView;
class TitleBarPage;
class WebViewTitleBar;

class PaymentWebWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int windowWidth = 640;
    static constexpr int windowHeight = 350;
    static QString windowTitleText();
    // Added to the engine's own user agent, so the merchant's server knows the terminal.
    static QString userAgentName();

    explicit PaymentWebWindow(const paymentwindow::TitleBar& titleBar = {}, QWidget* parent = nullptr);
    ~PaymentWebWindow() override;

    // Ignored once the window has closed.
    void load(const QUrl& url);

    QWebEngineProfile* profile() const { return m_profile; }
    PaymentPage* page() const { return m_page; }
    // The page as a title bar drives it, and the window's own title bar; both null without a bar.
    TitleBarPage* titleBarPage() const { return m_titleBarPage; }
    WebViewTitleBar* titleBar() const { return m_titleBar; }

signals:
    void urlRequested(const QUrl& url);
    // Once, when the window closes by close() or by hand.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWebEngineProfile* m_profile;
    PaymentPage* m_page;
    QWebEngineView* m_view;
    TitleBarPage* m_titleBarPage = nullptr;
    WebViewTitleBar* m_titleBar = nullptr;
    bool m_closed = false;
};
