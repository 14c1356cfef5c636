#pragma once

// The payment window: a top-level 640 x 350 window titled "WindCave payments" that shows the
// hosted payment page. It runs no script of its own in the page.

#include <QWidget>

class PaymentPage;
class QWebEngineProfile;
class QWebEngineView;

class PaymentWebWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int windowWidth = 640;
    static constexpr int windowHeight = 350;
    static QString windowTitleText();
    // Added to the engine's own user agent, so the merchant's server knows the terminal.
    static QString userAgentName();

    explicit PaymentWebWindow(QWidget* parent = nullptr);
    ~PaymentWebWindow() override;

    // Ignored once the window has closed.
    void load(const QUrl& url);

    QWebEngineProfile* profile() const { return m_profile; }
    PaymentPage* page() const { return m_page; }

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
    bool m_closed = false;
};
