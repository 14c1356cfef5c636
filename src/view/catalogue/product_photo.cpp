/*
 * Loads an image by its address and paints it scaled to cover the widget. Each new address drops
 * the last loader and goes back to the loading state; the loader's one answer then sets the image
 * and the state together. The state decides what is painted, and the image, once there, also
 * decides the height when none is fixed.
 */
#include "view/catalogue/product_photo.h"

#include "view/network_image.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

ProductPhoto::ProductPhoto(const QString& url, int height, int radius, QWidget* parent)
    : QWidget(parent)
    , m_fixedHeight(height)
    , m_radius(radius)
{
    setObjectName(u"productPhoto"_s);
    if (height > 0)
        setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, height > 0 ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    setUrl(url);
}

void ProductPhoto::setUrl(const QString& url)
{
    // While its loader lives, the same address is not loaded again, even if it failed.
    if (m_loader && url == m_url)
        return;
    // Deleting the old loader also cuts its connection, so a late answer cannot replace the new
    // photo.
    delete m_loader;
    m_url = url;
    m_image = QImage();
    m_state = State::Loading;
    update();
    ImageLoader* loader = ImageLoader::load(url, this);
    m_loader = loader;
    connect(loader, &ImageLoader::finished, this, [this](const QImage& image) {
        m_image = image;
        m_state = image.isNull() ? State::Failed : State::Shown;
        updateGeometry();
        update();
        emit finished(!image.isNull());
    });
}

int ProductPhoto::heightForWidth(int width) const
{
    if (m_fixedHeight > 0)
        return m_fixedHeight;
    // Until the photo's own proportions are known, 8:5 stands in: a width of 200 gives 125, as in
    // the size hint.
    if (m_image.isNull() || m_image.width() == 0)
        return width * 5 / 8;
    return width * m_image.height() / m_image.width();
}

QSize ProductPhoto::sizeHint() const
{
    return {200, m_fixedHeight > 0 ? m_fixedHeight : 125};
}

void ProductPhoto::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    QPainterPath clip;
    // The two shapes overlap in the lower half; under the default odd-even rule that overlap would
    // be left out of the clip.
    clip.setFillRule(Qt::WindingFill);
    clip.addRoundedRect(box, m_radius, m_radius);
    // Only the top corners are round.
    clip.addRect(box.adjusted(0, box.height() / 2, 0, 0));
    painter.setClipPath(clip);
    if (m_state == State::Shown) {
        // A photo of 200 by 100 in a box of 100 by 100 keeps its size and starts at x = -50, so 50
        // pixels are cut from either side.
        const QSize scaled = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(
            (width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height());
        painter.drawImage(target, m_image);
        return;
    }
    painter.fillRect(box, QColor(0xF2, 0xF4, 0xF7));
    if (m_state == State::Failed) {
        // A box 40 high gets an icon of 32; at 8 or less there is no room for one.
        const int side = std::min(48, std::min(width(), height()) - 8);
        if (side > 0) {
            const QPixmap icon = QIcon(u":/assets/images/placeholder.svg"_s).pixmap(side, side);
            painter.drawPixmap((width() - side) / 2, (height() - side) / 2, icon);
        }
    }
}
