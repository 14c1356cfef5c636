/*
 * Assembles the cart's popups from shared pieces: an icon over a text in a column, buttons below,
 * all handed to CartAlertDialog. The buttons are made before the dialog exists, so their handlers
 * share a heap-held PopupHandle that is filled in once the dialog opens. Handlers can run long
 * after the call that made them, so they hold the window and providers in QPointers and check
 * these before use. Printing runs as a coroutine over the saved printers and outlives the click
 * that started it.
 */
#include "view/checkout/cart_helper.h"

#include "data/local_database.h"
#include "providers/audio_feedback.h"
#include "providers/order_provider.h"
#include "providers/printer_provider.h"
#include "providers/started_task.h"
#include "providers/table_provider.h"
#include "providers/ui_ref.h"
#include "view/checkout/cart_alert_dialog.h"
#include "view/checkout/payment_dialog.h"
#include "view/common_helper.h"
#include "view/main_window.h"
#include "view/responsive.h"
#include "view/text_label.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Colours are written as alpha, red, green, blue: the grey button is at about 20 per cent opacity
// and its black text at about 50.
constexpr QRgb errorRed = 0xFFF44336;
constexpr QRgb greyButton = 0x339E9E9E;
constexpr QRgb greyButtonText = 0x80000000;

// A round icon drawn here, so no icon theme is needed: the red error mark or the green check.
class RoundIcon : public QWidget
{
public:
    enum class Kind { error, check };
    RoundIcon(Kind kind, QRgb color, int side)
        : m_kind(kind)
        , m_color(QColor::fromRgba(color))
    {
        // Square by construction, so painting can take its measure from the width alone.
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = width();
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        // All measures are fractions of the side, so the mark scales with the icon. The circle
        // leaves 4 per cent free at each edge, which keeps its smoothed rim inside the widget.
        painter.drawEllipse(QRectF(side * 0.04, side * 0.04, side * 0.92, side * 0.92));
        QPen pen(Qt::white, side * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        if (m_kind == Kind::error) {
            // A stroke with a dot under it. At a side of 75 the stroke runs from 19.5 to 43.5 and
            // the dot sits at 54.75; the round cap makes the single point a disc as wide as the
            // 6.75 pen.
            painter.drawLine(QPointF(side / 2, side * 0.26), QPointF(side / 2, side * 0.58));
            painter.drawPoint(QPointF(side / 2, side * 0.73));
        } else {
            const QPointF points[]
                = {{side * 0.28, side * 0.52}, {side * 0.44, side * 0.67}, {side * 0.73, side * 0.36}};
            painter.drawPolyline(points, 3);
        }
    }

private:
    Kind m_kind;
    QColor m_color;
};

// The dialog's content widget together with its layout, so that callers can append their buttons
// below the text.
struct DialogParts
{
    QWidget* content;
    QVBoxLayout* column;
};

DialogParts column(QWidget* icon, QWidget* text)
{
    // Has no parent yet; it gets one when CartAlertDialog puts it into its own layout, so a column
    // that is built must also be opened.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(10, 0, 10, 10);
    layout->setSpacing(20);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(text);
    return {content, layout};
}

TextLabel* dialogText(const QString& text, int size, int weight)
{
    TextLabel* label = textOf(text, size, weight, QColor(Qt::black));
    label->setAlignment(Qt::AlignHCenter);
    label->setObjectName(u"dialogText"_s);
    return label;
}

QPushButton* greyButtonOf(const QString& text, std::function<void()> onTap)
{
    ButtonPrimaryOptions options;
    options.bgColor = greyButton;
    options.fontColor = greyButtonText;
    return CommonHelper().buttonPrimary(text, std::move(onTap), options);
}

QPushButton* greenButtonOf(const QString& text, std::function<void()> onTap)
{
    ButtonPrimaryOptions options;
    options.bgColor = cc.successColor;
    return CommonHelper().buttonPrimary(text, std::move(onTap), options);
}

// "Close" or "No" (grey): the button sound, then the dialog named by handle closes.
QPushButton* closingButton(
    const QString& text, const QString& name, MainWindow& context, const std::shared_ptr<PopupHandle>& handle)
{
    // Only weak and shared references go into the handler. The handle is still empty at this point
    // and is read at the click, so the caller must store the opened dialog's handle in the same
    // shared object.
    QPointer<MainWindow> window(&context);
    QPushButton* button = greyButtonOf(text, [window, handle] {
        AudioFeedback::playButtonSound();
        if (window)
            window->closePopup(*handle);
    });
    button->setObjectName(name);
    return button;
}

// A grey and a green button side by side, of equal widths, below the dialog's text.
void addButtonPair(QVBoxLayout* column, QPushButton* grey, QPushButton* green)
{
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(15);
    // Equal stretch factors share out the row's width evenly.
    buttons->addWidget(grey, 1);
    buttons->addWidget(green, 1);
    column->addLayout(buttons);
}

// The receipt of the placed order on each saved printer, then the sale's reset.
QCoro::Task<void> printPlacedOrder(
    QPointer<MainWindow> context, QPointer<OrderProvider> orders, QPointer<PrinterProvider> printers)
{
    // Reads the provider each time it is called, once per printer, and gives an empty order if the
    // provider has gone.
    const std::function<OrderDataModel()> placed
        = [orders] { return orders ? orders->placedOrderData : OrderDataModel {}; };
    QCoro::Task<void> printing = CartHelper::printOnSavedPrinters(context, printers, placed);
    co_await std::move(printing);
    // Runs after the last printer, because the receipts are read from the provider while printing.
    // A printer's logged failure does not prevent the clearing, but the provider may have been
    // destroyed during the wait, hence the check.
    if (orders) {
        orders->clearVariablesForNewItem();
        orders->clearVariablesAfterOrderPlacement();
    }
}

} // namespace

