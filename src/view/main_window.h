#pragma once

#include "providers/ui.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class CartHelper;
class MessageBar;
class QStackedWidget;

// The terminal's window. It holds the pages as a stack of routes, the modal popups over them and the
// message bars over everything, and it is the Ui that operations talk to.
class MainWindow : public QWidget, public Ui
{
    Q_OBJECT
public:
    // Builds the page a route names.
    using ScreenFactory = std::function<QWidget*(const Route&)>;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void registerScreen(const QString& name, ScreenFactory factory);
    // What the checkout dialogs of the seam are opened with, made when the first of them opens; the root
    // sets it, since the dialogs need the order, table and printer providers.
    void setCartHelper(std::function<CartHelper*()> cartHelper) { m_cartHelper = std::move(cartHelper); }
    // The cart's dialogs, or nullptr when none are set up.
    CartHelper* cartHelper() const { return m_cartHelper ? m_cartHelper() : nullptr; }

    PopupHandle loadingPopup() override;
    void closePopup(PopupHandle handle) override;
    void push(const Route& route) override;
    void replace(const Route& route) override;
    void pop() override;
    bool isMobile() const override;
    void closeMsg(BarHandle bar) override;
    void closeProductDetails() override;
    PopupHandle selectTablePopup() override;
    PopupHandle createPaymentPopup() override;
    PopupHandle createPaymentPopupMobile() override;
    void closePaymentDialog() override;
    PopupHandle orderSuccessPopup() override;
    PopupHandle orderSuccessPopupMobile() override;
    PopupHandle paymentErrorPopup(
        const QString& message, std::function<void()> onRetry, std::function<void()> onClose) override;

    // Puts content up as a modal popup over the pages, centred on a dimmed cover. With closeOnOutsideTap
    // a press on the cover beside the content closes it. The window owns content from here on.
    PopupHandle openPopup(QWidget* content, bool closeOnOutsideTap = false, QRgb cover = defaultCover);
    // Black at 54 per cent: the dialogs' cover unless they ask for their own.
    static constexpr QRgb defaultCover = 0x8A000000;
    bool isPopupOpen(PopupHandle handle) const;
    QWidget* popupContent(PopupHandle handle) const;
    int popupCount() const { return int(m_popups.size()); }

    // The bars on screen and not yet leaving, oldest first.
    QList<MessageBar*> messageBars() const;
    QList<Route> routes() const { return m_routes; }
    QWidget* currentPage() const;

signals:
    void popupClosed(PopupHandle handle);
    void routesChanged();

protected:
    BarHandle doShowMsg(const QString& message, const QColor& bgColor, std::chrono::milliseconds time) override;
    void doShowTitledMsg(const QString& title, const QString& message) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Popup
    {
        PopupHandle handle;
        QPointer<QWidget> cover;
        QPointer<QWidget> content;
    };

    QWidget* makePage(const Route& route);
    BarHandle showBar(
        const QString& title, const QString& message, const QColor& color, std::chrono::milliseconds time);
    void layoutOverlays();
    void updateModality();

    QStackedWidget* m_pages;
    QList<Route> m_routes;
    QHash<QString, ScreenFactory> m_factories;
    QList<Popup> m_popups;
    QList<QPointer<MessageBar>> m_bars;
    QPointer<QWidget> m_focusBeforePopup;
    quint64 m_lastPopupId = 0;
    quint64 m_lastBarId = 0;
    std::function<CartHelper*()> m_cartHelper;
};
