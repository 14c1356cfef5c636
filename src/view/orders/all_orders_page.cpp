/*
 * Lists today's orders as a table under two summary lines, in a wide and a phone layout chosen
 * once by m_phone. The provider holds the data: its changed signal runs rebuild(), which writes
 * the summaries and creates all rows anew. Pulling the list reloads the orders through the
 * provider, and a row's arrow loads that order's details before pushing the details page. Both
 * tasks can outlast the page, so they hold guarded pointers and check them again after waiting.
 */
#include "view/orders/all_orders_page.h"

#include "model/html_entities.h"
#include "providers/all_orders_provider.h"
#include "providers/audio_feedback.h"
#include "providers/started_task.h"
#include "view/common_helper.h"
#include "view/main_window.h"
#include "view/online_offline_status.h"
#include "view/orders/pull_to_refresh.h"
#include "view/responsive.h"
#include "view/styles.h"
#include "view/text_label.h"

#include <QCoroTimer>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr QRgb summaryGreen = 0xFF2E7D32;
constexpr QRgb oddRowGrey = 0xFFF2F4F7;

// The label starts without a parent; the layout it is added to later gives it one.
QLabel* summaryLine(const QString& name, int size)
{
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(fontOf(size, 600));
    label->setAlignment(Qt::AlignHCenter);
    setTextColor(label, QColor::fromRgba(summaryGreen));
    return label;
}

// One line cut with an ellipsis at the cell's width.
class CellText : public QLabel
{
public:
    CellText(const QString& text, int size, int weight, const QColor& color)
        : m_text(text)
    {
        setTextFormat(Qt::PlainText);
        setFont(fontOf(size, weight));
        setTextColor(this, color);
        setMinimumWidth(10);
        // Ignored leaves the text's length out of the layout's sums, so a long customer name
        // cannot widen its column.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(text);
    }
    QString fullText() const { return m_text; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // Cuts from the full text each time, not from what is shown, so a widened cell gets its
        // hidden letters back.
        setText(fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
    }

private:
    QString m_text;
};

// The cells of one row at the table's column widths; a column is never narrower than minimums gives it.
QWidget* tableRow(const QStringList& texts, const QList<int>& minimums, QWidget* last, const QColor& background,
    const QColor& color, int weight)
{
    auto* row = new QWidget;
    setBackgroundColor(row, background);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 0, 14, 0);
    layout->setSpacing(10);
    // Shares of the width left after margins and gaps. In a row of 1100 pixels, 28 go to margins
    // and 30 to gaps; the other 1042 split into about 284, 379, 284 and 95, if no minimum is
    // larger.
    static const int stretches[] {3, 4, 3, 1};
    for (int column = 0; column < 3; ++column) {
        auto* cell = new CellText(texts.value(column), 16, weight, color);
        cell->setObjectName(u"cell%1"_s.arg(column));
        // A column missing from minimums yields 0 from value(), and the cell keeps its own minimum
        // of 10.
        cell->setMinimumWidth(qMax(cell->minimumWidth(), minimums.value(column)));
        layout->addWidget(cell, stretches[column]);
    }
    // The header passes no widget and gets its fourth text here; the order rows pass their arrow
    // button.
    if (!last)
        last = new CellText(texts.value(3), 16, weight, color);
    layout->addWidget(last, stretches[3], Qt::AlignRight | Qt::AlignVCenter);
    row->setFixedHeight(52);
    return row;
}

} // namespace

AllOrdersPage::AllOrdersPage(
    MainWindow& context, AllOrdersProvider& orders, ConnectivityProvider& connectivity, QWidget* parent)
    : AllOrdersPage(context, orders, connectivity, false, parent)
{
}

AllOrdersPageMobile::AllOrdersPageMobile(
    MainWindow& context, AllOrdersProvider& orders, ConnectivityProvider& connectivity, QWidget* parent)
    : AllOrdersPage(context, orders, connectivity, true, parent)
{
    // Runs after the base constructor and so replaces the name set there.
    setObjectName(u"AllOrdersPageMobile"_s);
}

