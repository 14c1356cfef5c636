#include "view/checkout/table_dialogs.h"

#include "providers/audio_feedback.h"
#include "providers/order_provider.h"
#include "providers/started_task.h"
#include "providers/table_provider.h"
#include "view/cart/table_dropdown.h"
#include "view/checkout/cart_alert_dialog.h"
#include "view/checkout/cart_helper.h"
#include "view/common_helper.h"
#include "view/main_window.h"
#include "view/responsive.h"
#include "view/tables/table_grid_view.h"
#include "view/text_label.h"

#include <QEvent>
#include <QIcon>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The change dialog's panel: half the window high, the window's width less a margin at each side.
class TableChangePanel : public QFrame
{
public:
    explicit TableChangePanel(MainWindow& window)
        : m_window(window)
    {
        setObjectName(u"tableChangePopup"_s);
        setAttribute(Qt::WA_StyledBackground, true);
        setStyleSheet(u"#tableChangePopup { background: white; border: 1px solid %1; border-radius: 9px; }"_s.arg(
            cssColor(cc.borderColor)));
        fit();
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Resize)
            fit();
        return QFrame::eventFilter(watched, event);
    }

private:
    void fit()
    {
        const int margin = m_window.isMobile() ? 10 : 20;
        setFixedSize(std::max(0, m_window.width() - 2 * margin), m_window.height() / 2);
    }

    MainWindow& m_window;
};

// Moves the open order of the active table to the free table picked, under the loading popup; then the tables
// are reloaded and the page shows the table the order is on, with its cart, and both popups close.
QCoro::Task<void> moveOrder(QPointer<MainWindow> context, QPointer<TableProvider> tables,
    QPointer<OrderProvider> orders, std::shared_ptr<PopupHandle> dialog, TableDetailsModel freeTable)
{
    const PopupHandle loading = context->loadingPopup();
    TableDetailsModel oldTable = tables->selectedActiveTable;
    oldTable.name = tables->selectedActiveTableName;
    tables->setTableForChangingTheTable(freeTable);
    const bool moved = co_await tables->updateTable(*context);
    if (context && tables) {
        // The lists hold the move at once: a reload that fails must not leave the page on a table that no list
        // has, whose cart would then be loaded without a table number.
        if (moved)
            tables->noteOrderMoved(oldTable, freeTable);
        co_await tables->getTables(*context);
        // A refused or failed move leaves the order where it was: the page stays on the old table.
        if (context && tables)
            tables->setTableForActiveOrdersPage(moved ? freeTable : oldTable);
    }
    if (context && orders)
        co_await orders->loadActiveTableCart(*context);
    if (context) {
        context->closePopup(loading);
        context->closePopup(*dialog);
    }
}

} // namespace

PopupHandle tableChangePopup(MainWindow& context, TableProvider& tables, OrderProvider& orders, const QString& title)
{
    const bool mobile = context.isMobile();
    auto* panel = new TableChangePanel(context);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(10);
    auto handle = std::make_shared<PopupHandle>();
    const QPointer<MainWindow> window(&context);

    auto* close = new QPushButton;
    close->setObjectName(u"tableChangeClose"_s);
    close->setIcon(QIcon(u":/assets/icons/close.svg"_s));
    close->setIconSize({20, 20});
    close->setFixedSize(24, 24);
    close->setFlat(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(u"QPushButton { border: none; background: transparent; }"_s);
    QObject::connect(close, &QPushButton::clicked, panel, [window, handle] {
        if (window)
            window->closePopup(*handle);
    });
    layout->addWidget(close, 0, Qt::AlignRight);

    auto* heading = textOf(title, 18, mobile ? 500 : 600, QColor::fromRgba(cc.headingColor));
    heading->setObjectName(u"tableChangeTitle"_s);
    heading->setAlignment(Qt::AlignHCenter);
    layout->addWidget(heading);

    const QPointer<TableProvider> tablesRef(&tables);
    const QPointer<OrderProvider> ordersRef(&orders);
    auto* grid = new TableGridView(
        tables,
        [window](const TableDetailsModel&) {
            if (window)
                window->showMsg(u"This table is already an Active Table"_s);
        },
        [window, tablesRef, ordersRef, handle](const TableDetailsModel& table) {
            if (window && tablesRef && ordersRef)
                startAndLogFailure(moveOrder(window, tablesRef, ordersRef, handle, table), u"moving the order"_s);
        });
    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"tableChangeScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    setBackgroundColor(inner, Qt::white);
    auto* innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    innerLayout->addWidget(grid);
    innerLayout->addStretch(1);
    scroll->setWidget(inner);
    layout->addWidget(scroll, 1);

    *handle = context.openPopup(panel, false);
    return *handle;
}

PopupHandle CartHelper::selectTablePopup()
{
    if (!m_orders || !m_tables)
        return {};
    const bool mobile = m_context.isMobile();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(10, 0, 10, 10);
    column->setSpacing(0);
    auto* heading = textOf(u"Select a table"_s, mobile ? 22 : 26, mobile ? 400 : 600, QColor(Qt::black));
    heading->setObjectName(u"selectTableTitle"_s);
    column->addWidget(heading);
    column->addSpacing(20);
    column->addWidget(new TableDropdown(false, m_context, *m_tables, *m_orders));
    // The dropdown has room for a table's name: the panel is at least this wide where the window allows.
    content->setMinimumWidth(std::min(420, std::max(0, m_context.width() - 2 * 35 - 40)));

    auto handle = std::make_shared<PopupHandle>();
    const QPointer<MainWindow> window(&m_context);
    const QPointer<TableProvider> tables = m_tables;
    QPushButton* ok = CommonHelper().buttonPrimaryMobile(u"Ok"_s, [window, tables, handle] {
        if (window)
            window->closePopup(*handle);
        if (!window || !tables)
            return;
        // Whether the cart has a table now, chosen here or before.
        const TableDetailsModel& table = tables->selectedInactiveTable;
        if (!table.id.isEmpty()) {
            AudioFeedback::playSuccessSound();
            window->showMsg(table.name + u" selected successfully"_s, QColor::fromRgba(Ui::messageBarGreen));
        } else {
            AudioFeedback::playFailureSound();
            window->showMsg(u"No table selected"_s);
        }
    });
    ok->setObjectName(u"selectTableOk"_s);
    column->addWidget(ok, 0, Qt::AlignHCenter);
    *handle = CartAlertDialog::open(m_context, u"selectTablePopup"_s, content);
    return *handle;
}
