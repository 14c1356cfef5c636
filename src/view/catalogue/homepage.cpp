#include "view/catalogue/homepage.h"

#include "providers/audio_feedback.h"
#include "providers/connectivity_provider.h"
#include "providers/customer_info_provider.h"
#include "providers/order_provider.h"
#include "providers/printer_provider.h"
#include "providers/started_task.h"
#include "providers/table_provider.h"
#include "view/catalogue/catalogue_screens.h"
#include "view/catalogue/home_products.h"
#include "view/common_helper.h"
#include "view/constant_colors.h"
#include "view/main_window.h"
#include "view/online_offline_status.h"
#include "view/responsive.h"
#include "view/styles.h"

#include <QApplication>
#include <QDebug>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

QIcon menuIcon()
{
    QPixmap pixmap(70, 70);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(cc.headingColor), 6, Qt::SolidLine, Qt::RoundCap));
    for (int y : {20, 35, 50})
        painter.drawLine(12, y, 58, y);
    return QIcon(pixmap);
}

} // namespace

QToolButton* homeMenuButton(QWidget* context, std::function<void()> onTap)
{
    auto* menu = new QToolButton;
    menu->setObjectName(u"menuButton"_s);
    menu->setIcon(menuIcon());
    menu->setIconSize(QSize(35, 35));
    menu->setAutoRaise(true);
    menu->setFocusPolicy(Qt::NoFocus);
    QObject::connect(menu, &QToolButton::clicked, context, [onTap = std::move(onTap)] {
        AudioFeedback::playButtonSound();
        onTap();
    });
    return menu;
}

void loadHomeFontsAhead(QObject* context, std::function<bool()> done)
{
    // Pixel size and weight of the texts of the cards, the category strip, the search field and
    // the cart panel, the most used first, after the application's own font. One left out (or
    // one these screens no longer use) changes nothing but when it is loaded.
    static constexpr std::pair<int, int> fonts[] {
        {20, 600}, {17, 400}, {18, 400}, {24, 700}, {16, 400}, {19, 600}, {19, 400}, {18, 600}, {14, 400}};
    struct Loading
    {
        std::function<bool()> done;
        size_t next = 0; // 0: the application's font, then fonts[next - 1]
        void step(QObject* context, const std::shared_ptr<Loading>& self)
        {
            if (next > std::size(fonts) || done())
                return;
            if (next == 0) {
                (void)QFontMetrics(QApplication::font()).height();
            } else {
                const auto& [pixelSize, weight] = fonts[next - 1];
                (void)QFontMetrics(fontOf(pixelSize, weight)).horizontalAdvance(u'0');
            }
            ++next;
            QTimer::singleShot(0, context, [context, self] { self->step(context, self); });
        }
    };
    auto loading = std::make_shared<Loading>(Loading {std::move(done)});
    QTimer::singleShot(0, context, [context, loading] { loading->step(context, loading); });
}

Homepage::Homepage(const CatalogueScreens& screens, bool fetchOnOpen, QWidget* parent)
    : QWidget(parent)
    , fetchOnOpen(fetchOnOpen)
    , m_screens(screens)
{
    setObjectName(u"Homepage"_s);
    setBackgroundColor(this, Qt::white);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_topBar = new QWidget;
    m_topBar->setObjectName(u"homeTopBar"_s);
    m_topBar->setFixedHeight(70);
    auto* bar = new QHBoxLayout(m_topBar);
    bar->setContentsMargins(15, 0, 15, 0);
    QToolButton* menu = homeMenuButton(this, [this] { emit menuRequested(); });
    bar->addWidget(menu);
    bar->addStretch(1);
    bar->addWidget(new OnlineOfflineStatus(screens.connectivity, &screens.window, true));
    layout->addWidget(m_topBar);
    layout->addWidget(dividerCommon());

    // The subscription runs on every opening; the loads only with fetchOnOpen.
    m_connectivitySubscription = screens.connectivity.subscribeListener();
    if (fetchOnOpen) {
        startAndLogFailure(screens.tables.getTables(screens.window), u"the table lists"_s);
        startAndLogFailure(screens.customers.getMerchantInfo(screens.window), u"the merchant info"_s);
        startAndLogFailure(screens.order.getPaymentOptionsList(screens.window, true), u"the payment options"_s);
        // The server keeps the cart across restarts of the terminal: the panel shows what it holds.
        startAndLogFailure(screens.order.loadCart(screens.window), u"the cart"_s);
    }
    m_bluetoothStatusSubscription = screens.printer.bluetoothStreamInitializer();
    // The body is built at the first resize, once the window's width is known.
}

Homepage::~Homepage()
{
    // Only this home's own subscriptions end, never one another screen made since.
    QObject::disconnect(m_connectivitySubscription);
    QObject::disconnect(m_bluetoothStatusSubscription);
}

void Homepage::buildBody()
{
    m_phone = Responsive::isMobile(this);
    if (m_body) {
        layout()->removeWidget(m_body);
        m_body->deleteLater();
    }
    m_body = new QWidget;
    auto* row = new QHBoxLayout(m_body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (m_phone) {
        m_products = new HomeProductsMobile(m_screens);
        row->addWidget(m_products, 1);
        m_cartPanel = nullptr;
    } else {
        m_products = new HomeProducts(m_screens);
        row->addWidget(m_products, 1);
        if (m_screens.makeCartPanel) {
            m_cartPanel = m_screens.makeCartPanel();
        } else {
            m_cartPanel = new QWidget;
            m_cartPanel->setObjectName(u"cartPanel"_s);
            m_cartPanel->setStyleSheet(u"#cartPanel { background: %1; border-left: 1px solid %2; }"_s.arg(
                cssColor(0xFFF9FAFB), cssColor(cc.borderColor)));
            m_cartPanel->setAttribute(Qt::WA_StyledBackground);
        }
        row->addWidget(m_cartPanel, 1);
    }
    static_cast<QVBoxLayout*>(layout())->addWidget(m_body, 1);
}

void Homepage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_body || Responsive::isMobile(this) != m_phone)
        buildBody();
}

void Homepage::mousePressEvent(QMouseEvent* event)
{
    // A press on free space takes the focus from the search field.
    clearPrimaryFocus();
    QWidget::mousePressEvent(event);
}

HomeProducts* Homepage::products() const
{
    return m_products;
}
