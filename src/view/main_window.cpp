/*
 * Runs the window's three layers: a stack of pages, popups on covers above it, and message bars on
 * top. push, replace and pop keep m_routes and m_pages in step, so a route and its page share one
 * index, and then emit routesChanged. openPopup and closePopup work on m_popups by handle, and
 * updateModality decides from that list which layer takes input. Covers and bars lie outside any
 * layout, so layoutOverlays has to place them whenever a popup opens, a bar changes or the window
 * is resized.
 */
#include "view/main_window.h"

#include "view/checkout/cart_helper.h"
#include "view/loading.h"
#include "view/message_bar.h"
#include "view/responsive.h"
#include "view/text_label.h"

#include <QApplication>
#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The gap at the window's sides, above the first bar and between bars.
constexpr int barMargin = 8;
// Which handle a bar was shown under.
constexpr char barIdProperty[] = "quendryBarId";

// Covers the whole window under a popup: dims the pages and takes every press, so nothing under it
// can be reached.
class PopupCover : public QWidget
{
public:
    // Adding the content to the layout makes it a child of the cover, so deleting the cover
    // deletes the content too.
    PopupCover(QWidget* content, std::function<void()> onOutsideTap, QRgb color, QWidget* parent)
        : QWidget(parent)
        , m_content(content)
        , m_onOutsideTap(std::move(onOutsideTap))
        , m_color(QColor::fromRgba(color))
    {
        setObjectName(u"popupCover"_s);
        setFocusPolicy(Qt::StrongFocus);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(content, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_color);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        // Presses that the content ignores travel up to the cover as well, so the position decides
        // whether the press was really outside. Both values are in the cover's coordinates.
        if (m_onOutsideTap && !m_content->geometry().contains(event->position().toPoint()))
            m_onOutsideTap();
    }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }
    // Escape does not close a popup: only its handle does.
    void keyPressEvent(QKeyEvent* event) override { event->accept(); }

private:
    QWidget* m_content;
    std::function<void()> m_onOutsideTap;
    QColor m_color;
};

