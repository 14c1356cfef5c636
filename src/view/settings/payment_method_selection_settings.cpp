/*
 * Shows the provider's payment options as rows and passes the user's choice back to the provider.
 * Each change notice runs refresh, which rebuilds the rows only when the option list differs from
 * the copy it was built from, and then sets the marks again. A click on a radio or a tap on a
 * title goes to choose, which starts storing the option as the default. The rows and the copied
 * list share their indexes, so they have to be replaced together.
 */
#include "view/settings/payment_method_selection_settings.h"

#include "providers/audio_feedback.h"
#include "providers/order_provider.h"
#include "providers/started_task.h"
#include "view/common_helper.h"
#include "view/main_window.h"
#include "view/network_image.h"
#include "view/printer/cashier_printer_settings.h"
#include "view/settings/tap_area.h"
#include "view/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The 30 by 30 logo, with an orange busy ring until the image has come (or could not be had).
QWidget* paymentLogo(const QString& url)
{
    auto* logo = new QLabel;
    logo->setObjectName(u"paymentLogo"_s);
    logo->setFixedSize(30, 30);
    logo->setAlignment(Qt::AlignCenter);
    logo->setStyleSheet(u"QLabel { border: 3px solid %1; border-radius: 15px; }"_s.arg(
        QColor::fromRgba(CommonHelper().cc.primaryColor).name()));
    // The label is the connection's context, so an image that arrives after its row was deleted
    // calls nothing.
    QObject::connect(ImageLoader::load(url, logo), &ImageLoader::finished, logo, [logo](const QImage& image) {
        // The ring goes on either outcome; a null image leaves an empty 30 by 30 space.
        logo->setStyleSheet(QString());
        if (!image.isNull())
            logo->setPixmap(QPixmap::fromImage(image.scaled(30, 30, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    });
    return logo;
}

} // namespace

PaymentMethodSelectionSettings::PaymentMethodSelectionSettings(
    MainWindow& context, ConnectivityProvider& connectivity, OrderProvider& orders, QWidget* parent)
    : QWidget(parent)
    , m_orders(orders)
{
    setObjectName(u"PaymentMethodSelectionSettings"_s);
    setBackgroundColor(this, Qt::white);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CommonHelper().appbarCommon(
        u"Default Payment Method"_s, context, connectivity, [&context] { onBackButtonPressed(context); }));

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* area = new QWidget;
    setBackgroundColor(area, Qt::white);
    m_list = new QVBoxLayout(area);
    m_list->setContentsMargins(16, 10, 16, 10);
    m_list->setSpacing(0);
    scroll->setWidget(area);
    layout->addWidget(scroll, 1);

    // The notice only tells of later changes, so the first fill needs the direct call that
    // follows.
    connect(&m_orders, &OrderProvider::changed, this, &PaymentMethodSelectionSettings::refresh);
    refresh();
}

void PaymentMethodSelectionSettings::refresh()
{
    const CommonHelper helper;
    // An empty option list equals the initial m_builtFrom; m_built makes the first call build even
    // then.
    if (!m_built || m_builtFrom != m_orders.paymentOptionsList) {
        m_built = true;
        m_builtFrom = m_orders.paymentOptionsList;
        // A tap's own notice can land here: the old rows go once their click has ended.
        for (const Row& row : std::as_const(m_rows)) {
            QWidget* rowWidget = row.radio->parentWidget();
            // Deletion waits for the event loop, so the old row is hidden now or it would show
            // beside the new ones.
            rowWidget->hide();
            rowWidget->deleteLater();
        }
        m_rows.clear();
        // Deleting a layout item leaves its widget alive, which is why the rows are deleted
        // separately above. The loop also removes the old stretch.
        while (m_list->count() > 0)
            delete m_list->takeAt(0);
        for (int i = 0; i < m_builtFrom.size(); ++i) {
            const PaymentOptionModel& option = m_builtFrom.at(i);
            auto* rowWidget = new QWidget;
            rowWidget->setObjectName(u"paymentOptionRow"_s);
            auto* rowLayout = new QHBoxLayout(rowWidget);
            rowLayout->setContentsMargins(0, 8, 0, 8);
            rowLayout->setSpacing(12);
            auto* radio = new QRadioButton;
            radio->setObjectName(u"paymentOptionRadio"_s);
            // The marks come from the provider through refresh and not from Qt's grouping, so rows
            // that share a code can be on together.
            radio->setAutoExclusive(false);
            radio->setStyleSheet(u"QRadioButton::indicator:checked { background: %1; border: 2px solid %1;"
                                 " border-radius: 7px; }"_s.arg(QColor::fromRgba(helper.cc.primaryColor).name()));
            // The lambda holds the row's index, not the option; choose looks the option up in
            // m_builtFrom.
            connect(radio, &QRadioButton::clicked, this, [this, i] { choose(i, false); });
            rowLayout->addWidget(radio);
            // The logo and the name; a tap on them chooses the option with the button sound.
            auto* title = new TapArea;
            title->setObjectName(u"paymentOptionTitle"_s);
            title->setCursor(Qt::PointingHandCursor);
            title->onTap = [this, i] { choose(i, true); };
            auto* titleLayout = new QHBoxLayout(title);
            titleLayout->setContentsMargins(0, 0, 0, 0);
            titleLayout->setSpacing(10);
            titleLayout->addWidget(paymentLogo(option.payment_logo.value_or(QString())));
            auto* name = textOf(option.payment_name.value_or(QString()), 17, 400, Qt::black);
            name->setObjectName(u"paymentOptionName"_s);
            name->setMaxLines(2);
            titleLayout->addWidget(name, 1);
            rowLayout->addWidget(title, 1);
            m_list->addWidget(rowWidget);
            // Appended in the order of m_builtFrom: the marking loop below reads both lists with
            // the same index.
            m_rows << Row {radio, title, name};
        }
        // Takes up the spare height so that a short list stays at the top.
        m_list->addStretch(1);
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows.at(i);
        // The group's value is the default's code: every row of that code is on. No default ("")
        // marks nothing, also not an option that came without a code.
        const QString& chosen = m_orders.defaultPaymentCode;
        row.radio->setChecked(!chosen.isEmpty() && m_builtFrom.at(i).payment_code.value_or(QString()) == chosen);
        // The name's colour follows the default's index, not its code. With two rows of one code
        // and a default index of 1, both radios are on but only the second name is coloured.
        setTextColor(row.name, QColor::fromRgba(
            m_orders.defaultPaymentIndex == i ? helper.cc.primaryColor : helper.cc.paragraphColor));
    }
}

void PaymentMethodSelectionSettings::choose(int index, bool withSound)
{
    if (withSound)
        AudioFeedback::playButtonSound();
    // The index was captured when the row was built, so it is checked against the current list
    // before use. The sound has played by then, even if the index is refused.
    if (index < 0 || index >= m_builtFrom.size())
        return;
    // The option is handed over with its index, and a failure of the started task goes to the log
    // under this text.
    startAndLogFailure(
        m_orders.selectDefaultPaymentOption(index, m_builtFrom.at(index)), u"storing the default payment option"_s);
}
