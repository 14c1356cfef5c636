#pragma once

#include <QFont>
#include <QLabel>
#include <QLayoutItem>
#include <QVarLengthArray>

#include <optional>
#include <utility>

class QPainter;

// How TextLabel measures and draws plain text: wrapped at word boundaries (or anywhere in a word
// longer than the line), a line height given as a multiple of the font size, an optional limit on
// the number of lines (the lines past it are not drawn). Shared by the labels and by the widgets
// that draw texts of their own with the same look.
class TextMeasures
{
public:
    struct Line
    {
        QString text;
        qreal width = 0;
    };

    // 0 keeps the font's own line spacing.
    static qreal lineStep(const QFont& font, qreal lineHeight);
    // The height of n lines, in whole pixels.
    static int linesHeight(int lines, const QFont& font, qreal lineHeight);
    static QList<Line> layoutLines(const QString& text, const QFont& font, int maxLines, int width, bool* cut);
    // Draws the lines the text takes at area's width from area's top, each at the alignment's side;
    // with elided, the last drawn line ends with an ellipsis when text was left out.
    static void draw(QPainter& painter, const QRect& area, const QString& text, const QFont& font, const QColor& color,
        qreal lineHeight, int maxLines, bool elided, Qt::Alignment alignment);

    // The widest line of the text unwrapped, and the lines it takes at width after the limit.
    // Layouts ask for the same measures many times over while the text and font stay: the widest
    // line and the line counts of the last few widths are kept.
    qreal widest(const QString& text, const QFont& font, int maxLines);
    int lineCount(const QString& text, const QFont& font, int maxLines, int width);

private:
    // Empties the measures when the text, the font or the limit is no longer what they were taken for.
    void check(const QString& text, const QFont& font, int maxLines);

    QString m_text;
    QFont m_font;
    int m_maxLines = 0;
    std::optional<qreal> m_widest;
    QVarLengthArray<std::pair<int, int>, 4> m_lineCounts; // width, lines
};

// Plain text that wraps to its width, with a line height given as a multiple of the font size and an
// optional limit on the number of lines (the lines past it are not drawn). Never reads rich text.
class TextLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TextLabel(const QString& text = {}, QWidget* parent = nullptr);

    // 0 keeps the font's own line spacing.
    void setLineHeight(qreal factor);
    qreal lineHeight() const { return m_lineHeight; }
    // 0 for no limit.
    void setMaxLines(int lines);
    int maxLines() const { return m_maxLines; }
    // Ends the last drawn line with an ellipsis when text was left out.
    void setElided(bool elided);

    // The lines the text takes at width, after the limit.
    int lineCountForWidth(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    qreal m_lineHeight = 0;
    int m_maxLines = 0;
    bool m_elided = false;
    mutable TextMeasures m_measures;
};

// A text laid out as a TextLabel with the same settings and no margins would be, in a layout of the
// widget that draws it (from its paintEvent, with draw()), which then needs no label of its own.
// Hidden, it takes no room, as a hidden label does. Each change repaints the widget; the widget's
// layout is to be invalidated after a change of the text, the font, the limit or the visibility.
class TextItem : public QLayoutItem
{
public:
    explicit TextItem(QWidget* owner);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    const QFont& font() const { return m_font; }
    void setFont(const QFont& font);
    const QColor& color() const { return m_color; }
    void setColor(const QColor& color);
    void setMaxLines(int lines);
    void setElided(bool elided);
    // Only the horizontal part counts: lines start at the top. (QLayoutItem::setAlignment() is
    // where the layout puts the item, as for any item.)
    void setTextAlignment(Qt::Alignment alignment);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);

    void draw(QPainter& painter) const;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect& rect) override;
    QRect geometry() const override { return m_geometry; }
    bool isEmpty() const override { return !m_visible; }
    bool hasHeightForWidth() const override { return m_visible; }
    int heightForWidth(int width) const override;

private:
    QWidget* m_owner;
    QString m_text;
    QFont m_font;
    QColor m_color;
    int m_maxLines = 0;
    bool m_elided = false;
    Qt::Alignment m_textAlignment = Qt::AlignLeft;
    bool m_visible = true;
    QRect m_geometry;
    mutable TextMeasures m_measures;
};

// One line of text that takes a smaller font, in steps of 1 pixel down to minimum, until it fits its
// width; at the minimum a text that still does not fit is elided.
class ShrinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ShrinkLabel(const QString& text = {}, int minimumPixelSize = 12, QWidget* parent = nullptr);

    // The pixel size the text is drawn at, for the current width.
    int fittedPixelSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_minimumPixelSize;
};

// The largest pixel size from start down to minimum at which text fits in width; minimum when none does.
int fitPixelSize(const QString& text, const QFont& font, int width, int start, int minimum = 12);
