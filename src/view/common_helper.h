#pragma once

#include "view/constant_colors.h"

#include <QFont>
#include <QString>

#include <functional>

class ConnectivityProvider;
class QLabel;
class QPushButton;
class QWidget;
class TextLabel;
class Ui;

// The named parameters of the builders below, with their defaults.
struct ButtonPrimaryOptions
{
    QRgb bgColor = ConstantColors {}.primaryColor;
    QRgb fontColor = 0xFFFFFFFF;
    int fontsize = 18;
    int paddingHorizontal = 0;
    int paddingVertical = 23;
};
struct ButtonPrimaryMobileOptions
{
    QRgb bgColor = ConstantColors {}.primaryColor;
    int fontsize = 18;
    int paddingVertical = 18;
};
struct ParagraphOptions
{
    QRgb color = 0xFF000000;
    Qt::Alignment textAlign = Qt::AlignHCenter;
};
struct LabelOptions
{
    int fontsize = 18;
    int marginBottom = 15;
};
struct LabelWithColorOptions
{
    Qt::Alignment align = {};
    QRgb color = ConstantColors {}.labelColor;
    int fontsize = 18;
    int marginBottom = 15;
    int maxLines = 1;
    int weight = 600;
};
struct AppBarOptions
{
    bool hasBackBtn = true;
    int height = 75;
};

// The builders of buttons, texts and app bars that every screen is made of. A builder holds no state:
// what a control does when tapped is always the caller's function.
class CommonHelper
{
public:
    using ButtonPrimary = ButtonPrimaryOptions;
    using ButtonPrimaryMobile = ButtonPrimaryMobileOptions;
    using Paragraph = ParagraphOptions;
    using Label = LabelOptions;
    using LabelWithColor = LabelWithColorOptions;
    using AppBar = AppBarOptions;

    // The toolkit's grey, the default of titleCommon.
    static constexpr QRgb titleGrey = 0xFF9E9E9E;

    ConstantColors cc;

    // A button as wide as its parent: the text centred on a rounded box.
    QPushButton* buttonPrimary(
        const QString& text, std::function<void()> onTap, const ButtonPrimary& options = {}) const;
    // The phone form: as wide as its text and 20 on each side, always white text.
    QPushButton* buttonPrimaryMobile(
        const QString& text, std::function<void()> onTap, const ButtonPrimaryMobile& options = {}) const;
    TextLabel* titleCommon(const QString& text, int fontSize, QRgb color = titleGrey) const;
    TextLabel* paragraphCommon(const QString& text, int fontSize, const Paragraph& options = {}) const;
    // A field label with space below it.
    TextLabel* labelCommon(const QString& text, const Label& options = {}) const;
    TextLabel* labelCommonWithColor(const QString& text, const LabelWithColor& options = {}) const;
    // The app bar of the inner pages: back arrow (running onBack), centred title, online/offline badge.
    // It never goes back by itself. context decides the title size by the screen class.
    QWidget* appbarCommon(const QString& title, const Ui& context, ConnectivityProvider& connectivity,
        std::function<void()> onBack, const AppBar& options = {}) const;
};

// A font of the application family at a pixel size and a CSS-like weight (400 regular, 600 semi-bold).
QFont fontOf(int pixelSize, int weight = 400);
// Plain text in that font and colour.
TextLabel* textOf(const QString& text, int pixelSize, int weight, const QColor& color);
void setTextColor(QWidget* widget, const QColor& color);
// Fills the widget's background with color.
void setBackgroundColor(QWidget* widget, const QColor& color);
// The plain bar of the phone pages that open over the frame: the toolkit's back arrow ("backButton",
// no sound) running onBack, and nothing else.
QWidget* plainBackBar(std::function<void()> onBack);
