#include "view/checkout/payment_dialog.h"

#include "data/local_database.h"
#include "model/number_text.h"
#include "providers/audio_feedback.h"
#include "providers/order_provider.h"
#include "providers/started_task.h"
#include "providers/table_provider.h"
#include "view/catalogue/flow_layout.h"
#include "view/checkout/cart_alert_dialog.h"
#include "view/common_helper.h"
#include "view/custom_input.h"
#include "view/main_window.h"
#include "view/network_image.h"
#include "view/others_helper.h"
#include "view/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString windcave = u"windcave"_s;
constexpr QRgb boxBorder = 0x809E9E9E;
constexpr QRgb greyButton = 0x339E9E9E;
constexpr QRgb greyButtonText = 0x80000000;

QString money(const QString& symbol, double value)
{
    // -0 shows as 0.00, never as "-0.00".
    const double shown = value == 0 ? 0.0 : value;
    return symbol + QString::number(shown, 'f', 2);
}

// One option: its logo and its name, drawn selected in the accent colour.
class PaymentTile : public QFrame
{
public:
    PaymentTile(const PaymentOptionModel& option, bool selected, bool mobile, std::function<void()> onTap)
        : m_onTap(std::move(onTap))
    {
        setObjectName(u"paymentTile"_s);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_StyledBackground, true);
        const QString fill = selected ? cssColor(cc.primaryColor) : u"#ffffffff"_s;
        const QString border = selected ? u"none"_s : u"1px solid "_s + cssColor(cc.borderColor);
        setStyleSheet(u"#paymentTile { background-color: %1; border: %2; border-radius: 8px; }"_s.arg(fill, border));
        setProperty("selected", selected);

        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 0, 10, 0);
        layout->setSpacing(8);
        const int logoSide = mobile ? 25 : 30;
        auto* logo = new QLabel(this);
        logo->setObjectName(u"paymentLogo"_s);
        logo->setFixedSize(logoSide, logoSide);
        connect(ImageLoader::load(option.payment_logo.value_or(QString()), logo), &ImageLoader::finished, logo,
            [logo, logoSide](const QImage& image) {
                if (!image.isNull())
                    logo->setPixmap(QPixmap::fromImage(
                        image.scaled(logoSide, logoSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
            });
        layout->addWidget(logo);
        const QString name = option.payment_name.value_or(QString());
        auto* text
            = textOf(name, mobile ? 15 : 16, 500, selected ? QColor(Qt::white) : QColor::fromRgba(cc.paragraphColor));
        text->setObjectName(u"paymentName"_s);
        text->setMaxLines(2);
        layout->addWidget(text, 0, Qt::AlignVCenter);
        if (mobile) {
            // As wide as the logo and the name on one line: the row scrolls sideways when they are many.
            setFixedHeight(50);
            text->setMinimumWidth(text->sizeHint().width());
            // Polished first: the style sheet's border narrows the room inside the tile.
            ensurePolished();
            setFixedWidth(sizeHint().width());
        } else {
            // 15 for each character of the name, and never narrower than the logo and the name need.
            setFixedHeight(55);
            setMinimumWidth(std::max(int(name.size()) * 15, logoSide + 28 + text->sizeHint().width()));
        }
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        if (rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// A read-only amount: its caption and, below it, the value in a large title, in a bordered box.
QWidget* amountBox(const QString& label, QLabel*& value, bool mobile, const QString& name)
{
    auto* box = new QFrame;
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setStyleSheet(u"#%1 { border: 1px solid %2; border-radius: 8px; }"_s.arg(name, cssColor(boxBorder)));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(4);
    layout->addWidget(textOf(label, 14, 400, QColor::fromRgba(cc.paragraphColor)));
    auto* text = textOf({}, mobile ? 18 : 28, 600, QColor::fromRgba(cc.valueColor));
    text->setObjectName(name + u"Value"_s);
    layout->addWidget(text);
    value = text;
    return box;
}

} // namespace

std::optional<double> receivedAmount(const QString& text)
{
    const std::optional<double> amount = parseDecimal(text.trimmed());
    if (!amount || std::isinf(*amount))
        return std::nullopt;
    return amount;
}

std::optional<QString> paymentRefusal(
    const QString& receivedText, double due, bool hasOptions, const QString& paymentProvider)
{
    // Both in cents, as the dialog shows them: the total due tapped into the field is enough, also when the
    // server's total has more decimals than the two on screen.
    std::optional<double> amount = receivedAmount(receivedText);
    if (amount)
        amount = moneyRounded(*amount);
    due = moneyRounded(due);
    const bool chosen = !paymentProvider.isEmpty();
    if (amount && *amount >= due && (!hasOptions || chosen))
        return std::nullopt;
    if (paymentProvider == windcave)
        return std::nullopt;
    if (!amount && hasOptions && !chosen)
        return u"Please enter a suitable amount and a payment method"_s;
    if (!amount)
        return u"Please enter a suitable amount"_s;
    if (*amount < due)
        return u"Entered amount is less than the payable amount"_s;
    if (hasOptions && !chosen)
        return u"Please select a payment method"_s;
    // Only the not-a-number amount comes here.
    return u"Please add all required information"_s;
}

PopupHandle PaymentDialog::open(MainWindow& context, OrderProvider& orders, TableProvider& tables, bool mobile)
{
    // The stored default, when the server offers it; otherwise the choice stays as it is.
    const PaymentOptionModel stored = LocalDatabase::getDefaultPaymentMethod();
    if (stored.payment_code && !stored.payment_code->isEmpty()) {
        for (qsizetype i = 0; i < orders.paymentOptionsList.size(); ++i) {
            if (orders.paymentOptionsList[i].payment_code == stored.payment_code) {
                orders.selectPaymentOption(int(i), orders.paymentOptionsList[i]);
                break;
            }
        }
    }
    // The field starts empty, so no change is due yet: a change left from an earlier opening would be a
    // wrong figure on a cash screen.
    orders.changeAmount = 0;

    auto* dialog = new PaymentDialog(context, orders, tables, mobile);
    CartAlertOptions options;
    options.inset = 0;
    options.widthShare = mobile ? 1.0 : 0.5;
    dialog->m_handle = CartAlertDialog::open(
        context, mobile ? u"createPaymentPopupMobile"_s : u"createPaymentPopup"_s, dialog, std::move(options));
    return dialog->m_handle;
}

PaymentDialog::PaymentDialog(MainWindow& context, OrderProvider& orders, TableProvider& tables, bool mobile)
    : m_context(context)
    , m_orders(&orders)
    , m_tables(&tables)
    , m_mobile(mobile)
{
    setObjectName(u"paymentDialog"_s);
    const CommonHelper helper;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(15);

    auto* title = helper.titleCommon(u"Create payment"_s, mobile ? 20 : 26, cc.headingColor);
    layout->addWidget(title);

    // The tiles, or the spinner while the options load.
    m_spinner = OthersHelper().showLoading(QColor::fromRgba(cc.primaryColor), 20);
    m_spinner->setObjectName(u"paymentOptionsSpinner"_s);
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    if (mobile) {
        auto* scroll = new QScrollArea;
        scroll->setObjectName(u"paymentOptions"_s);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setFixedHeight(50);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(true);
        scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
        // Dragged sideways by touch and by the mouse alike.
        QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
        m_tiles = new QWidget;
        auto* row = new QHBoxLayout(m_tiles);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addStretch();
        scroll->setWidget(m_tiles);
        m_tilesArea = scroll;
    } else {
        m_tiles = new QWidget;
        m_tiles->setObjectName(u"paymentOptions"_s);
        new FlowLayout(m_tiles, 10);
        m_tilesArea = m_tiles;
    }
    layout->addWidget(m_tilesArea);

    QWidget* totalDue = amountBox(u"Total due"_s, m_totalDue, mobile, u"totalDue"_s);
    totalDue->setCursor(Qt::PointingHandCursor);
    totalDue->installEventFilter(this);
    m_payLeftBox = amountBox(u"Pay left"_s, m_payLeft, mobile, u"payLeft"_s);
    m_changeBox = amountBox(u"Change"_s, m_change, mobile, u"change"_s);
    auto* amounts = new QHBoxLayout;
    amounts->setSpacing(10);
    amounts->addWidget(totalDue, 1);
    amounts->addWidget(m_payLeftBox, 1);
    if (mobile) {
        layout->addLayout(amounts);
        layout->addWidget(m_changeBox);
    } else {
        amounts->addWidget(m_changeBox, 1);
        layout->addLayout(amounts);
    }

    // "Received": any text may be typed; Confirm checks it.
    m_receivedBox = new QFrame;
    m_receivedBox->setObjectName(u"received"_s);
    m_receivedBox->setAttribute(Qt::WA_StyledBackground, true);
    m_receivedBox->setStyleSheet(
        u"#received { border: 1px solid %1; border-radius: 8px; }"_s.arg(cssColor(cc.successColor)));
    auto* receivedLayout = new QVBoxLayout(m_receivedBox);
    receivedLayout->setContentsMargins(14, 10, 14, 0);
    receivedLayout->addWidget(textOf(u"Received"_s, 14, 400, QColor::fromRgba(cc.paragraphColor)));
    CustomInput::Options fieldOptions;
    fieldOptions.isNumberField = true;
    fieldOptions.marginBottom = 10;
    fieldOptions.paddingVertical = mobile ? 12 : 16;
    fieldOptions.onChanged = [this](const QString& text) { onReceivedAmountChanged(text); };
    m_received = new CustomInput(m_amountController, u"Amount"_s, TextInputAction::next, {}, fieldOptions);
    m_received->lineEdit()->setObjectName(u"receivedField"_s);
    receivedLayout->addWidget(m_received);
    layout->addWidget(m_receivedBox);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(15);
    ButtonPrimaryOptions grey;
    grey.bgColor = greyButton;
    grey.fontColor = greyButtonText;
    auto* close = helper.buttonPrimary(
        u"Close"_s,
        [this] {
            AudioFeedback::playButtonSound();
            m_context.closePopup(m_handle);
        },
        grey);
    close->setObjectName(u"paymentClose"_s);
    ButtonPrimaryOptions green;
    green.bgColor = cc.successColor;
    m_confirm = helper.buttonPrimary(
        u"Confirm"_s, [this] { onConfirmPaymentPressed(); }, green);
    m_confirm->setObjectName(u"paymentConfirm"_s);
    if (mobile) {
        close->setStyleSheet(close->styleSheet().replace(u"padding: 23px"_s, u"padding: 16px"_s));
        m_confirm->setStyleSheet(m_confirm->styleSheet().replace(u"padding: 23px"_s, u"padding: 16px"_s));
    }
    buttons->addWidget(close, 1);
    buttons->addWidget(m_confirm, 1);
    layout->addLayout(buttons);

    // Its opener has set "Pay left" to this total.
    m_figuresTotal = orders.orderTotalModel.total.value_or(0);
    connect(&orders, &OrderProvider::changed, this, &PaymentDialog::refresh);
    refresh();
}

bool PaymentDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched->objectName() == u"totalDue") {
        if (event->type() == QEvent::MouseButtonPress)
            return true;
        if (event->type() == QEvent::MouseButtonRelease) {
            onTotalDueTapped();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void PaymentDialog::refresh()
{
    OrderProvider* orders = m_orders.data();
    if (!orders)
        return;
    // A reload of the cart that lands while the dialog is open (Proceed tapped before a line change's reload had
    // come) changes the total due: what is left to pay and the change follow it, worked out again from the amount
    // received. The notification of that brings this refresh round again. A dialog that has closed leaves the
    // figures alone: the sale's reset after placing empties the total.
    const double total = orders->orderTotalModel.total.value_or(0);
    if (total != m_figuresTotal && !m_handle.isNull() && m_context.isPopupOpen(m_handle)) {
        m_figuresTotal = total;
        orders->updatePaidAndChange(m_amountController.text());
        return;
    }
    const bool loading = orders->isPaymentOptionsLoading;
    m_spinner->setVisible(loading);
    m_tilesArea->setVisible(!loading);
    rebuildTiles();

    const QString& symbol = orders->currencySymbol;
    m_totalDue->setText(money(symbol, orders->orderTotalModel.total.value_or(0)));
    m_payLeft->setText(money(symbol, orders->payLeftAmount));
    m_change->setText(money(symbol, orders->changeAmount));
    // A card payment takes the amount on the payment page: only the total stays.
    const bool card = orders->paymentProvider == windcave;
    m_payLeftBox->setVisible(!card);
    m_changeBox->setVisible(!card);
    m_receivedBox->setVisible(!card);

    // Once per opening: a server that offers no options is not asked again and again.
    if (!m_fetchStarted && orders->paymentOptionsList.isEmpty() && !loading) {
        m_fetchStarted = true;
        startAndLogFailure(orders->getPaymentOptionsList(m_context, false), u"getPaymentOptionsList"_s);
    }
}

void PaymentDialog::rebuildTiles()
{
    OrderProvider* orders = m_orders.data();
    QStringList builtFrom {QString::number(orders->selectedPaymentIndex)};
    for (const PaymentOptionModel& option : orders->paymentOptionsList)
        builtFrom << option.payment_name.value_or(QString()) << option.payment_logo.value_or(QString());
    if (builtFrom == m_tilesBuiltFrom)
        return;
    m_tilesBuiltFrom = builtFrom;

    QLayout* layout = m_tiles->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The tapped tile may be the one going: it goes once its handler has returned.
            widget->hide();
            widget->setObjectName({});
            widget->deleteLater();
        }
        delete item;
    }
    for (qsizetype i = 0; i < orders->paymentOptionsList.size(); ++i) {
        const int index = int(i);
        auto* tile = new PaymentTile(orders->paymentOptionsList[i], index == orders->selectedPaymentIndex, m_mobile,
            [this, index] { onPaymentOptionTapped(index); });
        tile->setProperty("index", index);
        layout->addWidget(tile);
    }
    if (m_mobile)
        static_cast<QHBoxLayout*>(layout)->addStretch();
}

void PaymentDialog::onPaymentOptionTapped(int index)
{
    AudioFeedback::playButtonSound();
    if (OrderProvider* orders = m_orders.data(); orders && index < orders->paymentOptionsList.size()) {
        // Taken out first: the choice notifies, and the tiles are built again.
        const PaymentOptionModel option = orders->paymentOptionsList[index];
        orders->selectPaymentOption(index, option);
    }
}

void PaymentDialog::onTotalDueTapped()
{
    AudioFeedback::playButtonSound();
    OrderProvider* orders = m_orders.data();
    if (!orders)
        return;
    m_amountController.setText(QString::number(orders->orderTotalModel.total.value_or(0), 'f', 2));
    orders->updatePaidAndChange(m_amountController.text().trimmed());
}

void PaymentDialog::onReceivedAmountChanged(const QString& text)
{
    if (OrderProvider* orders = m_orders.data())
        orders->updatePaidAndChange(text);
}

void PaymentDialog::onConfirmPaymentPressed()
{
    AudioFeedback::playButtonSound();
    if (m_mobile)
        // Once the current frame has been drawn; dropped if the dialog has gone by then.
        QTimer::singleShot(0, this, &PaymentDialog::confirm);
    else
        confirm();
}

void PaymentDialog::confirm()
{
    OrderProvider* orders = m_orders.data();
    // One order per Confirm: taps while the order is being placed do nothing.
    if (!orders || m_placing)
        return;
    const std::optional<QString> refusal = paymentRefusal(m_amountController.text(),
        orders->orderTotalModel.total.value_or(0), !orders->paymentOptionsList.isEmpty(), orders->paymentProvider);
    if (refusal) {
        AudioFeedback::playFailureSound();
        m_context.showMsg(*refusal);
        return;
    }
    m_placing = true;
    m_confirm->setEnabled(false);
    const QString table = m_tables ? m_tables->selectedInactiveTable.id : QString();
    startAndLogFailure(place(this, m_orders, &m_context, table), u"placeOrder"_s);
}

QCoro::Task<void> PaymentDialog::place(
    QPointer<PaymentDialog> dialog, QPointer<OrderProvider> orders, QPointer<MainWindow> context, QString table)
{
    if (orders && context) {
        QCoro::Task<void> placing = orders->placeOrder(*context, table);
        co_await std::move(placing);
    }
    // A refused or failed order leaves the dialog open for another try.
    if (dialog)
        dialog->placingEnded();
}

void PaymentDialog::placingEnded()
{
    m_placing = false;
    m_confirm->setEnabled(true);
}
