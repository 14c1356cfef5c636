/*
 * Draws a loading indicator of three dots whose sizes all come from one endlessly looping
 * animation value. The animation starts on the show event and stops on the hide event; each new
 * value requests a repaint, and the paint handler turns the current value into three radii through
 * dotScale.
 */
#include "view/others_helper.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

using namespace Qt::StringLiterals;

ThreeBounce::ThreeBounce(const QColor& color, int size, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_size(size)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(u"threeBounce"_s);
    setFixedSize(size * 2, size);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(cycleMs);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

qreal ThreeBounce::dotScale(int dot, qreal cycle)
{
    // Each dot starts a fifth of a cycle after the one before it, grows for 40% of the cycle and shrinks for 40%.
    qreal phase = cycle - dot * 0.2;
    // Wraps a negative phase into the range 0 to 1. For dot 2 at cycle 0.1 the phase is -0.3,
    // which becomes 0.7, so the dot is shrinking at a scale of 0.25.
    phase -= std::floor(phase);
    if (phase < 0.4)
        return phase / 0.4;
    if (phase < 0.8)
        return 1.0 - (phase - 0.4) / 0.4;
    return 0.0;
}

void ThreeBounce::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    const qreal cycle = m_animation->currentValue().toReal();
    const qreal cell = width() / 3.0;
    const qreal diameter = m_size / 2.0;
    for (int dot = 0; dot < 3; ++dot) {
        const qreal radius = diameter / 2 * dotScale(dot, cycle);
        painter.drawEllipse(QPointF(cell * dot + cell / 2, height() / 2.0), radius, radius);
    }
}

void ThreeBounce::showEvent(QShowEvent* event)
{
    m_animation->start();
    QWidget::showEvent(event);
}

void ThreeBounce::hideEvent(QHideEvent* event)
{
    m_animation->stop();
    QWidget::hideEvent(event);
}

ThreeBounce* OthersHelper::showLoading(const QColor& color, int size) const
{
    // The widget is created without a parent, so the caller must place it in a layout or delete
    // it.
    return new ThreeBounce(color, size);
}
