#pragma once

class QWidget;

// The screen classes that choose between a screen's desktop and phone forms, on the logical width of the
// window: phone below 650, tablet from 650 to below 1100. A width that is not a number is neither.
namespace Responsive {

constexpr double phoneLimit = 650;
constexpr double tabletLimit = 1100;

bool isMobile(double width);
bool isTablet(double width);

// On the window that holds context (or context itself when it is a window).
bool isMobile(const QWidget* context);
bool isTablet(const QWidget* context);

} // namespace Responsive

double screenWidth(const QWidget* context);
double screenHeight(const QWidget* context);
