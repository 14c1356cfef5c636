/*
 * Works out a window's client rectangle from the screen's free area and the frame, then shows the
 * window there.
 */
#include "view/window_placement.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

QRect fitWindowInto(QSize wanted, const QRect& available, const QMargins& frame)
{
    if (!available.isValid())
        return {QPoint(0, 0), wanted};
    // At least 1 each way, even when the frame is larger than the area.
    const QSize room(std::max(1, available.width() - frame.left() - frame.right()),
        std::max(1, available.height() - frame.top() - frame.bottom()));
    const QSize size = wanted.boundedTo(room);
    // The corner is the frame's, not the client's: 1280 wanted in 1920 with 8 of frame each side
    // puts it at 312, and the client area starts at 320.
    const QPoint corner(available.left() + (available.width() - size.width() - frame.left() - frame.right()) / 2,
        available.top() + (available.height() - size.height() - frame.top() - frame.bottom()) / 2);
    return {corner + QPoint(frame.left(), frame.top()), size};
}

void showWithinScreen(QWidget& window, QSize wanted)
{
    // Made first, so that a platform that knows the frame before the window shows can tell it.
    (void)window.winId();
    const QWindow* handle = window.windowHandle();
    const QScreen* screen = handle ? handle->screen() : window.screen();
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    window.setGeometry(fitWindowInto(wanted, screen ? screen->availableGeometry() : QRect(), frame));
    window.show();
}