// Parameters are taken by value because the coroutine suspends at each print, when references to
// the caller's variables could already be dangling. With no saved printer the notice is shown and
// the loop has nothing to do.
QCoro::Task<void> CartHelper::printOnSavedPrinters(
    QPointer<MainWindow> context, QPointer<PrinterProvider> printers, std::function<OrderDataModel()> orderToPrint)
{
    const UserDetailsModel user = LocalDatabase::getUserDetailsWithoutAsync();
    const QList<PrinterDataModel> saved = LocalDatabase::getPrintersListForASpecificUser(user.pos_user_id);
    if (saved.isEmpty() && context)
        CartHelper::customTextPopup(*context, u"No saved printers found. Please add a printer."_s);
    for (const PrinterDataModel& printer : saved) {
        // Checked again for each printer, since the window or the provider can disappear while the
        // previous receipt is printing; the remaining printers are then skipped.
        if (!context || !printers)
            co_return;
        // Set before the print call, so the provider's selection matches the printer of this turn;
        // after the loop it stays on the last one tried.
        printers->selectedPrinter = printer;
        // A fresh copy for each turn, as the call below consumes it by move.
        OrderDataModel order = orderToPrint();
        try {
            QCoro::Task<std::optional<QString>> printing = printers->printOrderDetails(std::move(order), *context);
            // Two kinds of failure end up in the log: an error text returned here, and an
            // exception caught below. Neither leaves the loop.
            const std::optional<QString> error = co_await std::move(printing);
            if (error)
                qWarning().noquote() << "the receipt could not be printed on" << printer.deviceName.value_or(QString())
                                     << ":" << *error;
        } catch (const std::exception& error) {
            qWarning().noquote() << "the receipt could not be printed on" << printer.deviceName.value_or(QString())
                                 << ":" << QString::fromStdString(error.what());
        }
    }
}

// The window is held by plain reference and must outlive the helper. The providers are held
// weakly, so methods have to allow for their being gone.
CartHelper::CartHelper(MainWindow& context, OrderProvider& orders, TableProvider& tables, PrinterProvider& printers)
    : m_context(context)
    , m_orders(&orders)
    , m_tables(&tables)
    , m_printers(&printers)
{
}

PopupHandle CartHelper::createPaymentPopup()
{
    // Without either provider no dialog opens and the caller gets an empty handle.
    if (!m_orders || !m_tables)
        return {};
    return PaymentDialog::open(m_context, *m_orders, *m_tables, false);
}

PopupHandle CartHelper::createPaymentPopupMobile()
{
    if (!m_orders || !m_tables)
        return {};
    return PaymentDialog::open(m_context, *m_orders, *m_tables, true);
}

