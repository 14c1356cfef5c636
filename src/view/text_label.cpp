/*
 * Lays out, measures and paints plain text, for labels and for widgets that draw their own.
 * TextLabel and TextItem both work through TextMeasures: their hints ask widest() and lineCount(),
 * and their painting calls draw(). Both lineCount() and draw() rest on layoutLines(), so at one
 * width the lines counted are the lines drawn. ShrinkLabel stays on one line and uses
 * fitPixelSize() to find a smaller font instead of wrapping.
 */
#include "view/text_label.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <limits>

TextLabel::TextLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TextLabel::setLineHeight(qreal factor)
{
    m_lineHeight = factor;
    updateGeometry();
    update();
}

void TextLabel::setMaxLines(int lines)
{
    m_maxLines = lines;
    updateGeometry();
    update();
}

void TextLabel::setElided(bool elided)
{
    // No updateGeometry() here, as the ellipsis changes neither the number of lines nor their
    // height.
    m_elided = elided;
    update();
}

qreal TextMeasures::lineStep(const QFont& font, qreal lineHeight)
{
    const QFontMetricsF metrics(font);
    if (lineHeight <= 0)
        return metrics.lineSpacing();
    // A font sized in points reports a pixelSize of -1, so the height from its metrics stands in.
    // A 16 pixel font with a factor of 1.5 gives a step of 24.
    const qreal size = font.pixelSize() > 0 ? font.pixelSize() : metrics.height();
    return size * lineHeight;
}

int TextMeasures::linesHeight(int lines, const QFont& font, qreal lineHeight)
{
    // Rounded up once for the whole block, not per line: 3 lines of 16.25 make 48.75 and so 49,
    // where rounding each line would make 51.
    return int(std::ceil(lines * lineStep(font, lineHeight)));
}

// Each newline starts a paragraph with a layout of its own. An empty paragraph still yields one
// line, so blank lines keep their height. cut is set on every call and tells whether a line was
// left out.
QList<TextMeasures::Line> TextMeasures::layoutLines(
    const QString& text, const QFont& font, int maxLines, int width, bool* cut)
{
    QList<Line> lines;
    *cut = false;
    const auto paragraphs = text.split(u'\n');
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Callers take margins off the width first, which can leave zero or less; the line
            // still gets 1.
            line.setLineWidth(std::max(1, width));
            // Tested once the next line exists, so cut means that text is really left over: with a
            // limit of 2, a text of two lines ends uncut, and a third line sets it.
            if (maxLines > 0 && lines.size() == maxLines) {
                *cut = true;
                break;
            }
            lines.append({paragraph.mid(line.textStart(), line.textLength()), line.naturalTextWidth()});
        }
        layout.endLayout();
        if (*cut)
            break;
    }
    return lines;
}

