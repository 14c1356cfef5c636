/*
 * Takes a message through one slide in, a timed stay and one slide out, using a single-shot timer
 * and one animation of the slide property. start() sets both going; the timeout and a swipe lead
 * to dismiss(), which points the same animation back to 0. m_closing separates the two slides, so
 * the bar deletes itself only after the second. The bar itself just records and announces the
 * slide value.
 */
#include "view/message_bar.h"

#include "view/common_helper.h"
#include "view/constant_colors.h"
#include "view/text_label.h"

#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Returned by reference so that the setter can write it. start() and dismiss() read it afresh, so
// a change counts from the next slide, not the running one.
std::chrono::milliseconds& slideTime()
{
    static std::chrono::milliseconds duration {1000};
    return duration;
}

} // namespace

MessageBar::MessageBar(
    const QString& title, const QString& message, const QColor& color, std::chrono::milliseconds time, QWidget* parent)
    : QFrame(parent)
    , m_title(title)
    , m_message(message)
    , m_color(color)
    , m_time(time)
    , m_timer(new QTimer(this))
    , m_animation(new QPropertyAnimation(this, "slide", this))
{
    setObjectName(u"messageBar"_s);
    setStyleSheet(
        u"QFrame#messageBar { background-color: %1; border-radius: 8px; }"_s.arg(color.name(QColor::HexArgb)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(4);
    if (!title.isEmpty())
        layout->addWidget(textOf(title, 16, 700, Qt::white));
    layout->addWidget(textOf(message, 12, 400, Qt::white));

    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(time);
    connect(m_timer, &QTimer::timeout, this, &MessageBar::dismiss);
    // The signal comes after either slide; after the slide in, m_closing is still false and
    // nothing is deleted.
    connect(m_animation, &QPropertyAnimation::finished, this, [this] {
        if (!m_closing)
            return;
        emit closed();
        deleteLater();
    });
}

std::chrono::milliseconds MessageBar::slideDuration()
{
    return slideTime();
}

void MessageBar::setSlideDuration(std::chrono::milliseconds duration)
{
    slideTime() = duration;
}

void MessageBar::setSlide(qreal slide)
{
    m_slide = slide;
    emit slideChanged();
}

void MessageBar::start()
{
    // The slide in counts towards the time: 3000 ms with a 1000 ms slide leaves 2000 ms in place.
    m_timer->start();
    m_animation->setDuration(int(slideTime().count()));
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->start();
}

void MessageBar::dismiss()
{
    if (m_closing)
        return;
    m_closing = true;
    m_timer->stop();
    m_animation->stop();
    m_animation->setDuration(int(slideTime().count()));
    // A bar dismissed at 0.4 on its way in returns from 0.4 instead of jumping to 1 first.
    m_animation->setStartValue(m_slide);
    m_animation->setEndValue(0.0);
    m_animation->start();
}

void MessageBar::mousePressEvent(QMouseEvent* event)
{
    m_pressed = true;
    m_pressedAt = event->position().toPoint();
    event->accept();
}

void MessageBar::mouseMoveEvent(QMouseEvent* event)
{
    // A vertical swipe sends the bar away.
    if (m_pressed && std::abs(event->position().toPoint().y() - m_pressedAt.y()) > 12) {
        // Ends the press, so further movement of the same swipe is ignored.
        m_pressed = false;
        dismiss();
    }
    event->accept();
}
