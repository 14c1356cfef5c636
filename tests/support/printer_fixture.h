#pragma once

// What the printer tests stand on: the boxes in a temporary folder with a real sealer and a signed-in user, the
// printer records they select and save, and a placed order whose receipt has a tax line and one item.

#include "data/local_database.h"
#include "model/account_records.h"
#include "model/adapters/box_adapters.h"
#include "model/order_records.h"
#include "platform/aes_gcm_sealer.h"
#include "store/box_store.h"
#include "support/await_task.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>

// The bar a job shows once it reached its printer.
inline const QString printSentBar
    = QStringLiteral("bar green 1000ms: Print sent to your saved printer. Please check your printer.");

// The boxes attached to LocalDatabase for as long as the value lives, with `user` stored as the signed-in user.
class PrinterTestStore
{
public:
    explicit PrinterTestStore(const UserDetailsModel& user)
        : m_store(std::make_unique<BoxStore>(m_dir.path()))
    {
        registerBoxAdapters(*m_store);
        for (const QString& name : LocalDatabase::boxNames())
            m_store->openBox(name);
        LocalDatabase::attach(m_store.get(), AesGcmSealer::fromKey(QByteArray(AesGcmSealer::keySize, 'k')));
        awaitTask(LocalDatabase::saveUserDetails(user));
    }
    ~PrinterTestStore() { LocalDatabase::attach(nullptr, nullptr); }
    PrinterTestStore(const PrinterTestStore&) = delete;
    PrinterTestStore& operator=(const PrinterTestStore&) = delete;

    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<BoxStore> m_store;
};

inline PrinterDataModel networkPrinter(const QString& address, const QString& name)
{
    PrinterDataModel p;
    p.deviceName = name;
    p.address = address;
    p.typePrinter = MyPrinterType::network;
    return p;
}

// A printer by name; desktops know it without an address.
inline PrinterDataModel usbPrinter(const QString& name, std::optional<QString> vendorId = {})
{
    PrinterDataModel p;
    p.deviceName = name;
    p.vendorId = std::move(vendorId);
    p.typePrinter = MyPrinterType::usb;
    return p;
}

inline PrinterDataModel bluetoothPrinter(const QString& address)
{
    PrinterDataModel p;
    p.deviceName = QStringLiteral("BT-58");
    p.address = address;
    p.typePrinter = MyPrinterType::bluetooth;
    return p;
}

inline OrderDataModel placedOrder()
{
    OrderDataModel order;
    order.order_data = OrderData {};
    order.order_data->order_id = QStringLiteral("981");
    order.order_data->order_number = QStringLiteral("A-981");
    order.order_data->status = QStringLiteral("paid");
    order.order_data->date_created = QStringLiteral("2024-03-02 10:20:30");
    order.order_data->total = QStringLiteral("&#36;12.50");
    order.order_data->sub_total = QStringLiteral("11.36");
    OrderDetailItem tea;
    tea.name = QStringLiteral("Tea");
    tea.qty = QStringLiteral("2");
    tea.price_after_discount = QStringLiteral("&#36;1.50");
    tea.variable_price = QStringLiteral("0");
    order.order_details = {OrderDetail {QStringLiteral("Drinks"), {tea}}};
    order.total_details = TotalDetails {};
    order.total_details->raw_subtotal = QStringLiteral("&#36;3.00");
    order.total_details->tax = TaxModel {QStringLiteral("1.14"), QStringLiteral("GST")};
    order.data = OrderRawData {};
    order.data->date_created = QStringLiteral("2024-03-02 10:20:30");
    order.data->delivery_date = QStringLiteral("2024-03-02");
    order.data->taxable_total = QStringLiteral("1.14");
    return order;
}
