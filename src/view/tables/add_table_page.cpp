/*
 * Lists the merchant's tables and lets a cashier add one or delete a free one. The buttons pass
 * the work to TableProvider; its changed signal queues refreshList, which throws the rows away and
 * makes them again from the provider's lists. The controls below the list are separate and survive
 * a refresh. They are replaced only when fitColumn, run on each resize, finds that the window has
 * crossed the phone width. The name being typed lives in the provider's controller, so neither
 * replacement loses it.
 */
#include "view/tables/add_table_page.h"

#include "data/local_database.h"
#include "providers/audio_feedback.h"
#include "providers/started_task.h"
#include "providers/table_provider.h"
#include "view/catalogue/shimmer.h"
#include "view/common_helper.h"
#include "view/custom_input.h"
#include "view/main_window.h"
#include "view/responsive.h"
#include "view/styles.h"
#include "view/text_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Ignores case, so "Cashier" and "CASHIER" both count; another type, or an empty one, is treated
// as a waiter. The user is read again at each call, so the rows follow a changed role at the next
// refresh and the controls when they are next built.
bool isCashier()
{
    return LocalDatabase::getUserDetailsWithoutAsync().type.toLower() == u"cashier"_s;
}

QIcon redDeleteIcon()
{
    QPixmap pixmap(48, 48);
    // A new pixmap holds undefined pixels, so it is cleared before drawing. It is drawn at 48
    // pixels and shown at 26.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(0xFFF44336));
    painter.drawRect(12, 9, 24, 4); // the lid
    // The handle spans 5 to 9 from the top and so meets the lid, which starts at 9. Handle, lid
    // and can are all centred on x = 24.
    painter.drawRect(20, 5, 8, 4);
    painter.drawRoundedRect(14, 15, 20, 27, 3, 3); // the can
    return QIcon(pixmap);
}

// A pointer press on the body takes the keyboard focus away.
class UnfocusArea : public QWidget
{
protected:
    // Presses accepted by the field or a button don't arrive here. The base handler ignores the
    // event, so it goes on to the parent.
    void mousePressEvent(QMouseEvent* event) override
    {
        clearPrimaryFocus();
        QWidget::mousePressEvent(event);
    }
};

} // namespace

AddTablePage::AddTablePage(const TableScreens& screens, QWidget* parent)
    : SystemBackPage(screens.window, parent)
    , m_screens(screens)
{
    setObjectName(u"AddTablePage"_s);
    const CommonHelper helper;
    setBackgroundColor(this, QColor::fromRgba(cc.borderColor));
    const bool phone = m_context.isMobile();
    // Records which form the controls are built in. It has to be set before fitColumn runs, since
    // that compares it with the form the width asks for.
    m_phoneForm = phone;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(
        helper.appbarCommon(u"Add table"_s, m_context, screens.connectivity, [this] { onBackPressed(); }));

    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"addTableScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MyCustomScrollBehavior::apply(scroll);
    auto* body = new UnfocusArea;
    setBackgroundColor(body, QColor::fromRgba(cc.borderColor));
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    // Kept as a member because fitColumn changes its height along with the form.
    m_topGap = EmptyPadding::ph(phone ? 20 : 50);
    bodyLayout->addWidget(m_topGap);

    m_column = new QWidget;
    m_column->setObjectName(u"addTableColumn"_s);
    setBackgroundColor(m_column, Qt::white);
    auto* column = new QVBoxLayout(m_column);
    m_columnLayout = column;
    // Its side margins follow the window's width (fitColumn).
    column->setSpacing(0);

    auto* list = new QWidget;
    list->setObjectName(u"tableList"_s);
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(12, 12, 12, 12);
    m_list->setSpacing(0);
    column->addWidget(list);
    column->addSpacing(5);

    // Placed between two fixed spacings. fitColumn swaps the widget within its layout slot, so the
    // order of the column stays the same.
    m_controls = controls(phone);
    column->addWidget(m_controls);
    column->addSpacing(40);

    bodyLayout->addWidget(m_column, 0, Qt::AlignHCenter | Qt::AlignTop);
    bodyLayout->addStretch(1);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    // A row may be the one whose delete notified: the rows are replaced on the next turn.
    connect(&screens.tables, &TableProvider::changed, this,
        [this] { QMetaObject::invokeMethod(this, &AddTablePage::refreshList, Qt::QueuedConnection); });
    // The first fill is direct, so the page opens with what the provider holds at that moment. The
    // call to fitColumn comes last because it needs the column, its layout, the gap and the
    // controls.
    refreshList();
    fitColumn();
}

// Builds a fresh widget without a parent, which the caller places. It leaves m_controls alone, so
// fitColumn can hold the old and the new one side by side during the swap.
QWidget* AddTablePage::controls(bool phone)
{
    const CommonHelper helper;
    auto* controls = new QWidget;
    controls->setObjectName(u"addTableControls"_s);
    auto* layout = new QVBoxLayout(controls);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (isCashier()) {
        // The field shows the provider's text, which outlives any one form of it.
        TextController& name = m_screens.tables.tableController;
        // Answers every text with an empty optional, so no input is objected to while typing. A
        // blank name is turned away in onAddTablePressed instead.
        const auto any = [](const QString&) { return std::optional<QString> {}; };
        CustomInput* field = phone ? new CustomInputMobile(name, u"Table name"_s, any)
                                   : new CustomInput(name, u"Table name"_s, TextInputAction::next, any);
        field->setObjectName(u"tableNameField"_s);
        layout->addWidget(field);
        layout->addSpacing(10);
        ButtonPrimaryOptions options;
        options.paddingVertical = phone ? 16 : 25;
        options.paddingHorizontal = phone ? 20 : 0;
        QPushButton* add = helper.buttonPrimary(
            u"Add table"_s, [this] { onAddTablePressed(); }, options);
        add->setObjectName(u"addTableButton"_s);
        layout->addWidget(add);
    } else {
        auto* notice
            = helper.labelCommon(u"A waiter cannot add or delete tables."_s, {.fontsize = 22, .marginBottom = 5});
        notice->setObjectName(u"waiterNotice"_s);
        layout->addWidget(notice);
        layout->addSpacing(10);
    }
    return controls;
}

