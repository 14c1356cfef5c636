/*
 * Lets the user choose a customer through a field that opens a popup with a search box. Each
 * search runs as a coroutine against the server and its answer replaces the result list; a click
 * on a row emits chosen, the field runs its callback and then reads its label again from the
 * customer provider. The chosen customer lives in that provider, not in these widgets. The
 * surrounding selector adds the buttons that clear the customer and open the add-customer form,
 * and passes on whether it is the phone variant.
 */
#include "view/cart/customer_dropdown.h"

#include "providers/audio_feedback.h"
#include "providers/customer_info_provider.h"
#include "providers/order_provider.h"
#include "providers/started_task.h"
#include "view/cart/add_customer.h"
#include "view/cart/cart_handlers.h"
#include "view/cart/cart_joins.h"
#include "view/cart/table_dropdown.h"
#include "view/common_helper.h"
#include "view/constant_colors.h"
#include "view/main_window.h"
#include "view/others_helper.h"
#include "view/text_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QIcon addPersonIcon()
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(10, 6, 16, 16)); // the head
    // Angles are in sixteenths of a degree, so 180 * 16 is a half turn and draws the upper half of
    // the circle, from y 24 down to its centre at y 39.
    painter.drawChord(QRectF(3, 24, 30, 30), 0, 180 * 16); // the shoulders
    painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    // The two strokes cross at (39, 21), right of the figure, and form the plus.
    painter.drawLine(39, 14, 39, 28);
    painter.drawLine(32, 21, 46, 21);
    return QIcon(pixmap);
}

namespace {

// The same 12 pixels as the left padding in the field's style sheet; the field paints its text
// itself and has to apply the inset on its own.
constexpr int fieldTextInset = 12;

} // namespace

