/*
 * Builds a see-through area with a centred SVG animation. Without a parent the caller must place
 * it, as MainWindow::loadingPopup does by handing it to openPopup.
 */
#include "view/loading.h"

#include <QSvgWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QWidget* loading(QWidget* parent)
{
    auto* area = new QWidget(parent);
    area->setObjectName(u"loading"_s);
    area->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(area);
    auto* animation = new QSvgWidget(u":/assets/pos_app_loading.svg"_s, area);
    animation->setObjectName(u"loadingAnimation"_s);
    animation->setFixedSize(100, 100);
    layout->addWidget(animation, 0, Qt::AlignCenter);
    return area;
}