// Stands for a screen that no factory builds.
QWidget* namedPage(const Route& route)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* name = new TextLabel(route.name, page);
    name->setAlignment(Qt::AlignHCenter);
    layout->addWidget(name, 0, Qt::AlignCenter);
    return page;
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent)
    , m_pages(new QStackedWidget(this))
{
    setWindowTitle(u"Quendry POS"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
}

MainWindow::~MainWindow() = default;

// A later factory for the same name replaces the earlier one; pages already built stay as they
// are.
void MainWindow::registerScreen(const QString& name, ScreenFactory factory)
{
    m_factories.insert(name, std::move(factory));
}

// A factory's result is used unchecked, so it must return a widget. An unknown name gives a page
// showing that name, so navigation still works.
QWidget* MainWindow::makePage(const Route& route)
{
    const auto factory = m_factories.constFind(route.name);
    if (factory == m_factories.cend()) {
        qDebug().noquote() << "no screen is registered for" << routeText(route);
        return namedPage(route);
    }
    return (*factory)(route);
}

void MainWindow::push(const Route& route)
{
    qDebug().noquote() << "push" << routeText(route);
    // The page is built before the route is recorded, so a factory that looks at the window still
    // finds the previous page on top.
    QWidget* page = makePage(route);
    m_routes.append(route);
    m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    emit routesChanged();
}

void MainWindow::replace(const Route& route)
{
    qDebug().noquote() << "replace with" << routeText(route);
    if (m_routes.isEmpty()) {
        push(route);
        return;
    }
    QWidget* old = currentPage();
    QWidget* page = makePage(route);
    m_routes.last() = route;
    // The new page becomes current before the old one is taken out, so no page beneath flashes up.
    // With pages A and B, replacing by C goes through A, B, C to A, C.
    m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    m_pages->removeWidget(old);
    // The old page may be the one whose handler is running now.
    old->deleteLater();
    emit routesChanged();
}

void MainWindow::pop()
{
    // The first page is never popped, so the stack does not become empty here.
    if (m_routes.size() < 2) {
        qDebug() << "pop: no page under the first one; nothing popped";
        return;
    }
    qDebug().noquote() << "pop" << routeText(m_routes.last());
    QWidget* old = currentPage();
    m_routes.removeLast();
    // removeWidget only takes the page out of the stack and does not delete it. The page now last
    // is then selected explicitly: with three pages before, that is index 1.
    m_pages->removeWidget(old);
    m_pages->setCurrentIndex(m_pages->count() - 1);
    old->deleteLater();
    emit routesChanged();
}

// Null until the first page has been pushed.
QWidget* MainWindow::currentPage() const
{
    return m_pages->currentWidget();
}

bool MainWindow::isMobile() const
{
    return Responsive::isMobile(this);
}

// The loop runs over a copy of the list because closePopup erases from the original. An open
// dialog is closed before a phone page is considered, and one call closes at most one of them.
void MainWindow::closeProductDetails()
{
    // The dialog by its handle, the phone page only when it is the top page: never a bar or another
    // dialog in their place.
    for (const Popup& popup : QList<Popup>(m_popups)) {
        if (popup.content && popup.content->objectName() == u"productDetails") {
            closePopup(popup.handle);
            return;
        }
    }
    if (!m_routes.isEmpty() && m_routes.last().name == u"ProductDetailsMobile") {
        pop();
        return;
    }
    qDebug() << "closeProductDetails: no product details are open";
}

// Like the other cart dialog methods below, this forwards to the CartHelper and returns a default
// handle when there is none, so callers must not assume that a popup opened.
PopupHandle MainWindow::selectTablePopup()
{
    if (CartHelper* helper = cartHelper())
        return helper->selectTablePopup();
    qDebug() << "selectTablePopup: no cart dialogs are set up";
    return {};
}

PopupHandle MainWindow::createPaymentPopup()
{
    if (CartHelper* helper = cartHelper())
        return helper->createPaymentPopup();
    qDebug() << "createPaymentPopup: no cart dialogs are set up";
    return {};
}

PopupHandle MainWindow::createPaymentPopupMobile()
{
    if (CartHelper* helper = cartHelper())
        return helper->createPaymentPopupMobile();
    qDebug() << "createPaymentPopupMobile: no cart dialogs are set up";
    return {};
}

void MainWindow::closePaymentDialog()
{
    // The payment dialog by its handle, the latest one when several are open; never a bar or another dialog.
    for (auto popup = m_popups.crbegin(); popup != m_popups.crend(); ++popup) {
        if (popup->content
            && (popup->content->objectName() == u"createPaymentPopup"
                || popup->content->objectName() == u"createPaymentPopupMobile")) {
            closePopup(popup->handle);
            return;
        }
    }
    qDebug() << "closePaymentDialog: no payment dialog is open";
}

PopupHandle MainWindow::orderSuccessPopup()
{
    if (CartHelper* helper = cartHelper())
        return helper->orderSuccessPopup();
    qDebug() << "orderSuccessPopup: no cart dialogs are set up";
    return {};
}

PopupHandle MainWindow::orderSuccessPopupMobile()
{
    if (CartHelper* helper = cartHelper())
        return helper->orderSuccessPopupMobile();
    qDebug() << "orderSuccessPopupMobile: no cart dialogs are set up";
    return {};
}

// Without a CartHelper the message is not shown, and neither onRetry nor onClose is ever run.
PopupHandle MainWindow::paymentErrorPopup(
    const QString& message, std::function<void()> onRetry, std::function<void()> onClose)
{
    if (CartHelper* helper = cartHelper())
        return helper->paymentErrorPopup(message, std::move(onRetry), std::move(onClose));
    qDebug() << "paymentErrorPopup: no cart dialogs are set up";
    return {};
}

PopupHandle MainWindow::loadingPopup()
{
    return openPopup(loading());
}

// The content passes to the new cover. Several popups may be open at once; the newest lies on top
// and is the one that takes input.
PopupHandle MainWindow::openPopup(QWidget* content, bool closeOnOutsideTap, QRgb cover)
{
    const PopupHandle handle(++m_lastPopupId);
    std::function<void()> onOutsideTap;
    if (closeOnOutsideTap)
        onOutsideTap = [this, handle] { closePopup(handle); };
    // Saved for the first popup only, since later ones would record a widget inside a popup. It
    // must happen before updateModality, because disabling the pages takes the focus away from
    // them.
    if (m_popups.isEmpty())
        m_focusBeforePopup = QApplication::focusWidget();
    auto* coverWidget = new PopupCover(content, std::move(onOutsideTap), cover, this);
    m_popups.append({handle, coverWidget, content});
    // Placed before it is shown, so the cover appears at full size and any message bars stay above
    // it.
    layoutOverlays();
    coverWidget->show();
    updateModality();
    coverWidget->setFocus();
    qDebug() << "popup" << handle.id() << "open";
    return handle;
}

// Popups may be closed in any order, and closing one twice only logs a line. The entry leaves the
// list first, so listeners to popupClosed already see the popup as closed.
void MainWindow::closePopup(PopupHandle handle)
{
    const auto it = std::find_if(
        m_popups.begin(), m_popups.end(), [handle](const Popup& popup) { return popup.handle == handle; });
    if (it == m_popups.end()) {
        qDebug() << "popup" << handle.id() << "is not open; nothing closed";
        return;
    }
    QPointer<QWidget> cover = it->cover;
    m_popups.erase(it);
    if (cover) {
        // Hidden at once but deleted later, because this call may come from the cover's own mouse
        // handler.
        cover->hide();
        cover->deleteLater();
    }
    // The pages must be enabled again before the focus is handed back, as a disabled widget cannot
    // take it.
    updateModality();
    if (m_popups.isEmpty() && m_focusBeforePopup)
        m_focusBeforePopup->setFocus();
    qDebug() << "popup" << handle.id() << "closed";
    emit popupClosed(handle);
}

bool MainWindow::isPopupOpen(PopupHandle handle) const
{
    return std::any_of(
        m_popups.cbegin(), m_popups.cend(), [handle](const Popup& popup) { return popup.handle == handle; });
}

QWidget* MainWindow::popupContent(PopupHandle handle) const
{
    for (const Popup& popup : m_popups) {
        if (popup.handle == handle)
            return popup.content;
    }
    return nullptr;
}

void MainWindow::updateModality()
{
    // Only the top popup takes input; the pages take it again once the last popup is gone.
    m_pages->setEnabled(m_popups.isEmpty());
    // With three popups only the one at index 2 stays enabled. Disabling a cover also disables the
    // content inside it.
    for (qsizetype i = 0; i < m_popups.size(); ++i) {
        if (m_popups[i].cover)
            m_popups[i].cover->setEnabled(i == m_popups.size() - 1);
    }
}

// Bars on their way out are left out here, though m_bars still holds them so that layoutOverlays
// can place them.
QList<MessageBar*> MainWindow::messageBars() const
{
    QList<MessageBar*> bars;
    for (const auto& bar : m_bars) {
        if (bar && !bar->isClosing())
            bars.append(bar);
    }
    return bars;
}

BarHandle MainWindow::doShowMsg(const QString& message, const QColor& bgColor, std::chrono::milliseconds time)
{
    return showBar({}, message, bgColor, time);
}

// This only asks the bar to leave; its entry is removed by the closed handler set up in showBar. A
// null or unknown handle does nothing.
void MainWindow::closeMsg(BarHandle handle)
{
    for (const auto& bar : std::as_const(m_bars)) {
        if (bar && !handle.isNull() && bar->property(barIdProperty).toULongLong() == handle.id()) {
            bar->dismiss();
            return;
        }
    }
}

// No handle is returned, so the caller cannot close this bar early.
void MainWindow::doShowTitledMsg(const QString& title, const QString& message)
{
    showBar(title, message, QColor::fromRgba(messageBarRed), messageBarTime);
}

BarHandle MainWindow::showBar(
    const QString& title, const QString& message, const QColor& color, std::chrono::milliseconds time)
{
    qDebug().noquote() << "message bar:" << (title.isEmpty() ? message : title + u": "_s + message);
    auto* bar = new MessageBar(title, message, color, time, this);
    const BarHandle handle(++m_lastBarId);
    bar->setProperty(barIdProperty, handle.id());
    m_bars.append(bar);
    // Both signals are connected before start(), so no step of the slide is missed.
    connect(bar, &MessageBar::slideChanged, this, &MainWindow::layoutOverlays);
    connect(bar, &MessageBar::closed, this, [this, bar] {
        // Entries whose bar is already gone are cleared in the same pass.
        m_bars.removeIf([bar](const QPointer<MessageBar>& held) { return !held || held == bar; });
        layoutOverlays();
    });
    layoutOverlays();
    bar->show();
    bar->raise();
    bar->start();
    return handle;
}

void MainWindow::layoutOverlays()
{
    // Covers are raised in list order and the bars after them, which leaves the newest popup above
    // older ones and the bars above all covers.
    for (const Popup& popup : std::as_const(m_popups)) {
        if (popup.cover) {
            popup.cover->setGeometry(rect());
            popup.cover->raise();
        }
    }
    // Bars stand over the popups, stacked from the top, each sliding in and out of its own place. A bar
    // keeps its whole place while it comes in, and gives it up as it leaves, so that the bars below
    // move up; none is ever drawn over the one above it, also while both are sliding.
    const int width = std::max(0, this->width() - 2 * barMargin);
    int top = barMargin;
    // The lowest possible value means that nothing limits the first bar.
    int below = std::numeric_limits<int>::min();
    for (const auto& bar : std::as_const(m_bars)) {
        if (!bar)
            continue;
        // A widget whose height does not depend on its width reports -1, and the size hint is used
        // then.
        const int height = bar->heightForWidth(width) > 0 ? bar->heightForWidth(width) : bar->sizeHint().height();
        // At slide 0 a bar of height 40 with top 8 is moved up by 48 to y = -40, just out of
        // sight; at 0.5 it stands at -16.
        const int hidden = int(std::lround((1.0 - bar->slide()) * (top + height)));
        // A second such bar has top 56 and at slide 0 would also start at -40, but under a settled
        // first bar below is 56, so it appears there directly.
        const int y = std::max(top - hidden, below);
        bar->setGeometry(barMargin, y, width, height);
        bar->raise();
        below = y + height + barMargin;
        // A closing bar gives up its place in step with its slide: at 0.5, a height of 40 adds 24
        // and not 48, so the next bar moves up to 32.
        top += bar->isClosing() ? int(std::lround(bar->slide() * (height + barMargin))) : height + barMargin;
    }
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutOverlays();
}
