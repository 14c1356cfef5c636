/*
 * Lays out a row from left to right: a fixed icon slot, a text column that takes the spare width,
 * and whatever setTrailing appends. The constructor keeps the texts and the icon flag for the
 * getters, and a left release inside the row becomes the tapped signal.
 */
#include "view/printer/printer_row.h"

#include "view/common_helper.h"
#include "view/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

PrinterRow::PrinterRow(
    const QPixmap& icon, const QString& title, const std::optional<QString>& subtitle, QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_title(title)
    , m_subtitle(subtitle)
    , m_hasIcon(!icon.isNull())
{
    setObjectName(u"printerRow"_s);
    setCursor(Qt::PointingHandCursor);
    m_layout->setContentsMargins(16, 8, 16, 8);
    m_layout->setSpacing(16);
    auto* leading = new QLabel;
    leading->setObjectName(u"printerRowIcon"_s);
    leading->setFixedSize(24, 24);
    // The slot keeps its 24 by 24 room without a pixmap, so titles line up across rows.
    if (m_hasIcon)
        leading->setPixmap(icon);
    m_layout->addWidget(leading);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = textOf(title, 16, 400, Qt::black);
    name->setObjectName(u"printerRowTitle"_s);
    texts->addWidget(name);
    if (subtitle) {
        auto* sub = textOf(*subtitle, 14, 400, QColor::fromRgba(0xFF757575));
        sub->setObjectName(u"printerRowSubtitle"_s);
        texts->addWidget(sub);
    }
    m_layout->addLayout(texts, 1);
}

void PrinterRow::setTrailing(QWidget* widget)
{
    m_layout->addWidget(widget, 0, Qt::AlignVCenter);
}

void PrinterRow::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // A press dragged off the row before the release is no tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}
