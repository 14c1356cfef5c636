/*
 * Builds the receipt settings page from one static table. Each table entry joins a label and a key
 * to the pair of LocalDatabase functions that read and write the switch, so both forms are plain
 * loops over the same list and a toggle needs to know only its key. The page holds an app bar and,
 * below it, one scroll area with either the list or the grid form. A resize that changes
 * isMobile() replaces that form, and its new toggles read the stored switches again. A flip
 * travels from SegmentedToggle through getOnToggle to the entry's save function.
 */
#include "view/printer/cashier_printer_settings.h"

#include "data/local_database.h"
#include "providers/audio_feedback.h"
#include "providers/started_task.h"
#include "providers/ui.h"
#include "view/common_helper.h"
#include "view/responsive.h"
#include "view/segmented_toggle.h"
#include "view/styles.h"
#include "view/text_label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr QRgb orange = 0xFFFF5722;

// Searches the table from the front, so a duplicate key would reach the first match only. The
// returned reference points into a static list and stays valid after the call. The fallback needs
// the table to hold at least one entry.
const ReceiptSectionSwitch& switchOf(const QString& key)
{
    const auto& all = receiptSectionSwitches();
    for (const ReceiptSectionSwitch& entry : all)
        if (entry.key == key)
            return entry;
    return all.first();
}

// Shared by both forms, so a change here alters the list and the grid alike. The text has stretch
// 1 and takes the width that the fixed 23 pixel icon column leaves.
QWidget* iconNameRow(const QString& label)
{
    auto* part = new QWidget;
    part->setObjectName(u"sectionLabel"_s);
    auto* layout = new QHBoxLayout(part);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* icon = new QLabel;
    icon->setFixedWidth(23);
    icon->setPixmap(tintedIcon(u":/assets/icons/click.svg"_s, QColor::fromRgba(orange), 20));
    layout->addWidget(icon);
    auto* text = CommonHelper().labelCommonWithColor(
        label, {.color = 0xFF000000, .fontsize = 14, .marginBottom = 0, .maxLines = 2, .weight = 400});
    text->setObjectName(u"sectionLabelText"_s);
    layout->addWidget(text, 1, Qt::AlignVCenter);
    return part;
}

QWidget* toggleWidget(const QString& key, QSize segment)
{
    // The stored state goes in through the constructor, before the signal is connected, so setting
    // the first position can't play the sound or write the switch back.
    auto* toggle = new SegmentedToggle({u"Off"_s, u"On"_s}, getInitialLabelIndex(key), segment);
    toggle->setObjectName(key);
    // The lambda keeps its own copy of the key, because the reference passed in may not live as
    // long as the toggle. With the toggle as context object, the connection ends when the form is
    // deleted.
    QObject::connect(toggle, &SegmentedToggle::toggled, toggle,
        [key](int index) { startAndLogFailure(getOnToggle(key, index), u"saving a receipt switch"_s); });
    return toggle;
}

} // namespace

