#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// Three dots that bounce in turn, one cycle every 1400 ms, size pixels high: a row or list at work.
class ThreeBounce : public QWidget
{
    Q_OBJECT
public:
    static constexpr int cycleMs = 1400;

    ThreeBounce(const QColor& color, int size, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    // The scale of each dot at a point of the cycle (0 to 1): each grows and shrinks in its own turn.
    static qreal dotScale(int dot, qreal cycle);

    QSize sizeHint() const override { return {m_size * 2, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    int m_size;
    QVariantAnimation* m_animation;
};

class OthersHelper
{
public:
    ThreeBounce* showLoading(const QColor& color, int size = 16) const;
};