PopupHandle CartHelper::customTextPopup(MainWindow& context, const QString& message)
{
    const bool mobile = context.isMobile();
    auto parts = column(
        new RoundIcon(RoundIcon::Kind::error, errorRed, mobile ? 75 : 85), dialogText(message, 20, mobile ? 500 : 600));
    // Shared with the button's handler: it starts empty, and storing the opened dialog's handle in
    // it is what makes "Close" work.
    auto handle = std::make_shared<PopupHandle>();
    QPushButton* close = closingButton(u"Close"_s, u"dialogClose"_s, context, handle);
    parts.column->addWidget(close);
    *handle = CartAlertDialog::open(context, u"customTextPopup"_s, parts.content);
    return *handle;
}

PopupHandle CartHelper::orderSuccessPopup()
{
    return orderSuccess(false);
}

PopupHandle CartHelper::orderSuccessPopupMobile()
{
    return orderSuccess(true);
}

// The form chosen by the caller and the window's own phone state are separate inputs. The form
// sets text size and spacing, while the lighter weight needs both: the mobile form in a window
// that is not a phone's gets size 20 at weight 600.
PopupHandle CartHelper::orderSuccess(bool mobileForm)
{
    const bool phone = m_context.isMobile();
    const int size = mobileForm ? 20 : 30;
    const int weight = mobileForm && phone ? 500 : 600;
    auto parts = column(new RoundIcon(RoundIcon::Kind::check, cc.successColor, 85),
        dialogText(u"Order placed successfully!"_s, size, weight));
    if (mobileForm) {
        // Replaces the wider spacing and margins that column() has just set.
        parts.column->setSpacing(14);
        parts.column->setContentsMargins(4, 0, 4, 4);
    }
    auto handle = std::make_shared<PopupHandle>();
    QPushButton* close = closingButton(u"Close"_s, u"dialogClose"_s, m_context, handle);
    // Local weak copies, so the Print handler depends on neither this helper nor its members,
    // which may be gone by the time of the click.
    const QPointer<MainWindow> context(&m_context);
    const QPointer<OrderProvider> orders = m_orders;
    const QPointer<PrinterProvider> printers = m_printers;
    // The dialog stays open: a second Print prints the same order again.
    QPushButton* print = greenButtonOf(u"Print"_s, [context, orders, printers] {
        AudioFeedback::playButtonSound();
        // Printing is started and not awaited, so the click returns while receipts are still being
        // sent; an exception that escapes the task goes to the log.
        startAndLogFailure(printPlacedOrder(context, orders, printers), u"printOrderDetails"_s);
    });
    print->setObjectName(u"dialogPrint"_s);
    addButtonPair(parts.column, close, print);
    *handle = CartAlertDialog::open(
        m_context, mobileForm ? u"orderSuccessPopupMobile"_s : u"orderSuccessPopup"_s, parts.content);
    return *handle;
}

// Offers a retry and a close icon, with the two callbacks kept apart: a retry never runs onClose,
// and the icon never runs onRetry. Either may be empty.
PopupHandle CartHelper::paymentErrorPopup(
    const QString& message, std::function<void()> onRetry, std::function<void()> onClose)
{
    const bool mobile = m_context.isMobile();
    auto parts
        = column(new RoundIcon(RoundIcon::Kind::error, errorRed, mobile ? 75 : 85), dialogText(message, 20, 400));
    auto handle = std::make_shared<PopupHandle>();
    const QPointer<MainWindow> context(&m_context);
    QPushButton* retry = greyButtonOf(u"Retry Payment"_s, [context, handle, onRetry = std::move(onRetry)] {
        AudioFeedback::playButtonSound();
        // The dialog is closed before the retry starts, so an error dialog opened by the new
        // attempt does not meet this one still on screen. The retry runs even if the window has
        // gone.
        if (context)
            context->closePopup(*handle);
        if (onRetry)
            onRetry();
    });
    retry->setObjectName(u"retryPayment"_s);
    parts.column->addWidget(retry);
    CartAlertOptions options;
    // A stray tap beside the panel must not dismiss the error, as neither callback would then run.
    options.closeOnOutsideTap = false;
    // The caller's close action closes the dialog itself; without one the dialog would stay up for good.
    options.onClose = onClose ? std::move(onClose) : std::function<void()>([context, handle] {
        if (context)
            context->closePopup(*handle);
    });
    *handle = CartAlertDialog::open(m_context, u"paymentErrorPopup"_s, parts.content, std::move(options));
    return *handle;
}

