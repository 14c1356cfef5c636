#pragma once

// The loading placeholders: rounded grey blocks with a light band sweeping across, all blocks of the
// app in step on one shared timer.

#include <QWidget>

class ShimmerBlock : public QWidget
{
    Q_OBJECT

public:
    // A block of a fixed size; a width or height of 0 leaves that side to the layout.
    ShimmerBlock(int width, int height, int radius = 10, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_radius;
};
