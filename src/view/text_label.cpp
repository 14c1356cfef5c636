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
    m_elided = elided;
    update();
}

qreal TextLabel::lineStep() const
{
    const QFontMetricsF metrics(font());
    if (m_lineHeight <= 0)
        return metrics.lineSpacing();
    const qreal size = font().pixelSize() > 0 ? font().pixelSize() : metrics.height();
    return size * m_lineHeight;
}

QList<TextLabel::Line> TextLabel::layoutLines(int width, bool* cut) const
{
    QList<Line> lines;
    *cut = false;
    const QString content = text();
    const auto paragraphs = content.split(u'\n');
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1, width));
            if (m_maxLines > 0 && lines.size() == m_maxLines) {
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

void TextLabel::checkMeasures() const
{
    const QString current = text();
    const QFont currentFont = font();
    if (current == m_measures.text && currentFont == m_measures.font && m_maxLines == m_measures.maxLines)
        return;
    m_measures.text = current;
    m_measures.font = currentFont;
    m_measures.maxLines = m_maxLines;
    m_measures.widest.reset();
    m_measures.lineCounts.clear();
}

int TextLabel::lineCountForWidth(int width) const
{
    checkMeasures();
    for (const auto& [measured, lines] : std::as_const(m_measures.lineCounts))
        if (measured == width)
            return lines;
    bool cut = false;
    const int lines = int(layoutLines(width, &cut).size());
    if (m_measures.lineCounts.size() == 4)
        m_measures.lineCounts.remove(0);
    m_measures.lineCounts.append({width, lines});
    return lines;
}

int TextLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int lines = std::max(1, lineCountForWidth(width - margins.left() - margins.right()));
    return int(std::ceil(lines * lineStep())) + margins.top() + margins.bottom();
}

QSize TextLabel::sizeHint() const
{
    // Measured by the same layout that draws the text: the font's advance can come out a fraction
    // narrower than the laid-out line, and the text would then wrap at its own width.
    checkMeasures();
    if (!m_measures.widest) {
        qreal widest = 0;
        for (const QString& paragraph : text().split(u'\n')) {
            QTextLayout layout(paragraph, font());
            layout.beginLayout();
            QTextLine line = layout.createLine();
            if (line.isValid()) {
                line.setLineWidth(std::numeric_limits<int>::max() / 4);
                widest = std::max(widest, line.naturalTextWidth());
            }
            layout.endLayout();
        }
        m_measures.widest = widest;
    }
    const QMargins margins = contentsMargins();
    const int width = int(std::ceil(*m_measures.widest)) + margins.left() + margins.right();
    return {width, heightForWidth(std::max(width, 1))};
}

QSize TextLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return {margins.left() + margins.right(), int(std::ceil(lineStep())) + margins.top() + margins.bottom()};
}

void TextLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QLabel::changeEvent(event);
}

void TextLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    bool cut = false;
    auto lines = layoutLines(area.width(), &cut);
    const QFontMetricsF metrics(font());
    if (cut && m_elided && !lines.isEmpty()) {
        Line& last = lines.last();
        last.text = metrics.elidedText(last.text + QChar(0x2026), Qt::ElideRight, area.width());
        last.width = metrics.horizontalAdvance(last.text);
    }
    const qreal step = lineStep();
    // The glyphs sit in the middle of each line's height, as the extra height is shared above and below.
    const qreal baseline = (step - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
    painter.setClipRect(area);
    qreal top = area.top();
    for (const Line& line : std::as_const(lines)) {
        qreal left = area.left();
        if (alignment() & Qt::AlignHCenter)
            left += (area.width() - line.width) / 2;
        else if (alignment() & Qt::AlignRight)
            left += area.width() - line.width;
        painter.drawText(QPointF(left, top + baseline), line.text);
        top += step;
    }
}

int fitPixelSize(const QString& text, const QFont& font, int width, int start, int minimum)
{
    QFont sized = font;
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
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

int ShrinkLabel::fittedPixelSize() const
{
    const int start = font().pixelSize() > 0 ? font().pixelSize() : QFontInfo(font()).pixelSize();
    return fitPixelSize(text(), font(), contentsRect().width(), start, std::min(start, m_minimumPixelSize));
}

QSize ShrinkLabel::sizeHint() const
{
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
