#pragma once

// A plain area that reports a left-button tap released inside it; the rows of the settings pages.

#include <QMouseEvent>
#include <QWidget>

#include <functional>

class TapArea : public QWidget
{
public:
    using QWidget::QWidget;

    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QWidget::mouseReleaseEvent(event);
        if (onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            onTap();
    }
};