void TextMeasures::draw(QPainter& painter, const QRect& area, const QString& text, const QFont& font,
    const QColor& color, qreal lineHeight, int maxLines, bool elided, Qt::Alignment alignment)
{
    painter.setFont(font);
    painter.setPen(color);
    bool cut = false;
    auto lines = layoutLines(text, font, maxLines, area.width(), &cut);
    const QFontMetricsF metrics(font);
    if (cut && elided && !lines.isEmpty()) {
        Line& last = lines.last();
        // The ellipsis is added first, because elidedText returns a line that fits unchanged and
        // nothing would show that text is missing. If the longer line overflows, elidedText
        // shortens it. The width is then taken anew, as the alignment below uses it.
        last.text = metrics.elidedText(last.text + QChar(0x2026), Qt::ElideRight, area.width());
        last.width = metrics.horizontalAdvance(last.text);
    }
    const qreal step = lineStep(font, lineHeight);
    // The glyphs sit in the middle of each line's height, as the extra height is shared above and below.
    const qreal baseline = (step - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
    painter.setClipRect(area);
    qreal top = area.top();
    for (const Line& line : std::as_const(lines)) {
        qreal left = area.left();
        if (alignment & Qt::AlignHCenter)
            left += (area.width() - line.width) / 2;
        else if (alignment & Qt::AlignRight)
            left += area.width() - line.width;
        painter.drawText(QPointF(left, top + baseline), line.text);
        top += step;
    }
}

void TextMeasures::check(const QString& text, const QFont& font, int maxLines)
{
    // widest() and lineCount() call this before they read what is kept. Any difference drops both
    // measures, so the setters of the labels need not reset them.
    if (text == m_text && font == m_font && maxLines == m_maxLines)
        return;
    m_text = text;
    m_font = font;
    m_maxLines = maxLines;
    m_widest.reset();
    m_lineCounts.clear();
}

qreal TextMeasures::widest(const QString& text, const QFont& font, int maxLines)
{
    // Measured by the same layout that draws the text: the font's advance can come out a fraction
    // narrower than the laid-out line, and the text would then wrap at its own width.
    check(text, font, maxLines);
    if (!m_widest) {
        qreal widest = 0;
        for (const QString& paragraph : text.split(u'\n')) {
            QTextLayout layout(paragraph, font);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            if (line.isValid()) {
                line.setLineWidth(std::numeric_limits<int>::max() / 4);
                widest = std::max(widest, line.naturalTextWidth());
            }
            layout.endLayout();
        }
        m_widest = widest;
    }
    return *m_widest;
}

int TextMeasures::lineCount(const QString& text, const QFont& font, int maxLines, int width)
{
    check(text, font, maxLines);
    for (const auto& [measured, lines] : std::as_const(m_lineCounts))
        if (measured == width)
            return lines;
    bool cut = false;
    const int lines = int(layoutLines(text, font, maxLines, width, &cut).size());
    // Four widths are kept at most; a fifth pushes out the oldest, which is at index 0.
    if (m_lineCounts.size() == 4)
        m_lineCounts.remove(0);
    m_lineCounts.append({width, lines});
    return lines;
}

int TextLabel::lineCountForWidth(int width) const
{
    return m_measures.lineCount(text(), font(), m_maxLines, width);
}

int TextLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    // The text wraps at the width less the margins: 100 with 10 on each side wraps at 80. Even no
    // lines count as one.
    const int lines = std::max(1, lineCountForWidth(width - margins.left() - margins.right()));
    return TextMeasures::linesHeight(lines, font(), m_lineHeight) + margins.top() + margins.bottom();
}

QSize TextLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // Rounded up, since a whole-pixel width below the natural one would make the text wrap: 80.3
    // becomes 81.
    const int width = int(std::ceil(m_measures.widest(text(), font(), m_maxLines))) + margins.left() + margins.right();
    return {width, heightForWidth(std::max(width, 1))};
}

QSize TextLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return {margins.left() + margins.right(),
        TextMeasures::linesHeight(1, font(), m_lineHeight) + margins.top() + margins.bottom()};
}

void TextLabel::changeEvent(QEvent* event)
{
    // A new font changes the hints, so the layout has to ask again. The kept measures need no
    // reset, as check() compares the font.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QLabel::changeEvent(event);
}

void TextLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TextMeasures::draw(painter, contentsRect(), text(), font(), palette().color(foregroundRole()), m_lineHeight,
        m_maxLines, m_elided, alignment());
}

// The font and colour are taken from the owner once. A later change of the owner's does not reach
// the item and has to be set on it.
TextItem::TextItem(QWidget* owner)
    : m_owner(owner)
    , m_font(owner->font())
    , m_color(owner->palette().color(QPalette::WindowText))
{
}

void TextItem::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_owner->update(m_geometry);
}

void TextItem::setFont(const QFont& font)
{
    if (font == m_font)
        return;
    m_font = font;
    m_owner->update(m_geometry);
}

void TextItem::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    m_owner->update(m_geometry);
}

