/*
 * Shows the provider's opened order in a scrolling page and prints it again on request. Both forms
 * share the protected constructor, which builds the app bar, the panel and the Print button once;
 * rebuild() then refills only the panel, at the start and on each changed() of the provider.
 * Printing runs as a coroutine that holds the page, window and providers through QPointer, because
 * they may be destroyed while it waits. m_printing is shared between the press and that coroutine
 * and turns further presses away.
 */
#include "view/orders/order_details_page.h"

#include "providers/all_orders_provider.h"
#include "providers/audio_feedback.h"
#include "providers/printer_provider.h"
#include "providers/started_task.h"
#include "view/checkout/cart_helper.h"
#include "view/common_helper.h"
#include "view/main_window.h"
#include "view/orders/order_details_items.h"
#include "view/styles.h"
#include "view/text_label.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

TextLabel* headerText(const QString& name, const QString& text, int size, bool title)
{
    const CommonHelper helper;
    TextLabel* label = title ? helper.titleCommon(text, size, QColor(0xFF475467).rgba())
                             : helper.paragraphCommon(text, size, {.textAlign = Qt::AlignLeft});
    label->setObjectName(name);
    label->setAlignment(Qt::AlignLeft);
    return label;
}

// The reference, number, time, delivery line, order type and payment, in the page's form.
QWidget* headerBlock(const OrderDataModel& order, bool phone)
{
    // Either record may be absent; its texts are then blank, but the rows remain.
    const std::optional<OrderData>& head = order.order_data;
    const std::optional<OrderRawData>& data = order.data;
    const QString id = head ? head->order_id : QString();
    const QString number = head ? head->order_number : QString();
    const QString placed = head ? head->date_created : QString();
    // A trans_type of "dine_in" gives "Dine In Customer".
    const QString delivery = orderdetails::capitalCase(head ? head->trans_type : QString()) + u" Customer"_s;
    const QString type = data ? data->request_from.toUpper() : QString();
    const QString payment = data ? data->payment_type.toUpper() : QString();

    auto* block = new QWidget;
    block->setObjectName(u"orderHeader"_s);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The phone form puts label and value into one text, while the desktop form gives the delivery
    // information a title of its own.
    if (phone) {
        column->addWidget(headerText(u"orderReference"_s, u"Reference : "_s + id, 18, true));
        column->addWidget(headerText(u"orderNumber"_s, u"Order : "_s + number, 18, true));
        column->addWidget(headerText(u"orderPlaced"_s, u"Placed on : "_s + placed, 18, true));
        column->addWidget(headerText(u"orderDelivery"_s, u"Delivery information : "_s + delivery, 18, true));
    } else {
        column->addWidget(headerText(u"orderReference"_s, u"Reference #"_s + id, 22, true));
        column->addWidget(headerText(u"orderNumber"_s, u"Order #"_s + number, 18, true));
        column->addWidget(headerText(u"orderPlaced"_s, u"Placed on "_s + placed, 19, false));
        column->addWidget(headerText(u"orderDeliveryTitle"_s, u"Delivery information :"_s, 21, true));
        column->addWidget(headerText(u"orderDelivery"_s, delivery, 19, false));
    }
    QWidget* typeRow = phone ? detailsRow2Mobile(u"Order type"_s, type) : detailsRow2(u"Order type"_s, type);
    typeRow->setObjectName(u"orderTypeRow"_s);
    column->addWidget(typeRow);
    column->addWidget(dividerCommon());
    QWidget* paymentRow = phone ? detailsRow2Mobile(u"Payment"_s, payment) : detailsRow2(u"Payment"_s, payment);
    paymentRow->setObjectName(u"paymentRow"_s);
    column->addWidget(paymentRow);
    column->addWidget(dividerCommon());
    return block;
}

} // namespace

OrderDetailsPage::OrderDetailsPage(MainWindow& context, AllOrdersProvider& orders, PrinterProvider& printers,
    ConnectivityProvider& connectivity, QWidget* parent)
    : OrderDetailsPage(context, orders, printers, connectivity, false, parent)
{
}

OrderDetailsPageMobile::OrderDetailsPageMobile(MainWindow& context, AllOrdersProvider& orders,
    PrinterProvider& printers, ConnectivityProvider& connectivity, QWidget* parent)
    : OrderDetailsPage(context, orders, printers, connectivity, true, parent)
{
    // Runs after the base constructor and replaces the object name set there.
    setObjectName(u"OrderDetailsPageMobile"_s);
}