const QList<ReceiptSectionSwitch>& receiptSectionSwitches()
{
    using L = LocalDatabase;
    // Built once, on the first call. The order matters twice: it is the order on the page, and the
    // first entry is the one an unknown key falls back to. Keys must be unique, since they serve
    // both for the lookup and as the object names of the toggles. A new entry here appears in both
    // forms without further changes, but its getter and saver must belong to the same switch.
    static const QList<ReceiptSectionSwitch> all = {
        {u"Order Details Heading"_s, u"isOrderDetailsHeadingToBePrintedForCashier"_s,
            &L::getIsOrderDetailsHeadingToBePrintedForCashier, &L::saveIsOrderDetailsHeadingToBePrintedForCashier},
        {u"Paid/Not Paid"_s, u"isPaidNotPaidToBePrintedForCashier"_s, &L::getIsPaidNotPaidToBePrintedForCashier,
            &L::saveIsPaidNotPaidToBePrintedForCashier},
        {u"Transaction Date"_s, u"isTransactionDateToBePrintedForCashier"_s,
            &L::getIsTransactionDateToBePrintedForCashier, &L::saveIsTransactionDateToBePrintedForCashier},
        {u"Order Id"_s, u"isOrderIdToBePrintedForCashier"_s, &L::getIsOrderIdToBePrintedForCashier,
            &L::saveIsOrderIdToBePrintedForCashier},
        {u"Customer Details section"_s, u"isCustomerDetailsToBePrintedForCashier"_s,
            &L::getIsCustomerDetailsToBePrintedForCashier, &L::saveIsCustomerDetailsToBePrintedForCashier},
        {u"Order Type section"_s, u"isOrderTypeToBePrintedForCashier"_s, &L::getIsOrderTypeToBePrintedForCashier,
            &L::saveIsOrderTypeToBePrintedForCashier},
        {u"Payment Type section"_s, u"isPaymentTypeToBePrintedForCashier"_s, &L::getIsPaymentTypeToBePrintedForCashier,
            &L::saveIsPaymentTypeToBePrintedForCashier},
        {u"Less Voucher"_s, u"isLessVoucherToBePrintedForCashier"_s, &L::getIsLessVoucherToBePrintedForCashier,
            &L::saveIsLessVoucherTotalToBePrintedForCashier},
        {u"Points Discount"_s, u"isPointsToBePrintedForCashier"_s, &L::getIsPointsToBePrintedForCashier,
            &L::saveIsPointsToBePrintedForCashier},
        {u"Sub Total"_s, u"isSubTotalToBePrintedForCashier"_s, &L::getIsSubTotalToBePrintedForCashier,
            &L::saveIsSubTotalToBePrintedForCashier},
        {u"Delivery Fee"_s, u"isDeliveryFeeToBePrintedForCashier"_s, &L::getIsDeliveryFeeToBePrintedForCashier,
            &L::saveIsDeliveryFeeToBePrintedForCashier},
        {u"Packaging Fee"_s, u"isPackagingFeeToBePrintedForCashier"_s, &L::getIsPackagingFeeToBePrintedForCashier,
            &L::saveIsPackagingFeeToBePrintedForCashier},
        {u"Tax"_s, u"isTaxToBePrintedForCashier"_s, &L::getIsTaxToBePrintedForCashier,
            &L::saveIsTaxToBePrintedForCashier},
        {u"Total"_s, u"isTotalToBePrintedForCashier"_s, &L::getIsTotalToBePrintedForCashier,
            &L::saveIsTotalToBePrintedForCashier},
        {u"Merchant Details section"_s, u"isMerchantDetailsToBePrintedForCashier"_s,
            &L::getIsMerchantDetailsToBePrintedForCashier, &L::saveIsMerchantDetailsToBePrintedForCashier},
        {u"Thank You section"_s, u"isThankYouToBePrintedForCashier"_s, &L::getIsThankYouToBePrintedForCashier,
            &L::saveIsThankYouToBePrintedForCashier},
    };
    return all;
}

int getInitialLabelIndex(const QString& key)
{
    return switchOf(key).get() ? 1 : 0;
}

// The key is taken by value so that the coroutine frame owns a copy for as long as the save takes.
// The sound comes before the first suspension point, so it doesn't wait for the write.
QCoro::Task<void> getOnToggle(QString key, int index)
{
    AudioFeedback::playButtonSound();
    co_await switchOf(key).save(index != 0);
}

void onBackButtonPressed(Ui& context)
{
    popWithButtonSound(context);
}

// The page keeps a reference to openerContext for the back button and for each resize, so that
// object must outlive the page.
CashierPrinterSettings::CashierPrinterSettings(Ui& openerContext, ConnectivityProvider& connectivity, QWidget* parent)
    : QWidget(parent)
    , m_context(openerContext)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(u"CashierPrinterSettings"_s);
    setBackgroundColor(this, Qt::white);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(CommonHelper().appbarCommon(
        u"Receipt Print Settings"_s, openerContext, connectivity, [this] { onBackButtonPressed(m_context); }));
    // Comes last because build appends the form to m_layout, which must already hold the app bar
    // to keep it on top.
    build();
}

