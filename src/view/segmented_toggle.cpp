/*
 * Builds one button per label in a row and keeps a single active index that decides how they are
 * drawn. A click on another segment goes through setIndex, which stores the index and restyles,
 * and is then reported by toggled. A separate helper recolours an icon through its alpha channel.
 */
#include "view/segmented_toggle.h"

#include "view/common_helper.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPushButton>

using namespace Qt::StringLiterals;

SegmentedToggle::SegmentedToggle(
    const QStringList& labels, int initialIndex, QSize minSegmentSize, QColor activeColor, QWidget* parent)
    : QWidget(parent)
    , m_activeColor(activeColor)
    , m_index(initialIndex)
{
    setObjectName(u"segmentedToggle"_s);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QPushButton(labels.at(i), this);
        button->setObjectName(u"segment"_s + QString::number(i));
        button->setMinimumSize(minSegmentSize);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(fontOf(14));
        connect(button, &QPushButton::clicked, this, [this, i] {
            // A click on the active segment changes nothing and reports nothing.
            if (i == m_index)
                return;
            // The index moves before the signal, so a receiver that reads index() sees the new
            // value.
            setIndex(i);
            emit toggled(i);
        });
        layout->addWidget(button);
        m_segments.append(button);
    }
    restyle();
}

void SegmentedToggle::setIndex(int index)
{
    m_index = index;
    restyle();
}

QPushButton* SegmentedToggle::segment(int index) const
{
    // Gives null for an index outside the list.
    return m_segments.value(index);
}

void SegmentedToggle::restyle()
{
    for (int i = 0; i < m_segments.size(); ++i) {
        const bool active = i == m_index;
        // Only the outer corners are rounded: of three segments, 0 gets the left pair, 2 the right
        // pair and 1 none.
        const QString radius = i == 0    ? u"border-top-left-radius: 4px; border-bottom-left-radius: 4px;"_s
            : i == m_segments.size() - 1 ? u"border-top-right-radius: 4px; border-bottom-right-radius: 4px;"_s
                                         : QString();
        m_segments.at(i)->setStyleSheet(
            u"QPushButton { border: none; padding: 0 8px; %1 background: %2; color: %3; }"_s.arg(
                radius, active ? m_activeColor.name() : u"#E0E0E0"_s, active ? u"white"_s : u"black"_s));
    }
}

QPixmap tintedIcon(const QString& path, const QColor& color, int size)
{
    QPixmap pixmap = QIcon(path).pixmap(size, size);
    QPainter painter(&pixmap);
    // SourceIn keeps the alpha already in the pixmap and replaces its colour, so the fill stays
    // inside the icon's shape.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}
