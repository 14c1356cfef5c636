#pragma once

// Where the terminal's window opens: at the size it is made for where the screen has room for it,
// else as large as the screen's available area allows (the task bar and the frame left aside).

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// The client area of a window that wants `wanted` and has `frame` around it, on a screen whose
// available area is `available`: wanted bounded by that area less the frame, centred in the area
// with its frame. With no area known: wanted at the origin.
QRect fitWindowInto(QSize wanted, const QRect& available, const QMargins& frame);

// Shows window at wanted, fitted into the available area of the screen it shows on.
void showWithinScreen(QWidget& window, QSize wanted);
