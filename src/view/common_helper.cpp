/*
 * Builds the buttons, text labels and app bars that screens place in their own layouts, and sets
 * fonts and colours on widgets. Both button forms go through makeButton and differ afterwards in
 * size policy and in the values they fix, while the CommonHelper texts go through makeText to
 * textOf, which joins fontOf with setTextColor. The builders return new widgets without a parent,
 * so the caller owns the result until a layout or a parent takes it over.
 */
#include "view/common_helper.h"

#include "providers/ui.h"
#include "view/online_offline_status.h"
#include "view/text_label.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

// Starts from the application font, so the family and other settings carry over. Qt 6 counts
// weights on the CSS scale, which is why the number can be cast straight to the enum.
QFont fontOf(int pixelSize, int weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

TextLabel* textOf(const QString& text, int pixelSize, int weight, const QColor& color)
{
    auto* label = new TextLabel(text);
    label->setFont(fontOf(pixelSize, weight));
    setTextColor(label, color);
    return label;
}

// Changes WindowText in a copy of the widget's palette and sets the copy back, so the other roles
// keep their colours. The colour goes into every colour group, so a disabled widget shows it too.
void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

void setBackgroundColor(QWidget* widget, const QColor& color)
{
    // A plain child widget does not paint its Window colour by itself; without this flag the
    // palette change below would not be seen.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

QWidget* plainBackBar(std::function<void()> onBack)
{
    auto* bar = new QWidget;
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    auto* back = new QToolButton;
    back->setObjectName(u"backButton"_s);
    back->setIcon(QIcon(u":/assets/icons/back.svg"_s));
    back->setIconSize(QSize(28, 28));
    back->setAutoRaise(true);
    // A click on the arrow leaves the keyboard focus where it was.
    back->setFocusPolicy(Qt::NoFocus);
    // The bar is the context object, so the connection ends with it. onBack must hold a function,
    // as it is connected without a check for an empty one.
    QObject::connect(back, &QToolButton::clicked, bar, std::move(onBack));
    row->addWidget(back);
    row->addStretch(1);
    return bar;
}

namespace {

// The style sheet is filled in two stages: the first arg call takes %1 and %2 together, and each
// later one fills the lowest number left. Vertical padding must therefore come before horizontal,
// matching the CSS order. darker(120) divides the brightness by 1.2, so a colour at 255 is pressed
// at about 212, with its alpha kept.
QPushButton* makeButton(const QString& text, std::function<void()> onTap, QRgb bgColor, QRgb fontColor, int fontsize,
    int paddingHorizontal, int paddingVertical)
{
    auto* button = new QPushButton(text);
    button->setFont(fontOf(fontsize));
    button->setCursor(Qt::PointingHandCursor);
    // The pressed shade is the toolkit's tap feedback.
    button->setStyleSheet(
        u"QPushButton { background-color: %1; color: %2; border: none; border-radius: 8px; padding: %3px %4px; }"
        u" QPushButton:pressed { background-color: %5; }"_s.arg(cssColor(bgColor), cssColor(fontColor))
            .arg(paddingVertical)
            .arg(paddingHorizontal)
            .arg(QColor::fromRgba(bgColor).darker(120).name(QColor::HexArgb)));
    // With an empty onTap nothing is connected: the button still shows its pressed shade but does
    // nothing.
    if (onTap)
        QObject::connect(button, &QPushButton::clicked, button, [onTap = std::move(onTap)] { onTap(); });
    return button;
}

// fromRgba keeps the alpha byte; the QColor constructor that takes a QRgb would drop it and draw
// the text opaque.
TextLabel* makeText(const QString& text, int fontSize, int weight, QRgb color)
{
    return textOf(text, fontSize, weight, QColor::fromRgba(color));
}

} // namespace

QPushButton* CommonHelper::buttonPrimary(
    const QString& text, std::function<void()> onTap, const ButtonPrimary& options) const
{
    auto* button = makeButton(text, std::move(onTap), options.bgColor, options.fontColor, options.fontsize,
        options.paddingHorizontal, options.paddingVertical);
    // The width comes from the parent's layout, which is why the default horizontal padding can be
    // 0.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

QPushButton* CommonHelper::buttonPrimaryMobile(
    const QString& text, std::function<void()> onTap, const ButtonPrimaryMobile& options) const
{
    auto* button = makeButton(
        text, std::move(onTap), options.bgColor, 0xFFFFFFFF, options.fontsize, 20, options.paddingVertical);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

TextLabel* CommonHelper::titleCommon(const QString& text, int fontSize, QRgb color) const
{
    return makeText(text, fontSize, 600, color);
}

TextLabel* CommonHelper::paragraphCommon(const QString& text, int fontSize, const Paragraph& options) const
{
    auto* label = makeText(text, fontSize, 400, options.color);
    label->setLineHeight(1.4);
    label->setAlignment(options.textAlign);
    return label;
}

TextLabel* CommonHelper::labelCommon(const QString& text, const Label& options) const
{
    // Inside the class, cc is the member of this helper and not the shared constant of the same
    // name, so a changed member colour shows up here.
    auto* label = makeText(text, options.fontsize, 600, cc.labelColor);
    label->setContentsMargins(0, 0, 0, options.marginBottom);
    return label;
}

TextLabel* CommonHelper::labelCommonWithColor(const QString& text, const LabelWithColor& options) const
{
    auto* label = makeText(text, options.fontsize, options.weight, options.color);
    label->setContentsMargins(0, 0, 0, options.marginBottom);
    label->setMaxLines(options.maxLines);
    // The default is no flags at all, which leaves the label's own alignment untouched.
    if (options.align)
        label->setAlignment(options.align);
    return label;
}

// The title, arrow and badge share one grid row and overlap: the title spans columns 0 to 2, the
// arrow lies over column 0 and the badge over column 2. That way neither end pushes the title off
// centre.
QWidget* CommonHelper::appbarCommon(const QString& title, const Ui& context, ConnectivityProvider& connectivity,
    std::function<void()> onBack, const AppBar& options) const
{
    auto* bar = new QWidget;
    bar->setObjectName(u"appbarCommon"_s);
    bar->setFixedHeight(options.height);
    setBackgroundColor(bar, Qt::white);

    auto* layout = new QGridLayout(bar);
    layout->setContentsMargins(16, 0, 16, 0);

    // The title is centred on the whole bar, whatever stands at its ends.
    auto* heading = makeText(title, context.isMobile() ? 15 : 20, 600, cc.headingColor);
    heading->setObjectName(u"appbarTitle"_s);
    heading->setAlignment(Qt::AlignHCenter);
    heading->setMaxLines(1);
    // Added before the arrow, so the arrow is stacked above the title and receives its clicks.
    // With only a vertical alignment given, the label fills the full width.
    layout->addWidget(heading, 0, 0, 1, 3, Qt::AlignVCenter);

    if (options.hasBackBtn) {
        auto* back = new QToolButton;
        back->setObjectName(u"appbarBack"_s);
        back->setIcon(QIcon(u":/assets/icons/back.svg"_s));
        back->setIconSize({24, 24});
        back->setAutoRaise(true);
        back->setCursor(Qt::PointingHandCursor);
        // Without onBack the arrow is still shown, but a click has no effect.
        if (onBack)
            QObject::connect(back, &QToolButton::clicked, back, [onBack = std::move(onBack)] { onBack(); });
        layout->addWidget(back, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    }

    layout->addWidget(new OnlineOfflineStatus(connectivity), 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    return bar;
}