// As a Qt::Popup the menu is a window of its own that closes on a click outside, though its parent
// still owns it.
CustomerSearchMenu::CustomerSearchMenu(const CartScreens& screens, QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , m_screens(screens)
{
    setObjectName(u"customerSearchMenu"_s);
    setFrameShape(QFrame::StyledPanel);
    setMaximumHeight(maxHeight);
    setStyleSheet(u"#customerSearchMenu { background: white; border: 1px solid %1; }"_s.arg(cssColor(cc.borderColor)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    m_search = new QLineEdit;
    m_search->setObjectName(u"customerSearchBox"_s);
    m_search->setStyleSheet(
        u"QLineEdit { border: 1px solid %1; border-radius: 4px; padding: 6px; font-size: 16px; }"_s.arg(
            cssColor(cc.paragraphColor)));
    layout->addWidget(m_search);

    // The order in which the pages are added is their meaning: 0 is the spinner, 1 the results, 2
    // the empty text. state(), search() and showCustomers() use these numbers.
    m_stack = new QStackedWidget;
    auto* spinnerBox = new QWidget;
    spinnerBox->setFixedHeight(70);
    auto* spinnerLayout = new QHBoxLayout(spinnerBox);
    spinnerLayout->addWidget(OthersHelper().showLoading(QColor::fromRgba(cc.primaryColor)), 0, Qt::AlignCenter);
    m_stack->addWidget(spinnerBox);
    m_results = new QListWidget;
    m_results->setObjectName(u"customerResults"_s);
    m_results->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The rows read as the field and the search box above them do.
    m_results->setFont(fontOf(16));
    m_stack->addWidget(m_results);
    auto* empty = textOf(u"No data found"_s, 16, 400, QColor::fromRgba(cc.paragraphColor));
    empty->setObjectName(u"noCustomers"_s);
    empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(empty);
    layout->addWidget(m_stack, 1);

    m_delay = new QTimer(this);
    m_delay->setSingleShot(true);
    m_delay->setInterval(searchDelayMs);
    connect(m_delay, &QTimer::timeout, this, &CustomerSearchMenu::search);
    // Each change starts the wait again, so a search goes out once typing pauses.
    connect(m_search, &QLineEdit::textEdited, m_delay, qOverload<>(&QTimer::start));
    connect(m_results, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = m_results->row(item);
        if (row < 0 || row >= m_customers.size())
            return;
        // Copied out of the list, so the receiver's reference stays valid even if a new answer
        // replaces m_customers while the signal is handled. The popup is hidden first, so handlers
        // run with it already closed.
        const CustomerDetailsModel customer = m_customers.at(row);
        hide();
        emit chosen(customer);
    });
}

QString CustomerSearchMenu::state() const
{
    switch (m_stack->currentIndex()) {
    case 0:
        return u"spinner"_s;
    case 1:
        return u"results"_s;
    default:
        return u"empty"_s;
    }
}

void CustomerSearchMenu::search()
{
    // A search started directly replaces one that is still waiting for its delay; otherwise the
    // same text would be asked for again when the timer fires.
    m_delay->stop();
    m_stack->setCurrentIndex(0);
    // The number is raised before the request goes out, which makes the answers of all earlier
    // searches stale at once.
    startAndLogFailure(runSearch(this, m_screens, m_search->text(), ++m_searches), u"the customer search"_s);
}

// Static, with a QPointer to the menu and everything else by value, because the menu can be
// deleted while the request is under way. The coroutine then still finishes, but shows nothing.
QCoro::Task<void> CustomerSearchMenu::runSearch(
    QPointer<CustomerSearchMenu> self, CartScreens screens, QString text, quint64 number)
{
    QList<CustomerDetailsModel> found;
    try {
        auto searching = cartjoin::getFilteredCustomers(screens.customers, screens.window, std::move(text));
        found = co_await std::move(searching);
    } catch (const std::exception& error) {
        qWarning().noquote() << "the customer search failed:" << QString::fromStdString(error.what());
    }
    // If search 2 is answered after search 3 has begun, 2 no longer equals m_searches and its
    // result is dropped.
    if (self && number == self->m_searches)
        self->showCustomers(found);
}

void CustomerSearchMenu::showCustomers(const QList<CustomerDetailsModel>& customers)
{
    // Kept in the same order as the list items, since a clicked row number is used as an index
    // into it.
    m_customers = customers;
    m_results->clear();
    for (const CustomerDetailsModel& customer : customers)
        m_results->addItem(customerLabel(customer));
    m_stack->setCurrentIndex(customers.isEmpty() ? 2 : 1);
}

CustomerChoiceField::CustomerChoiceField(const CartScreens& screens, OnChosen onChosen, QWidget* parent)
    : QPushButton(parent)
    , m_screens(screens)
    , m_onChosen(std::move(onChosen))
{
    setObjectName(u"customerField"_s);
    setMinimumHeight(48);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(u"QPushButton { background: white; border: 1px solid %1; border-radius: 8px;"
                  " padding: 0 %3px 0 12px; font-size: 16px; color: %2; text-align: left; }"_s.arg(
                      cssColor(cc.borderColor), cssColor(cc.headingColor), QString::number(dropdownArrowBox)));
    connect(this, &QPushButton::clicked, this, &CustomerChoiceField::openMenu);
    connect(&screens.customers, &CustomerInfoProvider::changed, this, &CustomerChoiceField::refresh);
    // A choice in a selector is written without a notification of the customers: the field shows it with the
    // cart's next notification, as a panel that builds again would.
    connect(&screens.order, &OrderProvider::changed, this, &CustomerChoiceField::refresh);
    refresh();
}

void CustomerChoiceField::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // With the text cleared the style draws only the frame and background. The label is then drawn
    // by hand, because it must be cut before the arrow.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect room = rect().adjusted(fieldTextInset, 0, -dropdownArrowBox, 0);
    painter.setPen(QColor::fromRgba(cc.headingColor));
    painter.drawText(
        room, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
    // The arrow is painted through the widget, not through this painter, and a widget can have
    // only one active painter at a time.
    painter.end();
    paintDropdownArrow(this);
}

// The button holds the full label and only the painting shortens it; the tooltip shows the full
// label too.
void CustomerChoiceField::refresh()
{
    const QString label = customerLabel(m_screens.customers.selectedCustomer);
    setText(label);
    setToolTip(label);
}

// The menu is made at the first opening and reused. It therefore opens with the text still in its
// search box and searches for that again.
void CustomerChoiceField::openMenu()
{
    if (!m_menu) {
        m_menu = new CustomerSearchMenu(m_screens, this);
        connect(m_menu, &CustomerSearchMenu::chosen, this, [this](const CustomerDetailsModel& customer) {
            if (m_onChosen)
                m_onChosen(customer);
            // Reads the provider and not the argument, so the field shows what the callback really
            // selected.
            refresh();
        });
    }
    // At least 260 pixels wide: a field of 200 gets a menu of 260, one of 400 a menu of 400.
    m_menu->setFixedWidth(std::max(width(), 260));
    m_menu->resize(m_menu->width(), CustomerSearchMenu::maxHeight);
    m_menu->move(mapToGlobal(QPoint(0, height())));
    m_menu->show();
    m_menu->searchBox()->setFocus();
    m_menu->search();
}

CustomerDropdown::CustomerDropdown(const CartScreens& screens, QWidget* parent)
    : CustomerDropdown(screens, false, parent)
{
}

// Both variants are built here; phone changes only the object name and what is passed to the
// add-customer form.
CustomerDropdown::CustomerDropdown(const CartScreens& screens, bool phone, QWidget* parent)
    : QWidget(parent)
    , m_screens(screens)
    , m_phone(phone)
{
    setObjectName(phone ? u"CustomerDropdownMobile"_s : u"CustomerDropdown"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->addWidget(textOf(u"Customer"_s, 18, 600, QColor::fromRgba(cc.labelColor)), 1);
    auto* clear = new QPushButton(u"Clear Customer"_s);
    clear->setObjectName(u"clearCustomerButton"_s);
    clear->setCursor(Qt::PointingHandCursor);
    clear->setStyleSheet(u"QPushButton { background: %1; color: white; font-size: 14px; border: none;"
                         " border-radius: 6px; padding: 6px 12px; }"_s.arg(cssColor(cc.primaryColor)));
    connect(clear, &QPushButton::clicked, this, [this] { onClearCustomerPressed(m_screens); });
    header->addWidget(clear);
    layout->addLayout(header);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // The callback captures this, which is sound because the field becomes a child of this widget
    // and is deleted with it.
    m_field = new CustomerChoiceField(
        screens, [this](const CustomerDetailsModel& customer) { onCustomerSelected(m_screens, customer); });
    row->addWidget(m_field, 1);
    auto* add = new QToolButton;
    add->setObjectName(u"addCustomerButton"_s);
    add->setIcon(addPersonIcon());
    add->setIconSize(QSize(28, 28));
    add->setFixedSize(48, 48);
    add->setCursor(Qt::PointingHandCursor);
    add->setStyleSheet(
        u"QToolButton { background: %1; border: none; border-radius: 8px; }"_s.arg(cssColor(cc.primaryColor)));
    connect(add, &QToolButton::clicked, this, [this] {
        AudioFeedback::playButtonSound();
        AddCustomer::open(m_screens, m_phone);
    });
    row->addWidget(add);
    layout->addLayout(row);
}

CustomerDropdownMobile::CustomerDropdownMobile(const CartScreens& screens, QWidget* parent)
    : CustomerDropdown(screens, true, parent)
{
}
