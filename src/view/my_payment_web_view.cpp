/*
 * Stacks the common app bar above a widget supplied by the caller on a white page.
 */
#include "view/my_payment_web_view.h"

#include "view/common_helper.h"

#include <QPalette>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

MyPaymentWebView::MyPaymentWebView(
    const Ui& context, ConnectivityProvider& connectivity, QWidget* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // Without this a plain child widget would not paint the palette's white.
    setAutoFillBackground(true);

    const CommonHelper helper;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(helper.appbarCommon(u"Processing Payment"_s, context, connectivity, {}, {.hasBackBtn = false}));
    // The layout makes the page the controller's parent; with a null controller the stretch keeps
    // the bar at the top.
    if (controller)
        layout->addWidget(controller, 1);
    else
        layout->addStretch(1);
}