void TextItem::setMaxLines(int lines)
{
    m_maxLines = lines;
    m_owner->update(m_geometry);
}

void TextItem::setElided(bool elided)
{
    m_elided = elided;
    m_owner->update(m_geometry);
}

void TextItem::setTextAlignment(Qt::Alignment alignment)
{
    m_textAlignment = alignment;
    m_owner->update(m_geometry);
}

void TextItem::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    m_owner->update(m_geometry);
}

void TextItem::draw(QPainter& painter) const
{
    if (m_visible)
        TextMeasures::draw(painter, m_geometry, m_text, m_font, m_color, 0, m_maxLines, m_elided, m_textAlignment);
}

int TextItem::heightForWidth(int width) const
{
    // -1 is Qt's answer for an item without height for width, in step with hasHeightForWidth(),
    // which is false while hidden.
    if (!m_visible)
        return -1;
    return TextMeasures::linesHeight(std::max(1, m_measures.lineCount(m_text, m_font, m_maxLines, width)), m_font, 0);
}

// What a layout asks of a label's item: the label's own hint, and down to one line when room is short.
QSize TextItem::sizeHint() const
{
    if (!m_visible)
        return {0, 0};
    const int width = int(std::ceil(m_measures.widest(m_text, m_font, m_maxLines)));
    return {width, heightForWidth(std::max(width, 1))};
}

QSize TextItem::minimumSize() const
{
    return m_visible ? QSize(0, TextMeasures::linesHeight(1, m_font, 0)) : QSize(0, 0);
}

QSize TextItem::maximumSize() const
{
    return m_visible ? QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX) : QSize(0, 0);
}

void TextItem::setGeometry(const QRect& rect)
{
    // As a hidden label keeps where it was.
    if (!m_visible || rect == m_geometry)
        return;
    m_owner->update(m_geometry);
    m_geometry = rect;
    m_owner->update(m_geometry);
}

int fitPixelSize(const QString& text, const QFont& font, int width, int start, int minimum)
{
    QFont sized = font;
    // Sizes are tried downwards and the minimum is returned unmeasured: from 20 to 12, the sizes
    // 20 to 13 are measured. A start at or below the minimum returns the minimum at once.
    for (int size = start; size > minimum; --size) {
        sized.setPixelSize(size);
        if (QFontMetricsF(sized).horizontalAdvance(text) <= width)
            return size;
    }
    return minimum;
}

ShrinkLabel::ShrinkLabel(const QString& text, int minimumPixelSize, QWidget* parent)
    : QLabel(text, parent)
    , m_minimumPixelSize(minimumPixelSize)
{
    setTextFormat(Qt::PlainText);
    // Ignored lets the layout set the width whatever the hint says, so a long text shrinks its
    // font rather than widening the label.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

int ShrinkLabel::fittedPixelSize() const
{
    const int start = font().pixelSize() > 0 ? font().pixelSize() : QFontInfo(font()).pixelSize();
    // The lower of the two is the floor, so a font already below the minimum is not enlarged: 10
    // with a minimum of 12 stays 10.
    return fitPixelSize(text(), font(), contentsRect().width(), start, std::min(start, m_minimumPixelSize));
}

QSize ShrinkLabel::sizeHint() const
{
    // Measured in the full font, so the hint does not depend on the fitted size, which itself
    // follows from the width.
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    return {metrics.horizontalAdvance(text()) + margins.left() + margins.right(),
        metrics.height() + margins.top() + margins.bottom()};
}

QSize ShrinkLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return {margins.left() + margins.right(), QFontMetrics(font()).height() + margins.top() + margins.bottom()};
}

void ShrinkLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QFont sized = font();
    sized.setPixelSize(fittedPixelSize());
    painter.setFont(sized);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    const QString shown = QFontMetrics(sized).elidedText(text(), Qt::ElideRight, area.width());
    painter.drawText(area, alignment().toInt() | Qt::TextSingleLine, shown);
}
