/*
 * Shows the printers PrinterProvider has found and turns taps into calls on it. The constructor
 * sets the paper size, starts a scan and the status listeners, then builds the controls. The
 * refresh method copies provider state into the controls and rebuilds the rows; it runs on the
 * provider's changed signal and after each change of a control. A change of transport or of the
 * BLE switch drops the selection and scans again before refreshing. What a row shows is worked out
 * in printerRowState from the database and the selected printer. The provider must outlive the
 * page, whose destructor still uses it.
 */
#include "view/printer/printer_attach.h"

#include "data/local_database.h"
#include "providers/audio_feedback.h"
#include "providers/printer_provider.h"
#include "providers/started_task.h"
#include "providers/ui.h"
#include "view/common_helper.h"
#include "view/printer/printer_row.h"
#include "view/segmented_toggle.h"
#include "view/styles.h"
#include "view/text_label.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Treats a missing value and an empty string alike, so neither can identify a device.
bool hasText(const std::optional<QString>& value)
{
    return value.has_value() && !value->isEmpty();
}

} // namespace

// Android gets Bluetooth, USB and Wifi; iOS gets Bluetooth and Wifi; Windows gets USB and Wifi;
// other platforms get Wifi alone. The list is therefore never empty.
QList<MyPrinterType> offeredPrinterTypes(PlatformProfile platform)
{
    QList<MyPrinterType> types;
    if (platform == PlatformProfile::Android || platform == PlatformProfile::Ios)
        types << MyPrinterType::bluetooth;
    if (platform == PlatformProfile::Android || platform == PlatformProfile::WindowsDesktop)
        types << MyPrinterType::usb;
    types << MyPrinterType::network;
    return types;
}

QString printerTypeLabel(MyPrinterType type)
{
    switch (type) {
    case MyPrinterType::bluetooth:
        return u"Bluetooth"_s;
    case MyPrinterType::usb:
        return u"USB"_s;
    case MyPrinterType::network:
        return u"Wifi"_s;
    }
    // Reached only by a value outside the enumerators above. Without a default case, the compiler
    // can warn when a new transport has no label.
    return {};
}

// No value and an empty string differ here: a printer without an address gets an empty subtitle,
// not none. On Android the decision follows the type chosen in the selector, not the printer's own
// type.
std::optional<QString> printerSubtitle(
    const PrinterDataModel& printer, MyPrinterType chosenType, PlatformProfile platform)
{
    if (platform == PlatformProfile::WindowsDesktop)
        return std::nullopt;
    if (platform == PlatformProfile::Android && chosenType == MyPrinterType::usb)
        return std::nullopt;
    return printer.address.value_or(QString());
}

PrinterRowState printerRowState(
    const PrinterDataModel& device, const PrinterProvider& provider, PlatformProfile platform, const QString& userId)
{
    PrinterRowState state;
    state.saved = LocalDatabase::checkIfADeviceIsSaved(userId, device);
    if (const auto& chosen = provider.selectedPrinter) {
        // USB devices on Windows are compared by name; the other combinations are compared by
        // vendor id.
        const bool byName = device.typePrinter == MyPrinterType::usb && platform == PlatformProfile::WindowsDesktop;
        // A missing value never matches another missing one: two unnamed devices are not the same printer.
        const bool sameDevice = byName ? hasText(device.deviceName) && device.deviceName == chosen->deviceName
                                       : hasText(device.vendorId) && device.vendorId == chosen->vendorId;
        // Either match is enough, so a device without a vendor id can still be recognised by its
        // address.
        const bool sameAddress = hasText(device.address) && device.address == chosen->address;
        state.selected = sameDevice || sameAddress;
        // Goes by name alone, apart from the selected flag. A nameless device matched by its
        // address is shown as selected, yet its test button stays disabled unless it is saved.
        state.testEnabled = hasText(device.deviceName) && chosen->deviceName == device.deviceName;
    }
    // A saved printer can be tested without being selected, because the click handler in buildRow
    // selects it first.
    state.testEnabled = state.testEnabled || state.saved;
    state.subtitle = printerSubtitle(device, provider.defaultPrinterType, platform);
    return state;
}