QString CashierPrinterSettings::formName() const
{
    // The name is that of the scroll area, which build copies from the form inside it.
    return m_form ? m_form->objectName() : QString();
}

void CashierPrinterSettings::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Compares with the kind of form now shown, so dragging the window within one size class keeps
    // the form and its scroll position. Only crossing the boundary rebuilds it.
    if (m_context.isMobile() != m_mobileForm)
        build();
}

void CashierPrinterSettings::build()
{
    // Recorded first, so that the next resize compares against the form built here.
    m_mobileForm = m_context.isMobile();
    // Null on the first call, where delete does nothing. Later, deleting the scroll area also
    // deletes the form and toggles it owns and takes it out of m_layout, so two forms never stand
    // below each other.
    delete m_form;
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    QWidget* form = m_mobileForm ? static_cast<QWidget*>(new ListViewCashierPrinterSettings)
                                 : static_cast<QWidget*>(new GridViewCashierPrintSettings);
    scroll->setWidget(form);
    scroll->setObjectName(form->objectName());
    m_form = scroll;
    m_layout->addWidget(scroll, 1);
}

ListViewCashierPrinterSettings::ListViewCashierPrinterSettings(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"ListViewCashierPrinterSettings"_s);
    setBackgroundColor(this, Qt::white);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const ReceiptSectionSwitch& entry : receiptSectionSwitches()) {
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(20, 10, 20, 10);
        QWidget* label = listViewIconNameRow(this, entry.label);
        label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        m_labelParts.append(label);
        rowLayout->addWidget(label, 1);
        // Gives the spare width somewhere to go once the label has reached the maximum set in
        // resizeEvent.
        rowLayout->addStretch(0);
        rowLayout->addWidget(listViewToggleWidget(entry.key));
        layout->addWidget(row);
        layout->addWidget(dividerCommon());
    }
    layout->addStretch(1);
}

void ListViewCashierPrinterSettings::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The label part takes 0.55 of the window's width, less where the row has not that much room.
    const int part = qRound(window()->width() * 0.55);
    // A window 400 pixels wide caps each label part at 220. This can't be done in the constructor:
    // the form has no parent there, so window() would return the form itself instead of the page's
    // window.
    for (QWidget* label : std::as_const(m_labelParts))
        label->setMaximumWidth(part);
}

QWidget* ListViewCashierPrinterSettings::listViewIconNameRow(QWidget*, const QString& label)
{
    return iconNameRow(label);
}

QWidget* ListViewCashierPrinterSettings::listViewToggleWidget(const QString& key)
{
    // Smaller segments than the grid's 72 by 40, to leave room for the label on a narrow window.
    return toggleWidget(key, {50, 30});
}

GridViewCashierPrintSettings::GridViewCashierPrintSettings(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"GridViewCashierPrintSettings"_s);
    setBackgroundColor(this, Qt::white);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* grid = new QGridLayout;
    grid->setSpacing(0);
    const auto& all = receiptSectionSwitches();
    for (int i = 0; i < all.size(); ++i) {
        auto* cell = new QFrame;
        cell->setObjectName(u"sectionCell"_s);
        // The selector names the cell, so the border isn't inherited by the icon, text and toggle
        // inside it.
        cell->setStyleSheet(u"#sectionCell { border: 0.5px solid #BDBDBD; }"_s);
        cell->setMinimumHeight(64);
        auto* cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(20, 8, 20, 8);
        cellLayout->addWidget(gridViewIconNameRow(all.at(i).label), 1);
        cellLayout->addWidget(gridViewToggleWidget(all.at(i).key));
        // Fills the grid row by row: entry 5 lands in row 2, column 1, and the 16 entries take 8
        // rows. An odd number of entries would leave the last right-hand place empty.
        grid->addWidget(cell, i / 2, i % 2);
    }
    outer->addLayout(grid);
    outer->addStretch(1);
}

QWidget* GridViewCashierPrintSettings::gridViewIconNameRow(const QString& label)
{
    return iconNameRow(label);
}

QWidget* GridViewCashierPrintSettings::gridViewToggleWidget(const QString& key)
{
    return toggleWidget(key, {72, 40});
}
