#pragma once

#include <QFont>
#include <QLabel>
#include <QVarLengthArray>

#include <optional>
#include <utility>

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
    struct Line
    {
        QString text;
        qreal width = 0;
    };
    QList<Line> layoutLines(int width, bool* cut) const;
    qreal lineStep() const;
    // Empties the measures when the text or the font is no longer what they were taken for.
    void checkMeasures() const;

    qreal m_lineHeight = 0;
    int m_maxLines = 0;
    bool m_elided = false;

    // Layouts ask for the same measures many times over while the text and font stay: the widest
    // line and the line counts of the last few widths are kept.
    struct Measures
    {
        QString text;
        QFont font;
        int maxLines = 0;
        std::optional<qreal> widest;
        QVarLengthArray<std::pair<int, int>, 4> lineCounts; // width, lines
    };
    mutable Measures m_measures;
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
