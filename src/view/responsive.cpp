/*
 * Sorts a width into phone, tablet or neither, and reads it from the top-level window around a
 * widget. A null widget gives NaN, which fails both tests and so counts as neither.
 */
#include "view/responsive.h"

#include <QWidget>

#include <cmath>

namespace Responsive {

bool isMobile(double width)
{
    // NaN compares false, so it is never a phone.
    return width < phoneLimit;
}

bool isTablet(double width)
{
    return width >= phoneLimit && width < tabletLimit;
}

bool isMobile(const QWidget* context)
{
    return isMobile(screenWidth(context));
}

bool isTablet(const QWidget* context)
{
    return isTablet(screenWidth(context));
}

} // namespace Responsive

double screenWidth(const QWidget* context)
{
    return context ? context->window()->width() : std::nan("");
}

double screenHeight(const QWidget* context)
{
    return context ? context->window()->height() : std::nan("");
}
