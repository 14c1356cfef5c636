/*
 * Places items row by row and measures the height a width needs, both through arrange():
 * heightForWidth() runs it as a dry pass, setGeometry() runs it again to move the items, so height
 * and positions share the same row breaks.
 */
#include "view/catalogue/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int spacing)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items; takeAt() returns null once the list is empty, ending the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int y = area.y();
    qsizetype index = 0;
    while (index < m_items.size()) {
        // Take as many items as fit in this row.
        qsizetype end = index;
        int rowWidth = 0;
        int rowHeight = 0;
        while (end < m_items.size()) {
            const QSize hint = m_items[end]->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
            // A row's first item is taken whatever its width, so the outer loop always advances.
            // With width 100, spacing 10 and items 40 wide, next runs 40, 90, 140: the third item
            // wraps.
            const int next = rowWidth + (end > index ? m_spacing : 0) + hint.width();
            if (end > index && next > area.width())
                break;
            rowWidth = next;
            rowHeight = std::max(rowHeight, hint.height());
            ++end;
        }
        if (apply) {
            int x = area.x() + (m_centered ? std::max(0, (area.width() - rowWidth) / 2) : 0);
            for (qsizetype i = index; i < end; ++i) {
                const QSize hint = m_items[i]->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
                m_items[i]->setGeometry(QRect(QPoint(x, y), hint));
                x += hint.width() + m_spacing;
            }
        }
        y += rowHeight + m_spacing;
        index = end;
    }
    // Each row added a spacing after itself, so the last is taken back: two rows of 30 with
    // spacing 10 give 70, plus margins.
    return y - area.y() - (m_items.isEmpty() ? 0 : m_spacing) + contentsMargins().top() + contentsMargins().bottom();
}
