/*
 * A search field with a magnifier and a clear button, kept in step with a text controller shared
 * with its owner. User edits go to the controller and then to onChanged; controller changes come
 * back into the field without counting as edits. The clear button only calls onCleared, so
 * emptying the text is left to the owner.
 */
#include "view/catalogue/my_search_bar.h"

#include "providers/text_controller.h"
#include "view/common_helper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// A magnifier or a cross, drawn in the heading colour so no icon file is needed.
QIcon drawnIcon(bool cross)
{
    QPixmap pixmap(48, 48);
    // A new pixmap has undefined content, so it is cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x66, 0x70, 0x85), 4, Qt::SolidLine, Qt::RoundCap));
    if (cross) {
        painter.drawLine(14, 14, 34, 34);
        painter.drawLine(34, 14, 14, 34);
    } else {
        // The circle has its centre at 20 and radius 11, so its rim crosses the diagonal near 28,
        // where the handle starts.
        painter.drawEllipse(QRectF(9, 9, 22, 22));
        painter.drawLine(28, 28, 39, 39);
    }
    return QIcon(pixmap);
}

} // namespace

MySearchBar::MySearchBar(TextController& controller, std::function<void(const QString&)> onChanged,
    std::function<void()> onCleared, QWidget* parent)
    : QFrame(parent)
    , m_controller(&controller)
    , m_edit(new QLineEdit(this))
    , m_clear(new QToolButton(this))
{
    setObjectName(u"mySearchBar"_s);
    // Grey at 15 per cent, corners 3.
    setStyleSheet(u"#mySearchBar { background: #269E9E9E; border-radius: 3px; }"_s);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 6, 6);
    auto* icon = new QLabel(this);
    icon->setPixmap(drawnIcon(false).pixmap(24, 24));
    layout->addWidget(icon);

    m_edit->setObjectName(u"searchField"_s);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(u"Search"_s);
    m_edit->setFont(fontOf(18));
    m_edit->setStyleSheet(u"background: transparent;"_s);
    // Shows text the controller already holds, since the connection below reports only later
    // changes.
    m_edit->setText(controller.text());
    layout->addWidget(m_edit, 1);

    m_clear->setObjectName(u"searchClear"_s);
    m_clear->setIcon(drawnIcon(true));
    m_clear->setIconSize(QSize(22, 22));
    m_clear->setAutoRaise(true);
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_clear);

    // Only the user's edits search; a text set by the program does not.
    connect(m_edit, &QLineEdit::textEdited, this, [this, onChanged](const QString& text) {
        // The controller is updated first, so onChanged finds it already holding the new text.
        if (m_controller)
            m_controller->setText(text);
        if (onChanged)
            onChanged(text);
    });
    connect(&controller, &TextController::textChanged, m_edit, [this](const QString& text) {
        // After a user's edit the same text comes back here; setting it again would move the
        // cursor to the end while typing mid-word.
        if (m_edit->text() != text)
            m_edit->setText(text);
    });
    connect(m_clear, &QToolButton::clicked, this, [onCleared] {
        if (onCleared)
            onCleared();
    });
}
