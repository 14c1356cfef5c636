#pragma once

// What the order engine's tests stand on: the signed-in user in a real box store in a temporary
// folder, the fake merchant server over real TLS on loopback with a small shop, the order, table,
// catalogue and customer providers attached to each other, and a Ui that records what it is asked.

#include "data/local_database.h"
#include "model/adapters/box_adapters.h"
#include "net/api_client.h"
#include "net/current_base_url.h"
#include "platform/aes_gcm_sealer.h"
#include "platform/device_info.h"
#include "platform/platform_profile.h"
#include "providers/cat_item_provider.h"
#include "providers/customer_info_provider.h"
#include "providers/order_provider.h"
#include "providers/table_provider.h"
#include "store/box_store.h"
#include "support/await_task.h"
#include "support/fake_merchant_server.h"
#include "support/recording_ui.h"
#include "support/requests_settled.h"

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class OrderEngineFixture
{
public:
    static inline const QString computerName = QStringLiteral("till 1+front.shop");

    static QString bar(const QString& text) { return QStringLiteral("bar red 1000ms: ") + text; }
    static QString greenBar(const QString& text) { return QStringLiteral("bar green 1000ms: ") + text; }

    // testMerchant() with a café's categories, items, tables, customers and a voucher.
    static FakeMerchant shopMerchant()
    {
        using namespace Qt::StringLiterals;
        FakeMerchant merchant = testMerchant();
        merchant.categories = {{u"3"_s, u"Coffee"_s}, {u"5"_s, u"Deli"_s}};
        merchant.items = {
            {u"41"_s, u"3"_s, u"Flat white"_s, u"4.50"_s, u"0.5"_s, false},
            {u"42"_s, u"3"_s, u"Long black"_s, u"3.00"_s, u"0"_s, false},
            {u"50"_s, u"5"_s, u"Cheese by weight"_s, u"10.00"_s, u"2"_s, false},
            {u"60"_s, u"3"_s, u"Iced latte"_s, u"5.00"_s, u"0"_s, true},
        };
        merchant.tables = {{u"7"_s, u"Table 7"_s, u"2024-05-01"_s}, {u"8"_s, u"Patio 8"_s, u"2024-05-01"_s}};
        merchant.customers = {
            {u"c-1"_s, u"Jo"_s, u"March"_s, u"jo@example.test"_s, u"021 555 01"_s, 120},
            {u"c-2"_s, u"John"_s, u"Brook"_s, u"john@example.test"_s, u"021 555 02"_s, 0},
            {u"c-3"_s, u"Mere"_s, u"Johnson"_s, u"mere@example.test"_s, u"021 555 03"_s, 40},
        };
        merchant.vouchers = {{u"SPRING5"_s, 5.0}};
        return merchant;
    }

    static FakeCartLine serverLine(const QString& row, const QString& itemId, qint64 qty, double price)
    {
        using namespace Qt::StringLiterals;
        FakeCartLine line;
        line.rowId = row;
        line.itemId = itemId;
        line.categoryId = u"3"_s;
        line.categoryName = u"Coffee"_s;
        line.name = u"Item "_s + itemId;
        line.sizeWords = u"Large"_s;
        line.sizeId = 2;
        line.qty = qty;
        line.normalPrice = price;
        line.discountedPrice = price;
        line.discount = u"0"_s;
        return line;
    }

    void setUp()
    {
        using namespace Qt::StringLiterals;
        QLoggingCategory::setFilterRules(u"quendry.*.debug=false"_s);
        setPlatformProfileOverride(PlatformProfile::WindowsDesktop);
        setComputerNameSourceForTesting([] { return computerName; });

        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_store = std::make_unique<BoxStore>(m_dir->path());
        registerBoxAdapters(*m_store);
        for (const QString& name : LocalDatabase::boxNames())
            m_store->openBox(name);
        LocalDatabase::attach(m_store.get(), AesGcmSealer::fromKey(QByteArray(AesGcmSealer::keySize, 'k')));

        m_server = std::make_unique<FakeMerchantServer>(shopMerchant());
        QVERIFY(m_server->isListening());
        m_api = std::make_unique<ApiClient>();
        m_api->addCaCertificates({m_server->caCertificate()});
        setCurrentBaseUrl(m_server->baseUrl());

        m_tables = std::make_unique<TableProvider>();
        m_catalogue = std::make_unique<CatItemProvider>();
        m_customers = std::make_unique<CustomerInfoProvider>();
        m_customers->attach(m_api.get());
        m_order = std::make_unique<OrderProvider>();
        m_order->attach(m_api.get(), m_tables.get(), m_catalogue.get(), m_customers.get());
        m_tables->attach(m_api.get(), m_order.get());

        m_ui = RecordingUi();
        RecordingSoundPlayer::install(&m_ui.events);
        signIn(u"cashier.amy"_s);
    }

    void tearDown()
    {
        // Steps started without waiting still run on the providers until their replies come.
        QVERIFY(requestsSettled(*m_api));
        m_order.reset();
        m_tables.reset();
        m_customers.reset();
        LocalDatabase::attach(nullptr, nullptr);
        m_store.reset();
        m_dir.reset();
        setComputerNameSourceForTesting({});
        resetPlatformProfileOverride();
    }

    // A staff member of testMerchant() as sign-in stores them; type replaces the role.
    void signIn(const QString& username, const QString& type = {})
    {
        const FakeUser* user = m_server->merchant().userByName(username);
        m_user = UserDetailsModel {};
        m_user.merchant_id = m_server->merchant().merchantId;
        m_user.name = user->name;
        m_user.type = type.isEmpty() ? user->type : type;
        m_user.pos_key = user->posKey;
        m_user.contact_email = user->contactEmail;
        m_user.pos_user_id = user->posUserId;
        awaitTask(LocalDatabase::saveUserDetails(m_user));
    }

    void selectFreeTable(const QString& id, const QString& name)
    {
        m_tables->selectedInactiveTableName = name;
        m_tables->selectedInactiveTable = TableDetailsModel {};
        m_tables->selectedInactiveTable.id = id;
        m_tables->selectedInactiveTable.name = name;
    }

    void selectActiveTable(const QString& id, const QString& name)
    {
        m_tables->selectedActiveTableName = name;
        m_tables->selectedActiveTable = TableDetailsModel {};
        m_tables->selectedActiveTable.id = id;
        m_tables->selectedActiveTable.name = name;
    }

    FakeCart& seedCart(const QString& device, const QString& table, QList<FakeCartLine> lines)
    {
        FakeCart& cart = m_server->merchant().carts[FakeCartKey {device, table}];
        cart.lines = std::move(lines);
        cart.nextRow = cart.lines.size();
        cart.createdBy = QStringLiteral("23");
        cart.dateModified = m_server->merchant().cartDate;
        return cart;
    }

    FakeCart& serverCart(const QString& device, const QString& table = {})
    {
        return m_server->merchant().carts[FakeCartKey {device, table}];
    }

    QString ownDevice() const { return computerName + u'_' + m_user.pos_user_id; }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<BoxStore> m_store;
    std::unique_ptr<FakeMerchantServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<TableProvider> m_tables;
    std::unique_ptr<CatItemProvider> m_catalogue;
    std::unique_ptr<CustomerInfoProvider> m_customers;
    std::unique_ptr<OrderProvider> m_order;
    RecordingUi m_ui;
    UserDetailsModel m_user;
};
