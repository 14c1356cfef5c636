#pragma once

#include <QColor>
#include <QSize>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QPushButton;

// The two-way (or more) segmented toggle of the settings pages: one segment is active and drawn in the active
// colour. Only a tap by the user reports a change; setting the index from code reports nothing.
class SegmentedToggle : public QWidget
{
    Q_OBJECT
public:
    SegmentedToggle(const QStringList& labels, int initialIndex, QSize minSegmentSize,
        QColor activeColor = QColor::fromRgba(0xFFFF5722), QWidget* parent = nullptr);

    int index() const { return m_index; }
    void setIndex(int index);
    QPushButton* segment(int index) const;
    int count() const { return int(m_segments.size()); }

signals:
    // The user chose another segment.
    void toggled(int index);

private:
    void restyle();

    QList<QPushButton*> m_segments;
    QColor m_activeColor;
    int m_index;
};

// An icon image drawn in one colour: every visible pixel of the svg at path takes color.
QPixmap tintedIcon(const QString& path, const QColor& color, int size);
