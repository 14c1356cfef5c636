#include "view/catalogue/retail_homepage.h"

#include "providers/cat_item_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/customer_info_provider.h"
#include "providers/order_provider.h"
#include "providers/printer_provider.h"
#include "providers/started_task.h"
#include "providers/table_provider.h"
#include "view/catalogue/catalogue_screens.h"
#include "view/catalogue/retail_search.h"
#include "view/common_helper.h"
#include "view/constant_colors.h"
#include "view/main_window.h"
#include "view/online_offline_status.h"
#include "view/styles.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

RetailHomepage::RetailHomepage(const CatalogueScreens& screens, bool fetchOnOpen, QWidget* parent)
    : QWidget(parent)
    , fetchOnOpen(fetchOnOpen)
    , m_search(new RetailSearchPane(screens))
    , m_customers(new QWidget)
{
    setObjectName(u"RetailHomepage"_s);
    setBackgroundColor(this, Qt::white);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget;
    bar->setFixedHeight(70);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(15, 0, 15, 0);
    barRow->addStretch(1);
    barRow->addWidget(new OnlineOfflineStatus(screens.connectivity, &screens.window, true));
    layout->addWidget(bar);
    layout->addWidget(dividerCommon());

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_search, 2);
    m_customers->setObjectName(u"retailCustomerArea"_s);
    m_customers->setStyleSheet(u"#retailCustomerArea { background: %1; border-left: 1px solid %2; }"_s.arg(
        cssColor(0xFFF9FAFB), cssColor(cc.borderColor)));
    m_customers->setAttribute(Qt::WA_StyledBackground);
    row->addWidget(m_customers, 1);
    layout->addLayout(row, 1);

    // Whenever it opens, whatever fetchOnOpen says.
    startAndLogFailure(screens.tables.getTables(screens.window), u"the table lists"_s);
    startAndLogFailure(screens.customers.getMerchantInfo(screens.window), u"the merchant info"_s);
    startAndLogFailure(screens.order.getPaymentOptionsList(screens.window, true), u"the payment options"_s);
    startAndLogFailure(screens.order.loadCart(screens.window), u"the cart"_s);
    startAndLogFailure(screens.catalogue.getCategories(screens.window), u"the categories"_s);
    m_connectivitySubscription = screens.connectivity.subscribeListener();
    m_bluetoothStatusSubscription = screens.printer.bluetoothStreamInitializer();
}

RetailHomepage::~RetailHomepage()
{
    QObject::disconnect(m_connectivitySubscription);
    QObject::disconnect(m_bluetoothStatusSubscription);
}

void RetailHomepage::mousePressEvent(QMouseEvent* event)
{
    clearPrimaryFocus();
    QWidget::mousePressEvent(event);
}