// The window is kept as a reference and must outlive the page; the providers are kept as QPointer
// and may go first.
OrderDetailsPage::OrderDetailsPage(MainWindow& context, AllOrdersProvider& orders, PrinterProvider& printers,
    ConnectivityProvider& connectivity, bool phone, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_orders(&orders)
    , m_printers(&printers)
    , m_phone(phone)
{
    setObjectName(u"OrderDetailsPage"_s);
    const CommonHelper helper;
    setBackgroundColor(this, QColor::fromRgba(helper.cc.borderColor));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(
        helper.appbarCommon(u"Order details"_s, context, connectivity, [this] { popWithButtonSound(m_context); }));

    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"orderDetailsScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    setBackgroundColor(content, QColor::fromRgba(helper.cc.borderColor));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, phone ? 0 : 20, 0, 20);
    column->setSpacing(20);
    m_panel = new QWidget;
    m_panel->setObjectName(u"orderDetailsPanel"_s);
    setBackgroundColor(m_panel, Qt::white);
    auto* panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(phone ? 12 : 30, 20, phone ? 12 : 30, 20);
    // On the phone the panel fills the width; on the desktop it is centred at the width fitPanel()
    // sets.
    column->addWidget(m_panel, 0, phone ? Qt::Alignment() : Qt::AlignHCenter);

    m_print = helper.buttonPrimary(u"Print"_s, [this] { onPrintOrderPressed(); }, {.bgColor = helper.cc.successColor});
    m_print->setObjectName(u"printOrder"_s);
    column->addWidget(m_print, 0, Qt::AlignHCenter);
    column->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    // With the page as receiver, Qt drops the connection when the page is destroyed.
    connect(&orders, &AllOrdersProvider::changed, this, &OrderDetailsPage::rebuild);
    // Comes last because it needs the panel's layout and, through fitPanel(), the Print button.
    rebuild();
}

// Empties the panel and fills it from the provider's current order. The Print button lies outside
// the panel and so survives, together with its state.
void OrderDetailsPage::rebuild()
{
    // With the provider gone the page keeps what it last showed.
    if (!m_orders)
        return;
    auto* panelLayout = static_cast<QVBoxLayout*>(m_panel->layout());
    // takeAt() hands the item over without deleting its widget, so both are deleted here. The
    // desktop form nests its two blocks in a row layout, whose widgets belong to the panel and
    // would stay on screen if only the layout were deleted. A spacing item has no widget, and
    // deleting null does nothing.
    while (QLayoutItem* item = panelLayout->takeAt(0)) {
        if (QLayout* inner = item->layout()) {
            while (QLayoutItem* child = inner->takeAt(0)) {
                delete child->widget();
                delete child;
            }
        }
        delete item->widget();
        delete item;
    }
    const OrderDataModel& order = m_orders->orderData;
    // Created without a parent; adding it to the panel's layout makes the panel its owner.
    auto* items = new OrderDetailsItems(order, *m_orders);
    if (m_phone) {
        panelLayout->addWidget(headerBlock(order, true));
        panelLayout->addSpacing(20);
        panelLayout->addWidget(items);
    } else {
        auto* columns = new QHBoxLayout;
        columns->setSpacing(40);
        columns->addWidget(headerBlock(order, false), 1, Qt::AlignTop);
        columns->addWidget(items, 1, Qt::AlignTop);
        panelLayout->addLayout(columns);
    }
    fitPanel();
}

// The sound plays for every press, also for one that is then ignored.
void OrderDetailsPage::onPrintOrderPressed()
{
    AudioFeedback::playButtonSound();
    // A second tap while the printers are still being gone through would send jobs to the wrong printer.
    if (m_printing)
        return;
    // Set before the print is started or queued, so on the phone a second tap in the wait for the
    // timer is turned away too.
    m_printing = true;
    const QPointer<OrderDetailsPage> self(this);
    const QPointer<MainWindow> context(&m_context);
    const QPointer<PrinterProvider> printers = m_printers;
    const QPointer<AllOrdersProvider> orders = m_orders;
    const auto print = [self, context, printers, orders] {
        // The coroutine lambda captures nothing and gets the pointers as parameters: parameters
        // are copied into the coroutine's frame, while captures would vanish with the temporary
        // lambda at the first wait.
        startAndLogFailure(
            [](QPointer<OrderDetailsPage> self, QPointer<MainWindow> context, QPointer<PrinterProvider> printers,
                QPointer<AllOrdersProvider> orders) -> QCoro::Task<void> {
                // Reads the order each time it is called, not at the press, and yields an empty
                // order once the provider is gone.
                const std::function<OrderDataModel()> opened
                    = [orders] { return orders ? orders->orderData : OrderDataModel {}; };
                QCoro::Task<void> printing = CartHelper::printOnSavedPrinters(context, printers, opened);
                co_await std::move(printing);
                // The page may have been closed during the wait. The flag is cleared before the
                // signal, so a slot of printed() already sees isPrinting() as false and may print
                // again.
                if (self) {
                    self->m_printing = false;
                    emit self->printed();
                }
            }(self, context, printers, orders),
            u"printing an order"_s);
    };
    // The zero timer lets the event loop run first. Its context is the window, not the page, so a
    // page closed in between does not cancel the print, but a destroyed window does.
    if (m_phone)
        QTimer::singleShot(0, context, print);
    else
        print();
}

void OrderDetailsPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // width() already holds the new size here.
    fitPanel();
}

void OrderDetailsPage::mousePressEvent(QMouseEvent* event)
{
    clearPrimaryFocus();
    QWidget::mousePressEvent(event);
}

void OrderDetailsPage::fitPanel()
{
    // A page 400 wide gives the button 375; below 25 the width stays at 0, since a widget cannot
    // have a negative one.
    if (m_phone) {
        // The panel takes the scroll area's whole width, beside its scroll bar.
        m_print->setFixedWidth(qMax(0, width() - 25));
    } else {
        // The fraction is cut off: a page 1000 wide gives a panel of 934.
        m_panel->setFixedWidth(int(width() / 1.07));
        m_print->setFixedWidth(400);
    }
}
