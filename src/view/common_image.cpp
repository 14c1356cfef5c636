/*
 * Shows a network image as a rounded square label. The constructor puts up the placeholder at
 * once, then swaps in the picture when the loader reports one; both pass through the same rounding
 * step.
 */
#include "view/common_image.h"

#include "view/network_image.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {

// Scales the source to cover the square and crops the overhang evenly. A 200 by 100 picture
// becomes 118 by 59 and is drawn at x = -29.
QPixmap rounded(const QPixmap& source)
{
    const int side = CommonImage::side;
    QPixmap target(side, side);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 6, 6);
    painter.setClipPath(clip);
    const QPixmap scaled = source.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    painter.drawPixmap((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled);
    return target;
}

} // namespace

CommonImage::CommonImage(const QString& url, QWidget* parent)
    : QLabel(parent)
{
    setObjectName(u"commonImage"_s);
    setFixedSize(side, side);
    setPixmap(rounded(QIcon(u":/assets/images/placeholder.svg"_s).pixmap(side, side)));
    // The label is the context object, so a late result never reaches a deleted label.
    connect(ImageLoader::load(url, this), &ImageLoader::finished, this, [this](const QImage& image) {
        if (image.isNull()) {
            emit finished(false);
            return;
        }
        setPixmap(rounded(QPixmap::fromImage(image)));
        m_loaded = true;
        emit finished(true);
    });
}

CommonImage::~CommonImage() = default;

QWidget* commonImage(const QString& url)
{
    return new CommonImage(url);
}