PrinterAttach::PrinterAttach(
    Ui& openerContext, ConnectivityProvider& connectivity, PrinterProvider& provider, QWidget* parent)
    : QWidget(parent)
    , printerProvider(provider)
    , m_context(openerContext)
{
    setObjectName(u"PrinterAttach"_s);
    setBackgroundColor(this, Qt::white);
    const CommonHelper helper;

    // A stored size other than 80 counts as 58 mm.
    printerProvider.paperSize = LocalDatabase::getPaperSize() == 80 ? escpos::Paper::Mm80 : escpos::Paper::Mm58;
    printerProvider.scan();
    // Both connections are kept so that the destructor can end exactly these two.
    m_bluetoothStatusSubscription = printerProvider.bluetoothStreamInitializer();
    m_usbStatusSubscription = printerProvider.usbStreamInitializer();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(
        helper.appbarCommon(u"Add Printer"_s, openerContext, connectivity, [this] { popWithButtonSound(m_context); }));

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* area = new QWidget;
    setBackgroundColor(area, Qt::white);
    auto* outer = new QHBoxLayout(area);
    auto* column = new QWidget;
    column->setObjectName(u"printerColumn"_s);
    column->setMaximumWidth(400);
    outer->addWidget(column);
    auto* content = new QVBoxLayout(column);
    content->setContentsMargins(0, 10, 0, 10);

    m_types = new QComboBox;
    m_types->setObjectName(u"printerType"_s);
    m_types->setFont(fontOf(16));
    m_types->setMinimumHeight(40);
    for (MyPrinterType type : offeredPrinterTypes(currentPlatformProfile()))
        m_types->addItem(printerTypeLabel(type), QVariant::fromValue(int(type)));
    // The activated signal comes from the user's choice and not from setCurrentIndex, so refresh
    // can't set it off. Picking the current type again also emits it and starts a new scan.
    connect(m_types, &QComboBox::activated, this, [this](int index) {
        const QVariant value = m_types->itemData(index);
        if (!value.isValid())
            return;
        // The type, the cleared selection and the BLE flag are set before scan, so that it starts
        // from the new state and a printer of the former transport doesn't stay selected.
        printerProvider.defaultPrinterType = MyPrinterType(value.toInt());
        printerProvider.selectedPrinter.reset();
        printerProvider.isBle = false;
        printerProvider.scan();
        refresh();
    });
    content->addWidget(m_types);

    auto makeSwitch = [&](const QString& text) {
        auto* box = new QCheckBox(text);
        box->setFont(fontOf(19));
        box->setContentsMargins(20, 0, 0, 0);
        box->setStyleSheet(u"QCheckBox { margin-left: 20px; }"_s);
        content->addWidget(box);
        return box;
    };
    m_ble = makeSwitch(u"This device supports ble (low energy)"_s);
    m_ble->setObjectName(u"bleSwitch"_s);
    // Unlike activated, toggled is also emitted when code changes the box, which is why refresh
    // blocks signals while it sets the state.
    connect(m_ble, &QCheckBox::toggled, this, [this](bool on) {
        printerProvider.isBle = on;
        printerProvider.selectedPrinter.reset();
        printerProvider.scan();
        refresh();
    });
    m_reconnect = makeSwitch(u"reconnect"_s);
    m_reconnect->setObjectName(u"reconnectSwitch"_s);
    // Only stores the choice: the selection stays and no scan starts.
    connect(m_reconnect, &QCheckBox::toggled, this, [this](bool on) {
        printerProvider.reconnect = on;
        refresh();
    });

    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(0);
    content->addLayout(m_rowsLayout);
    content->addStretch(1);
    scroll->setWidget(area);
    layout->addWidget(scroll, 1);

    connect(&printerProvider, &PrinterProvider::changed, this, &PrinterAttach::refresh);
    // The scan began before the changed signal was connected, so this call also picks up devices
    // already found.
    refresh();
}