// pageContext is the screen the tables are reloaded for. It is kept as a UiRef, because that page
// may be closed while the question is still open.
PopupHandle CartHelper::clearCartConfirmationPopup(Ui& pageContext)
{
    const bool mobile = m_context.isMobile();
    TextLabel* text = dialogText(u"Are you sure you want to clear the cart?"_s, mobile ? 18 : 27, 600);
    auto parts = column(new RoundIcon(RoundIcon::Kind::error, errorRed, mobile ? 75 : 85), text);
    auto handle = std::make_shared<PopupHandle>();
    QPushButton* no = closingButton(u"No"_s, u"dialogNo"_s, m_context, handle);
    const QPointer<MainWindow> context(&m_context);
    const QPointer<OrderProvider> orders = m_orders;
    const QPointer<TableProvider> tables = m_tables;
    const UiRef page(pageContext);
    // This terminal's copy only: the server keeps its cart ("Reset" is what empties that).
    QPushButton* yes = greenButtonOf(u"Yes"_s, [context, orders, tables, page, handle] {
        AudioFeedback::playButtonSound();
        // Cart and tables are guarded separately, so a missing provider skips only its own part
        // and the dialog still closes.
        if (orders) {
            // The sale's header goes with its lines, as on an empty cart's load: points redeemed on it would
            // still show their row and "Remove points" over the empty cart.
            orders->onlineCartDetails = OnlineCartDetails {};
            orders->clearCartLocally();
            orders->loadCartDetails = LoadCartDetailsModel {};
        }
        if (tables) {
            // The selection is dropped even when the page has gone; only the reload needs a live
            // screen. The reload is started without waiting, so it may finish after the dialog has
            // closed.
            tables->clearTableSelection();
            if (Ui* screen = page.get())
                startAndLogFailure(tables->getTables(*screen), u"getTables"_s);
        }
        if (context)
            context->closePopup(*handle);
    });
    yes->setObjectName(u"dialogYes"_s);
    addButtonPair(parts.column, no, yes);
    *handle = CartAlertDialog::open(m_context, u"clearCartConfirmationPopup"_s, parts.content);
    return *handle;
}

PopupHandle CartHelper::resetConfirmationPopup()
{
    const bool mobile = m_context.isMobile();
    TextLabel* text
        = dialogText(u"Are you sure you want to reset the cart? This will delete this order and cannot be recovered."_s,
            mobile ? 18 : 27, 600);
    // The question is long and the side margins below narrow it further, so it is given up to
    // seven lines.
    text->setMaxLines(7);
    auto parts = column(new RoundIcon(RoundIcon::Kind::error, errorRed, mobile ? 60 : 75), text);
    if (!mobile) {
        // Kept clear of the panel's sides by a tenth of the window's width.
        const int side = m_context.width() / 10;
        text->setContentsMargins(side, 0, side, 0);
    }
    auto handle = std::make_shared<PopupHandle>();
    QPushButton* no = closingButton(u"No"_s, u"dialogNo"_s, m_context, handle);
    const QPointer<MainWindow> context(&m_context);
    const QPointer<OrderProvider> orders = m_orders;
    const QPointer<TableProvider> tables = m_tables;
    // The server's clear reports its own outcome after the dialog has gone.
    QPushButton* yes = greenButtonOf(u"Yes"_s, [context, orders, tables, handle] {
        AudioFeedback::playButtonSound();
        // The reset needs the window as well as the orders, unlike clearing locally. The table id
        // is read at the click, so it is the table selected at that moment; with no table provider
        // a null string is passed.
        if (orders && context)
            orders->resetCart(*context, tables ? tables->selectedInactiveTable.id : QString());
        if (context)
            context->closePopup(*handle);
    });
    yes->setObjectName(u"dialogYes"_s);
    addButtonPair(parts.column, no, yes);
    CartAlertOptions options;
    // Smaller than the default of 35, which leaves a phone's panel 30 more in width for the long
    // question.
    options.inset = 20;
    // Half a phone's width would cut the question off at its seventh line: there it takes what it needs.
    options.widthShare = mobile ? 0 : 0.5;
    *handle = CartAlertDialog::open(m_context, u"resetConfirmationPopup"_s, parts.content, std::move(options));
    return *handle;
}