AllOrdersPage::AllOrdersPage(
    MainWindow& context, AllOrdersProvider& orders, ConnectivityProvider& connectivity, bool phone, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_orders(&orders)
    , m_phone(phone)
{
    setObjectName(u"AllOrdersPage"_s);
    const CommonHelper helper;
    setBackgroundColor(this, QColor::fromRgba(helper.cc.borderColor));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto back = [this] { popWithButtonSound(m_context); };
    // Made before the branch because both layouts need them: the wide one puts them in the bar,
    // the phone one above the table inside the scrolled content.
    m_totalSales = summaryLine(u"totalSales"_s, phone ? 17 : 16);
    m_totalAmount = summaryLine(u"totalAmount"_s, phone ? 17 : 16);

    if (phone) {
        layout->addWidget(helper.appbarCommon(u"All orders (today)"_s, context, connectivity, back, {.height = 75}));
    } else {
        auto* bar = new QWidget;
        bar->setObjectName(u"allOrdersBar"_s);
        bar->setFixedHeight(90);
        setBackgroundColor(bar, Qt::white);
        auto* grid = new QGridLayout(bar);
        grid->setContentsMargins(16, 6, 16, 6);
        auto* centre = new QVBoxLayout;
        centre->setSpacing(2);
        TextLabel* title = textOf(u"All orders (today)"_s, 20, 600, QColor::fromRgba(helper.cc.headingColor));
        title->setObjectName(u"appbarTitle"_s);
        title->setAlignment(Qt::AlignHCenter);
        centre->addWidget(title);
        centre->addWidget(m_totalSales);
        centre->addWidget(m_totalAmount);
        // Spanning all three columns centres the title on the whole bar, not on the gap between
        // the arrow and the badge, whose widths differ.
        grid->addLayout(centre, 0, 0, 1, 3, Qt::AlignCenter);
        auto* arrow = new QToolButton;
        arrow->setObjectName(u"appbarBack"_s);
        arrow->setIcon(QIcon(u":/assets/icons/back.svg"_s));
        arrow->setIconSize({24, 24});
        arrow->setAutoRaise(true);
        arrow->setCursor(Qt::PointingHandCursor);
        connect(arrow, &QToolButton::clicked, this, back);
        grid->addWidget(arrow, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(new OnlineOfflineStatus(connectivity), 0, 2, Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(bar);
    }

    m_list = new PullToRefresh;
    m_list->setObjectName(u"ordersList"_s);
    // The guard makes a refresh that is called after the page has gone end without doing anything.
    m_list->setOnRefresh([self = QPointer<AllOrdersPage>(this)]() -> QCoro::Task<void> {
        if (self)
            co_await self->refreshTodaysOrders();
    });
    auto* content = new QWidget;
    setBackgroundColor(content, QColor::fromRgba(helper.cc.borderColor));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (phone) {
        column->addWidget(EmptyPadding::ph(15));
        column->addWidget(m_totalSales);
        column->addWidget(m_totalAmount);
        column->addWidget(EmptyPadding::ph(20));
    } else {
        column->addWidget(EmptyPadding::ph(40));
    }
    m_panel = new QWidget;
    m_panel->setObjectName(u"ordersPanel"_s);
    setBackgroundColor(m_panel, Qt::white);
    m_rows = new QVBoxLayout(m_panel);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // The phone panel fills the width; the wide one is centred at the width that fitPanel() gives
    // it.
    column->addWidget(m_panel, 0, phone ? Qt::Alignment() : Qt::AlignHCenter);
    column->addStretch(1);
    m_list->setWidget(content);
    layout->addWidget(m_list, 1);

    connect(&orders, &AllOrdersProvider::changed, this, &AllOrdersPage::rebuild);
    // The first fill comes last, since it uses the summary labels, the panel and its row layout.
    rebuild();
}

QString AllOrdersPage::totalSalesText() const
{
    return m_totalSales->text();
}

QString AllOrdersPage::totalAmountText() const
{
    return m_totalAmount->text();
}

// Leaves the last contents standing when the provider has gone.
void AllOrdersPage::rebuild()
{
    if (!m_orders)
        return;
    const AllOrdersProvider& orders = *m_orders;
    m_totalSales->setText(u"Total sales: "_s + QString::number(orders.categoryList.size()));
    // The summary labels show plain text, so an entity in the currency sign has to be decoded
    // first. The amount always has two decimals: 1234.5 becomes 1234.50.
    m_totalAmount->setText(u"Total sales (amount): "_s + decodeHtmlEntities(orders.listCurrencySign) + u' '
        + QString::number(orders.totalSale, 'f', 2));

    // takeAt() hands over only the layout item; the row widget still belongs to the panel and
    // would stay visible if it were not deleted too.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const CommonHelper helper;
    const QStringList headers = m_phone ? QStringList {u"OrderID"_s, u"Customer"_s, u"Information"_s, u" "_s}
                                        : QStringList {u"Order ID"_s, u"Customer"_s, u"Information"_s, QString()};
    // Every column has room for its header's word, in the header and in each row alike, so the columns stay
    // under their headers while a narrow window cuts only the texts of the orders.
    const QFontMetrics headerFont(fontOf(16, 700));
    QList<int> minimums;
    // Measured in the size and weight that tableRow() uses for the header; changing one without
    // the other would let header words be cut. The extra pixel keeps the word from filling its
    // cell exactly.
    for (int column = 0; column < 3; ++column)
        minimums.append(headerFont.horizontalAdvance(headers.at(column)) + 1);
    QWidget* header = tableRow(headers, minimums, nullptr, QColor::fromRgba(helper.cc.primaryColor), Qt::white, 700);
    header->setObjectName(m_phone ? u"TopRowAllOrdersMobile"_s : u"TopRowAllOrders"_s);
    m_rows->addWidget(header);
    for (int i = 0; i < orders.categoryList.size(); ++i) {
        const OrdersModel& order = orders.categoryList.at(i);
        auto* arrow = new QToolButton;
        arrow->setObjectName(u"openOrder"_s);
        arrow->setArrowType(Qt::RightArrow);
        arrow->setAutoRaise(true);
        arrow->setCursor(Qt::PointingHandCursor);
        // The arrow remembers a position, not an order id. It fits the list because each changed
        // signal replaces the rows together with their arrows.
        connect(arrow, &QToolButton::clicked, this, [this, i] { openOrderDetails(i); });
        QWidget* row = tableRow({order.order_number, order.customer, QString::number(order.total_qty) + u" items"_s},
            minimums, arrow, i % 2 == 0 ? QColor(Qt::white) : QColor::fromRgba(oddRowGrey), QColor(0xFF344054), 400);
        row->setObjectName(u"BottomRowAllOrders"_s);
        m_rows->addWidget(row);
    }
    fitPanel();
}

// The range check covers a position that the list no longer has; the sound is played even then.
void AllOrdersPage::openOrderDetails(int index)
{
    AudioFeedback::playButtonSound();
    if (!m_orders || index < 0 || index >= m_orders->categoryList.size())
        return;
    // Copied before the load starts, so a list replaced meanwhile cannot change which order is
    // asked for.
    const QString id = m_orders->categoryList.at(index).order_id;
    // The lambda captures nothing and takes all it needs as parameters. The closure is a temporary
    // that ends with this statement, while the parameters live on in the coroutine's frame until
    // the load is done.
    startAndLogFailure(
        [](QPointer<AllOrdersPage> self, QPointer<AllOrdersProvider> orders, QPointer<MainWindow> context, QString id,
            bool phone) -> QCoro::Task<void> {
            if (!orders || !context)
                co_return;
            const bool loaded = co_await orders->getOrdersDetailsForCashier(*context, id);
            // A failed load has said so on its bar; the order opened before is not shown in its place.
            if (loaded && self && context)
                context->push({phone ? u"OrderDetailsPageMobile"_s : u"OrderDetailsPage"_s, {}});
        }(this, m_orders, &m_context, id, m_phone),
        u"opening an order"_s);
}

QCoro::Task<void> AllOrdersPage::refreshTodaysOrders()
{
    // Taken before the first wait, because the page may be deleted during it and its members could
    // then no longer be read.
    const QPointer<AllOrdersPage> self(this);
    const QPointer<AllOrdersProvider> orders = m_orders;
    const QPointer<MainWindow> context(&m_context);
    QCoro::Task<> waiting = QCoro::sleepFor(1s);
    co_await std::move(waiting);
    if (!self || !orders || !context)
        co_return;
    QCoro::Task<QList<OrdersModel>> loading = orders->getAllOrdersOfTodayForCashier(*context);
    // The returned list is not used; the table is filled from the provider's categoryList when
    // changed arrives.
    co_await std::move(loading);
}

void AllOrdersPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The panel's fixed width does not follow the window by itself, so each resize works it out
    // again.
    fitPanel();
}

void AllOrdersPage::mousePressEvent(QMouseEvent* event)
{
    clearPrimaryFocus();
    QWidget::mousePressEvent(event);
}

void AllOrdersPage::fitPanel()
{
    // The wide panel takes the page's width divided by 1.3, rounded down: 1300 gives 1000, and
    // 1000 gives 769. The phone panel is left to its layout.
    if (!m_phone)
        m_panel->setFixedWidth(int(width() / 1.3));
}
