/*
 * Builds a signed-in till and its shop for one test and takes them down again. A test calls
 * setUp() before it touches a provider and tearDown() at its end; in between it shares the
 * merchant's data with the fake server, so it can seed carts directly and look at what requests
 * did to them. The providers are handed plain pointers to the API and to each other, which is why
 * creation, attaching and release follow a fixed order.
 */
#pragma once

// What the order engine's tests stand on: the signed-in user in a real box store in a temporary
// folder, the fake merchant server over real TLS on loopback with a small shop, the order, table,
// catalogue and customer providers attached to each other, and a Ui that records what it is asked.

#include "platform/device_info.h"
#include "platform/platform_profile.h"
#include "providers/cat_item_provider.h"
#include "providers/customer_info_provider.h"
#include "providers/order_provider.h"
#include "providers/table_provider.h"
#include "support/merchant_terminal_fixture.h"
#include "support/requests_settled.h"
#include "support/server_carts.h"

#include <QLoggingCategory>

class OrderEngineFixture : public MerchantTerminalFixture
{
public:
    // The blank, the plus and the dot become part of the device id, so a request that encodes its
    // query wrongly sends a different id.
    static inline const QString computerName = QStringLiteral("till 1+front.shop");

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
        return coffeeLine(row, itemId, QStringLiteral("Item ") + itemId, qty, price);
    }

    // The platform and the computer name are overridden before the terminal is set up. Sign-in
    // comes last, when the providers are already attached.
    void setUp()
    {
        using namespace Qt::StringLiterals;
        QLoggingCategory::setFilterRules(u"quendry.*.debug=false"_s);
        setPlatformProfileOverride(PlatformProfile::WindowsDesktop);
        setComputerNameSourceForTesting([] { return computerName; });

        setUpTerminal(shopMerchant());

        m_tables = std::make_unique<TableProvider>();
        m_catalogue = std::make_unique<CatItemProvider>();
        m_customers = std::make_unique<CustomerInfoProvider>();
        m_customers->attach(m_api.get());
        m_order = std::make_unique<OrderProvider>();
        m_order->attach(m_api.get(), m_tables.get(), m_catalogue.get(), m_customers.get());
        // The table and order providers point at each other, so this attach has to wait until
        // m_order exists.
        m_tables->attach(m_api.get(), m_order.get());

        signIn(u"cashier.amy"_s);
    }

    void tearDown()
    {
        // Steps started without waiting still run on the providers until their replies come.
        QVERIFY(requestsSettled(*m_api));
        // The order provider goes first, since it was handed pointers to the other three.
        m_order.reset();
        m_tables.reset();
        m_customers.reset();
        m_catalogue.reset();
        tearDownTerminal();
        // These overrides are set outside the fixture object, so they would otherwise last into
        // the next test.
        setComputerNameSourceForTesting({});
        resetPlatformProfileOverride();
    }

    // Assigning an empty model first clears whatever an earlier selection left in the fields not
    // set here.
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

    // The cart is put straight into the server's data without a request, so a provider learns of
    // it only when it loads the cart.
    FakeCart& seedCart(const QString& device, const QString& table, QList<FakeCartLine> lines)
    {
        return seedServerCart(
            m_server->merchant(), FakeCartKey {device, table}, QStringLiteral("23"), std::move(lines));
    }

    // Leaving out the table gives the key with an empty table name, the one for a sale without a
    // table.
    FakeCart& serverCart(const QString& device, const QString& table = {})
    {
        return m_server->merchant().carts[FakeCartKey {device, table}];
    }

    // For the cashier whom setUp() signs in, with user id 17, this is "till 1+front.shop_17".
    QString ownDevice() const { return computerName + u'_' + m_user.pos_user_id; }

    // Members are destroyed in reverse order, so m_order, declared last, also goes first when
    // tearDown() did not release them.
    std::unique_ptr<TableProvider> m_tables;
    std::unique_ptr<CatItemProvider> m_catalogue;
    std::unique_ptr<CustomerInfoProvider> m_customers;
    std::unique_ptr<OrderProvider> m_order;
};
