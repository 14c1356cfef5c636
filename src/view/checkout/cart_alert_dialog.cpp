/*
 * Builds a white panel around given content, opens it through the main window's popup mechanism
 * and lets it grow into view. The static open() fits the panel to the window first, then opens it,
 * stores the handle and starts the animation. From then on an event filter on the window refits
 * the panel at each resize, and the close icon reads the stored handle when clicked.
 */
#include "view/checkout/cart_alert_dialog.h"

#include "view/main_window.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Draws the panel scaled about its centre, so it grows from nothing; widgets themselves cannot be scaled.
class GrowEffect : public QGraphicsEffect
{
public:
    using QGraphicsEffect::QGraphicsEffect;

    void setScale(qreal scale)
    {
        // The source is unchanged, so only update() makes the effect draw again at the new scale.
        m_scale = scale;
        update();
    }

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        // The offset says where the pixmap belongs in logical coordinates; without it the panel
        // would be drawn out of place.
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
        const QRectF area(offset, pixmap.deviceIndependentSize());
        painter->save();
        // Moving the origin to the centre before scaling, and back after, keeps the centre fixed:
        // a 400 by 300 panel at scale 0.5 covers 200 by 150 around the same point.
        painter->translate(area.center());
        painter->scale(m_scale, m_scale);
        painter->translate(-area.center());
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    // Starts at 0, so the full-size panel does not flash up before the animation's first value.
    qreal m_scale = 0;
};

// Black at 60 per cent over the whole window.
constexpr QRgb alertCover = 0x99000000;

// The whole transition takes 500 ms; the growing fills its first half.
constexpr int growMs = 250;

void growIn(QWidget* panel)
{
    auto* effect = new GrowEffect(panel);
    // The panel owns the effect from here; clearing it at the end of the animation deletes it,
    // which also drops the connection that has the effect as its context.
    panel->setGraphicsEffect(effect);
    auto* animation = new QVariantAnimation(panel);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(growMs);
    QObject::connect(animation, &QVariantAnimation::valueChanged, effect,
        [effect](const QVariant& value) { effect->setScale(value.toReal()); });
    // Drawn plainly again once grown.
    QObject::connect(animation, &QVariantAnimation::finished, panel, [panel] { panel->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

CartAlertDialog::CartAlertDialog(MainWindow& window, QWidget* content, CartAlertOptions options)
    : m_window(window)
    , m_content(content)
    , m_options(std::move(options))
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(u"CartAlertDialog { background-color: white; border: none; border-radius: 8px; }"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 20);
    layout->setSpacing(0);

    auto* close = new QPushButton(this);
    close->setObjectName(u"alertClose"_s);
    close->setIcon(QIcon(u":/assets/icons/close.svg"_s));
    close->setIconSize({20, 20});
    close->setFixedSize(20, 20);
    close->setFlat(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(u"QPushButton { border: none; background: transparent; }"_s);
    // The handle is read at the click, not captured here, because open() assigns it only after
    // this constructor has run. A given onClose replaces the closing, so it must close the dialog
    // itself.
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_options.onClose)
            m_options.onClose();
        else
            m_window.closePopup(m_handle);
    });
    layout->addWidget(close, 0, Qt::AlignRight);
    layout->addWidget(content);
    // The window's size sets the panel's width and its largest height.
    m_window.installEventFilter(this);
}

PopupHandle CartAlertDialog::open(MainWindow& window, const QString& name, QWidget* content, CartAlertOptions options)
{
    auto* panel = new CartAlertDialog(window, content, std::move(options));
    panel->setObjectName(name);
    panel->fitToWindow();
    panel->m_handle = window.openPopup(panel, panel->m_options.closeOnOutsideTap, alertCover);
    // Inside the cover now, which keeps exactly the dialog's distance from the window's edges.
    if (QWidget* cover = panel->parentWidget(); cover && cover->layout()) {
        // The same inset that fitToWindow() subtracts on both sides, so margins and size limits
        // agree.
        const int inset = panel->m_options.inset;
        cover->layout()->setContentsMargins(inset, inset, inset, inset);
    }
    growIn(panel);
    return panel->m_handle;
}

// Gives nullptr also when the handle's popup holds some other kind of widget, since the cast then
// fails.
CartAlertDialog* CartAlertDialog::find(const MainWindow& window, PopupHandle handle)
{
    return qobject_cast<CartAlertDialog*>(window.popupContent(handle));
}

bool CartAlertDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window && event->type() == QEvent::Resize)
        fitToWindow();
    // The event is passed on, so the window still handles its own resize.
    return QFrame::eventFilter(watched, event);
}

// Limits the panel to the window less the inset on both sides, never below 0. With a window of
// 1000 by 800 and an inset of 35 the limits are 930 and 730. A width share gives a fixed width
// instead, capped by the same limit: a share of 0.5 gives 500.
void CartAlertDialog::fitToWindow()
{
    const int inset = m_options.inset;
    const int width = std::max(0, m_window.width() - 2 * inset);
    const int height = std::max(0, m_window.height() - 2 * inset);
    if (m_options.widthShare > 0)
        setFixedWidth(std::min(width, int(std::lround(m_window.width() * m_options.widthShare))));
    else
        setMaximumWidth(width);
    setMaximumHeight(height);
}