// Replaces the whole content of the list, either with placeholders or with one row per table. Each
// notification queues its own run, so several may follow one another; the result is the same, as
// each starts from an emptied list.
void AddTablePage::refreshList()
{
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The widget is deleted later, on the event loop, so it is hidden now to keep old rows
            // from showing over the new ones. Deleting the layout item doesn't delete the widget.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const TableProvider& tables = m_screens.tables;
    // One list still loading is enough to show the three placeholders, because a row needs both:
    // jointTables for its name and inactiveCartTables for its delete icon.
    if (tables.isLoadingActiveTables || tables.isLoadingInactiveTables) {
        for (int i = 0; i < 3; ++i) {
            auto* holder = new QWidget;
            auto* margin = new QVBoxLayout(holder);
            margin->setContentsMargins(10, 10, 10, 10);
            margin->addWidget(new ShimmerBlock(0, 70, 4));
            m_list->addWidget(holder);
        }
        return;
    }
    const bool cashier = isCashier();
    const CommonHelper helper;
    for (const TableDetailsModel& table : tables.jointTables) {
        auto* row = new QWidget;
        row->setObjectName(u"tableRow"_s);
        row->setAccessibleName(table.name);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 10, 0, 10);
        auto* name = helper.labelCommon(table.name, {.marginBottom = 5});
        name->setObjectName(u"tableRowName"_s);
        rowLayout->addWidget(name, 1);
        // A table is free if its id is among the inactive ones. With A, B and C in jointTables and
        // B and C inactive, a cashier gets the icon on B and C, and a waiter gets none.
        const bool free = std::any_of(tables.inactiveCartTables.cbegin(), tables.inactiveCartTables.cend(),
            [&table](const TableDetailsModel& entry) { return entry.id == table.id; });
        if (cashier && free) {
            auto* remove = new QToolButton;
            remove->setObjectName(u"deleteTableButton"_s);
            remove->setIcon(redDeleteIcon());
            remove->setIconSize({26, 26});
            remove->setAutoRaise(true);
            remove->setCursor(Qt::PointingHandCursor);
            // Copied for the handler, because the loop's reference points into the provider's
            // list, which may have changed by the time of the click.
            const QString id = table.id;
            connect(remove, &QToolButton::clicked, this, [this, id] { onDeleteTablePressed(id); });
            rowLayout->addWidget(remove, 0, Qt::AlignVCenter);
        }
        m_list->addWidget(row);
    }
}

// A name of spaces alone counts as blank. The text isn't passed on: addTable gets the window, and
// the name stays in the provider's tableController.
void AddTablePage::onAddTablePressed()
{
    AudioFeedback::playButtonSound();
    if (m_screens.tables.tableController.text().trimmed().isEmpty()) {
        AudioFeedback::playFailureSound();
        m_context.showMsg(u"Please enter a table name to add the table."_s);
        return;
    }
    startAndLogFailure(m_screens.tables.addTable(m_context), u"adding the table"_s);
}

// Looks the id up again, since the table may have left the free list after its row was drawn. In
// that case the sound plays and nothing is sent.
void AddTablePage::onDeleteTablePressed(const QString& tableId)
{
    AudioFeedback::playButtonSound();
    const QList<TableDetailsModel>& free = m_screens.tables.inactiveCartTables;
    const auto entry = std::find_if(
        free.cbegin(), free.cend(), [&tableId](const TableDetailsModel& table) { return table.id == tableId; });
    if (entry == free.cend())
        return;
    // The window, not the row, hears the outcome: the rows are replaced while the request runs.
    startAndLogFailure(m_screens.tables.deleteTable(m_context, entry->id), u"deleting the table"_s);
}

void AddTablePage::onBackPressed()
{
    m_context.pop();
}

// The refresh is started but not waited for. It works on the provider and the window, and
// returning true lets the page close meanwhile.
bool AddTablePage::onWillPop()
{
    AudioFeedback::playButtonSound();
    startAndLogFailure(m_screens.tables.getTables(m_context), u"the table lists"_s);
    return true;
}

void AddTablePage::resizeEvent(QResizeEvent* event)
{
    SystemBackPage::resizeEvent(event);
    fitColumn();
}

// Fits the column to the window and may change its form. A phone width is used in full; otherwise
// a window 1200 wide gives 1200 / 1.5 = 800, less 35 on each side, so 730 for the rows.
void AddTablePage::fitColumn()
{
    const double width = screenWidth(this) > 0 ? screenWidth(this) : double(this->width());
    const bool phone = Responsive::isMobile(width);
    m_column->setFixedWidth(int(phone ? width : width / 1.5));
    m_topGap->setFixedHeight(phone ? 20 : 50);
    const int side = phone ? 25 : 35;
    m_columnLayout->setContentsMargins(side, 0, side, 0);
    // A window that crosses the phone width gets the other form of the field and the button.
    if (phone != m_phoneForm && m_controls) {
        // Updated along with the swap, so further resizing on the same side of the limit leaves
        // the controls, and the focus in the field, alone.
        m_phoneForm = phone;
        QWidget* fresh = controls(phone);
        // The layout hands back the old widget's item, which is ours to delete.
        delete m_columnLayout->replaceWidget(m_controls, fresh);
        m_controls->hide();
        m_controls->deleteLater();
        m_controls = fresh;
    }
}
