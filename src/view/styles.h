#pragma once

#include <QString>

class QAbstractScrollArea;
class QWidget;
class ShrinkLabel;
class TextLabel;
class Ui;

// A horizontal divider 2 high with a 1-pixel line in borderColor.
QWidget* dividerCommon();
// An empty vertical gap.
QWidget* sizedBoxCustom(double height);
// A paragraph in paragraphColor, line height 1.5.
TextLabel* paragraphCommon(const QString& text, Qt::Alignment textAlign, int fontSize = 17);
// The same paragraph, left-aligned, cut after 3 lines.
TextLabel* paragraphCommonWithMaxLines(const QString& text);

// Label-value rows, ends pushed apart. The value stays on one line and shrinks down to size 12 to fit.
QWidget* detailsRow(const QString& label, const QString& value);
QWidget* detailsRowMobile(const QString& label, const QString& value);
QWidget* detailsRow2(const QString& label, const QString& value, bool isMobile = false);
QWidget* detailsRow2Mobile(const QString& label, const QString& value);

// Empty boxes n pixels high (ph) or wide (pw).
struct EmptyPadding
{
    static QWidget* ph(int n);
    static QWidget* pw(int n);
};

// Takes the keyboard focus from the control that has it, if any.
void clearPrimaryFocus();
// Plays the button sound, then removes the top page of context.
void popWithButtonSound(Ui& context);
// The standard scrolling, except that a list may be dragged with the mouse as with touch.
struct MyCustomScrollBehavior
{
    static void apply(QAbstractScrollArea* area);
};
