/*
 * Paints a rounded rectangle with a horizontal gradient whose light middle moves from left to
 * right as time passes. One timer triggers the repaint of all blocks and one clock gives the
 * band's position, so blocks built at different moments still show the same phase.
 */
#include "view/catalogue/shimmer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace {

constexpr QRgb base = 0xFFE6E8EB;
constexpr QRgb highlight = 0xFFF9F9FB;
constexpr int periodMs = 1500;

// The one timer every block repaints on, and the clock their band position comes from.
QTimer& shimmerTimer()
{
    // Parented to the application, so the timer is deleted with it; the QPointer then turns null
    // and a later call builds a new one instead of using a dangling pointer.
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setInterval(40);
        timer->start();
    }
    return *timer;
}

double phase()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return double(clock.elapsed() % periodMs) / periodMs;
}

} // namespace

ShimmerBlock::ShimmerBlock(int width, int height, int radius, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius)
{
    setObjectName(QStringLiteral("shimmer"));
    if (width > 0)
        setFixedWidth(width);
    if (height > 0)
        setFixedHeight(height);
    setSizePolicy(width > 0 ? QSizePolicy::Fixed : QSizePolicy::Expanding,
        height > 0 ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    connect(&shimmerTimer(), &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void ShimmerBlock::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Runs from one width left of the block to two widths right, so the band enters and leaves
    // unseen. At 500 ms of the period and width 200, x is 0 and the light peak sits at 100, the
    // centre.
    const double x = (phase() * 3 - 1) * width();
    QLinearGradient gradient(x, 0, x + width(), 0);
    gradient.setColorAt(0, QColor::fromRgba(base));
    gradient.setColorAt(0.5, QColor::fromRgba(highlight));
    gradient.setColorAt(1, QColor::fromRgba(base));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(rect(), m_radius, m_radius);
}