PrinterAttach::~PrinterAttach()
{
    // Leaving the page ends what it listened to; the found devices and the selection stay in the provider.
    if (printerProvider.discoverySubscription)
        QObject::disconnect(printerProvider.discoverySubscription.get(), nullptr, &printerProvider, nullptr);
    // Only this page's own status listeners end: a home's listener still sends the jobs it holds.
    QObject::disconnect(m_bluetoothStatusSubscription);
    QObject::disconnect(m_usbStatusSubscription);
}

QList<QWidget*> PrinterAttach::rows() const
{
    QList<QWidget*> shown;
    for (const auto& row : m_rows)
        if (row)
            shown << row;
    return shown;
}

void PrinterAttach::refresh()
{
    {
        // Without the blockers, setChecked could emit toggled, and the BLE handler would clear the
        // selection, scan and call refresh again from within this one. They end with this block,
        // before the rows are rebuilt.
        const QSignalBlocker blockTypes(m_types);
        const QSignalBlocker blockBle(m_ble);
        const QSignalBlocker blockReconnect(m_reconnect);
        // A type this platform doesn't offer gives index -1, which leaves the selector without a
        // current item.
        m_types->setCurrentIndex(m_types->findData(int(printerProvider.defaultPrinterType)));
        m_ble->setChecked(printerProvider.isBle);
        m_reconnect->setChecked(printerProvider.reconnect);
        const bool switches = printerProvider.defaultPrinterType == MyPrinterType::bluetooth
            && currentPlatformProfile() == PlatformProfile::Android;
        m_ble->setVisible(switches);
        m_reconnect->setVisible(switches);
    }
    // A row may be rebuilt from inside its own tap.
    for (const auto& row : std::as_const(m_rows))
        if (row) {
            // Hiding takes effect now while the deletion waits for the event loop, so old and new
            // rows don't show together.
            row->hide();
            row->deleteLater();
        }
    m_rows.clear();
    for (const PrinterDataModel& device : std::as_const(printerProvider.foundPrinters)) {
        QWidget* row = buildRow(device);
        m_rowsLayout->addWidget(row);
        m_rows << row;
    }
}

QWidget* PrinterAttach::buildRow(const PrinterDataModel& device)
{
    const PrinterRowState state = printerRowState(
        device, printerProvider, currentPlatformProfile(), LocalDatabase::getUserDetailsWithoutAsync().pos_user_id);
    // Saved takes precedence over selected, so a printer that is both shows the saved icon. One
    // that is neither gets an empty pixmap.
    QString icon;
    if (state.saved)
        icon = u":/assets/icons/saved.svg"_s;
    else if (state.selected)
        icon = u":/assets/icons/check.svg"_s;
    auto* row = new PrinterRow(icon.isEmpty() ? QPixmap() : tintedIcon(icon, QColor::fromRgba(0xFF4CAF50), 24),
        device.deviceName.value_or(QString()), state.subtitle);
    row->setProperty("saved", state.saved);
    row->setProperty("selected", state.selected);

    auto* test = new QPushButton(u"Print test ticket"_s);
    test->setObjectName(u"printTestTicket"_s);
    test->setEnabled(state.testEnabled);
    test->setStyleSheet(
        u"QPushButton { border: 1px solid #FF5722; border-radius: 4px; padding: 6px 10px; color: #FF5722;"
        " background: white; } QPushButton:disabled { border-color: #BDBDBD; color: #9E9E9E; }"_s);
    const bool saved = state.saved;
    // The device and the saved flag are copies from the time the row was built, so the click
    // doesn't depend on foundPrinters, which may have changed since.
    connect(test, &QPushButton::clicked, this, [this, device, saved] {
        // Makes a saved printer the selected one before the test ticket is printed. An unsaved row
        // has its button enabled only when its name equals that of the selection, so the selection
        // is left as it is.
        if (saved)
            printerProvider.selectedPrinter = device;
        printerProvider.printReceiveTest(m_context);
    });
    row->setTrailing(test);
    connect(row, &PrinterRow::tapped, this,
        [this, device] { startAndLogFailure(printerProvider.selectDevice(device), u"selecting a printer"_s); });
    return row;
}
