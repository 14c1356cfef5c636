#pragma once

#include <QColor>
#include <QFrame>

#include <chrono>

class QPropertyAnimation;
class QTimer;

// A passing bar with a text (and an optional bold title) on a coloured, rounded box. It slides in, closes
// itself when its time has passed or when the user swipes it away, and slides out.
class MessageBar : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(qreal slide READ slide WRITE setSlide)
public:
    MessageBar(const QString& title, const QString& message, const QColor& color, std::chrono::milliseconds time,
        QWidget* parent);

    // How long a bar takes to slide in and out; the same for every bar.
    static std::chrono::milliseconds slideDuration();
    static void setSlideDuration(std::chrono::milliseconds duration);

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    QColor color() const { return m_color; }
    std::chrono::milliseconds time() const { return m_time; }
    // It has begun to slide out.
    bool isClosing() const { return m_closing; }

    // 0 out of sight above its place, 1 in its place.
    qreal slide() const { return m_slide; }
    void setSlide(qreal slide);

    // Starts its time and slides in.
    void start();
    // Slides out, then goes.
    void dismiss();

signals:
    void slideChanged();
    // Out of sight, about to be deleted.
    void closed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QString m_title;
    QString m_message;
    QColor m_color;
    std::chrono::milliseconds m_time;
    qreal m_slide = 0;
    bool m_closing = false;
    QTimer* m_timer;
    QPropertyAnimation* m_animation;
    QPoint m_pressedAt;
    bool m_pressed = false;
};
