#pragma once

// "Add Printer": the transport to discover, the devices found, a tap that selects and saves one for the signed-in
// user, and the test ticket. Everything it shows lives in PrinterProvider; the page only passes taps on.

#include "model/account_records.h"
#include "platform/platform_profile.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

class ConnectivityProvider;
class PrinterProvider;
class QCheckBox;
class QComboBox;
class QVBoxLayout;
class Ui;

// How one found device is drawn on the add-printer page.
struct PrinterRowState
{
    bool saved = false;
    bool selected = false;
    std::optional<QString> subtitle;
    bool testEnabled = false;

    friend bool operator==(const PrinterRowState&, const PrinterRowState&) = default;
};

PrinterRowState printerRowState(
    const PrinterDataModel& device, const PrinterProvider& provider, PlatformProfile platform, const QString& userId);
// The transports the selector offers on platform, in order.
QList<MyPrinterType> offeredPrinterTypes(PlatformProfile platform);
QString printerTypeLabel(MyPrinterType type);
// The subtitle of a printer row: none on Windows, none for USB on Android, else the address.
std::optional<QString> printerSubtitle(
    const PrinterDataModel& printer, MyPrinterType chosenType, PlatformProfile platform);

class PrinterAttach : public QWidget
{
    Q_OBJECT
public:
    PrinterAttach(Ui& openerContext, ConnectivityProvider& connectivity, PrinterProvider& printerProvider,
        QWidget* parent = nullptr);
    ~PrinterAttach() override;

    PrinterProvider& printerProvider;

    QComboBox* typeSelector() const { return m_types; }
    QCheckBox* bleSwitch() const { return m_ble; }
    QCheckBox* reconnectSwitch() const { return m_reconnect; }
    // The rows of the found devices, in order.
    QList<QWidget*> rows() const;

private:
    void refresh();
    QWidget* buildRow(const PrinterDataModel& device);

    Ui& m_context;
    // The status listeners this page started; the provider may hold later ones of other screens.
    QMetaObject::Connection m_bluetoothStatusSubscription;
    QMetaObject::Connection m_usbStatusSubscription;
    QComboBox* m_types;
    QCheckBox* m_ble;
    QCheckBox* m_reconnect;
    QVBoxLayout* m_rowsLayout;
    QList<QPointer<QWidget>> m_rows;
};
