/*
 * Provides small building blocks for the pages: dividers, fixed gaps, paragraphs and label-value
 * rows, with colours from the shared cc palette. The details functions differ only in sizes,
 * weights, stretch and alignment, and all run through rowLabel, rowValue and row. The widgets are
 * returned without a parent, so the caller owns them until a layout or parent takes them over. The
 * last functions drop the keyboard focus, leave a page with a sound and turn on drag scrolling.
 */
#include "view/styles.h"

#include "providers/audio_feedback.h"
#include "providers/ui.h"
#include "view/common_helper.h"
#include "view/constant_colors.h"
#include "view/text_label.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScroller>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Takes the full width and 2 pixels of height but paints only the upper one; the lower shows the
// background.
class Divider : public QWidget
{
public:
    Divider()
    {
        setFixedHeight(2);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width(), 1), QColor::fromRgba(cc.borderColor));
    }
};

TextLabel* rowLabel(const QString& text, int size, int weight)
{
    return textOf(text, size, weight, QColor::fromRgba(cc.paragraphColor));
}

ShrinkLabel* rowValue(const QString& text, int size, int weight, Qt::Alignment align)
{
    auto* value = new ShrinkLabel(text);
    value->setObjectName(u"detailsValue"_s);
    value->setFont(fontOf(size, weight));
    // Callers pass just the horizontal side; the vertical centre is added here for all of them.
    value->setAlignment(align | Qt::AlignVCenter);
    setTextColor(value, QColor::fromRgba(cc.valueColor));
    return value;
}

QWidget* row(TextLabel* label, int labelParts, ShrinkLabel* value, int valueParts)
{
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    // The parts are stretch factors: with 3 and 2, about three fifths of the width go to the
    // label, as far as the size limits of both allow.
    layout->addWidget(label, labelParts);
    layout->addWidget(value, valueParts);
    return widget;
}

QWidget* emptyBox(int width, int height)
{
    auto* box = new QWidget;
    box->setFixedSize(width, height);
    return box;
}

} // namespace

QWidget* dividerCommon()
{
    return new Divider;
}

QWidget* sizedBoxCustom(double height)
{
    auto* box = new QWidget;
    // Rounds to the nearest pixel, so 10.5 becomes 11 where a plain cast would give 10.
    box->setFixedHeight(int(std::lround(height)));
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return box;
}

TextLabel* paragraphCommon(const QString& text, Qt::Alignment textAlign, int fontSize)
{
    auto* label = textOf(text, fontSize, 400, QColor::fromRgba(cc.paragraphColor));
    label->setLineHeight(1.5);
    label->setAlignment(textAlign);
    return label;
}

TextLabel* paragraphCommonWithMaxLines(const QString& text)
{
    auto* label = paragraphCommon(text, Qt::AlignLeft, 17);
    label->setMaxLines(3);
    return label;
}

QWidget* detailsRow(const QString& label, const QString& value)
{
    return row(rowLabel(label, 19, 400), 3, rowValue(value, 19, 600, Qt::AlignRight), 2);
}

QWidget* detailsRowMobile(const QString& label, const QString& value)
{
    return row(rowLabel(label, 18, 400), 3, rowValue(value, 18, 600, Qt::AlignRight), 2);
}

QWidget* detailsRow2(const QString& label, const QString& value, bool isMobile)
{
    const int size = isMobile ? 18 : 20;
    // Equal factors split the row in halves, unlike the 3 to 2 of the other rows.
    return row(rowLabel(label, size, 600), 2, rowValue(value, size, 400, Qt::AlignRight), 2);
}

QWidget* detailsRow2Mobile(const QString& label, const QString& value)
{
    return row(rowLabel(label, 18, 600), 3, rowValue(value, 18, 400, Qt::AlignLeft), 2);
}

QWidget* EmptyPadding::ph(int n)
{
    // The width is fixed at 0, so the box adds height to a column without widening it.
    auto* box = emptyBox(0, n);
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return box;
}

QWidget* EmptyPadding::pw(int n)
{
    auto* box = emptyBox(n, 0);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return box;
}

void clearPrimaryFocus()
{
    // There may be no focused widget, in which case nothing happens.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
}

void popWithButtonSound(Ui& context)
{
    AudioFeedback::playButtonSound();
    context.pop();
}

void MyCustomScrollBehavior::apply(QAbstractScrollArea* area)
{
    // Grabbed on the viewport, the part of a scroll area that receives the mouse events. Dragging
    // with the left button then scrolls as a finger would.
    QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
}
