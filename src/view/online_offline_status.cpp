/*
 * Shows the connection state as a coloured dot and a word. Both are set in refresh(), which runs
 * once at the end of construction and again on the provider's changed signal. The public
 * constructor and the phone variant pass through the protected one, differing in the icon size and
 * in whether the button is optional. A tap on the button plays a sound and chooses its notice by
 * the same connection state.
 */
#include "view/online_offline_status.h"

#include "providers/audio_feedback.h"
#include "providers/connectivity_provider.h"
#include "providers/ui.h"
#include "view/common_helper.h"
#include "view/constant_colors.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

constexpr QRgb onlineDot = 0xFF4CAF50;
constexpr QRgb offlineDot = 0xFFF44336;

// Paints a filled circle in its colour. The colour is a plain field, so whoever sets it must also
// call update() to have it repainted.
class Dot : public QWidget
{
public:
    explicit Dot(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(18, 18);
    }

    QColor color;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The default pen would draw a dark outline round the circle.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(rect());
    }
};

} // namespace

OnlineOfflineStatus::OnlineOfflineStatus(
    ConnectivityProvider& connectivity, Ui* context, bool showRefresh, QWidget* parent)
    : OnlineOfflineStatus(connectivity, context, showRefresh, 25, parent)
{
}

OnlineOfflineStatus::OnlineOfflineStatus(
    ConnectivityProvider& connectivity, Ui* context, bool showRefresh, int refreshIconSize, QWidget* parent)
    : QWidget(parent)
    , showRefresh(showRefresh)
    , m_connectivity(&connectivity)
    , m_context(context)
{
    setObjectName(u"onlineOfflineStatus"_s);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Without the button m_refresh stays null, and refreshButton() returns null.
    if (showRefresh) {
        m_refresh = new QToolButton(this);
        m_refresh->setObjectName(u"refreshButton"_s);
        m_refresh->setIcon(QIcon(u":/assets/icons/refresh.svg"_s));
        m_refresh->setIconSize({refreshIconSize, refreshIconSize});
        m_refresh->setCursor(Qt::PointingHandCursor);
        m_refresh->setStyleSheet(
            u"QToolButton { background-color: %1; border: none; border-radius: 6px; padding: 4px; }"_s.arg(
                cssColor(cc.primaryColor)));
        connect(m_refresh, &QToolButton::clicked, this, &OnlineOfflineStatus::onRefreshTapped);
        layout->addWidget(m_refresh);
        layout->addSpacing(12);
    }

    // The header knows this only as a QWidget, since Dot is local here. The casts in dotColor()
    // and refresh() hold because nothing else is ever assigned to m_dot.
    m_dot = new Dot(this);
    layout->addWidget(m_dot, 0, Qt::AlignVCenter);
    layout->addSpacing(6);
    m_text = new QLabel(this);
    m_text->setFont(fontOf(18));
    setTextColor(m_text, QColor::fromRgba(cc.paragraphColor));
    layout->addWidget(m_text, 0, Qt::AlignVCenter);

    connect(&connectivity, &ConnectivityProvider::changed, this, &OnlineOfflineStatus::refresh);
    // Has to follow the creation of the dot and the label, as it writes to both.
    refresh();
}

QString OnlineOfflineStatus::statusText() const
{
    return m_text->text();
}

QColor OnlineOfflineStatus::dotColor() const
{
    return static_cast<Dot*>(m_dot)->color;
}

void OnlineOfflineStatus::refresh()
{
    // A provider that has been destroyed counts as offline.
    const bool online = m_connectivity && m_connectivity->isOnline;
    static_cast<Dot*>(m_dot)->color = QColor::fromRgba(online ? onlineDot : offlineDot);
    m_dot->update();
    m_text->setText(online ? u"Online"_s : u"Offline"_s);
}

void OnlineOfflineStatus::onRefreshTapped()
{
    AudioFeedback::playButtonSound();
    // With no context the tap gives only its sound. The pointer is not guarded, so a context that
    // is given must outlive the badge.
    if (!m_context)
        return;
    if (m_connectivity && m_connectivity->isOnline)
        m_context->showMsg(u"You are connected to internet but this functionality is under development."_s);
    else
        m_context->showMsg(u"You need to be connected to internet to refresh app's local data."_s);
}

OnlineOfflineStatusMobile::OnlineOfflineStatusMobile(ConnectivityProvider& connectivity, Ui& context, QWidget* parent)
    : OnlineOfflineStatus(connectivity, &context, true, 29, parent)
{
}
