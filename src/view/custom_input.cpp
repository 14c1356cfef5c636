/*
 * Builds the form fields: a one-line input with optional icon, check and error text, and a note
 * field of fixed height. Both hand their text to bindText, which ties the editor to a
 * TextController owned elsewhere. In the one-line input, validate() stores the error, and
 * updateBorder() derives the border from that error and the focus, so it must run after either
 * changes. The phone forms only pass other settings to the same constructors.
 */
#include "view/custom_input.h"

#include "providers/text_controller.h"
#include "view/common_helper.h"
#include "view/constant_colors.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Keeps a field and its controller showing the same text, whichever of them changes.
template<typename Edit, typename Signal>
void bindText(Edit* edit, Signal editChanged, TextController& controller, std::function<QString()> read,
    std::function<void(const QString&)> write)
{
    // The controller's text is written before the signals are connected, so at the start it wins
    // over whatever the editor holds.
    write(controller.text());
    // The comparison ends the round trip. Typing updates the controller, whose signal comes back
    // here with the text the editor already has; writing it again would move the cursor.
    QObject::connect(&controller, &TextController::textChanged, edit, [read, write](const QString& text) {
        if (read() != text)
            write(text);
    });
    // The controller is the context object, so the captured reference is not used after the
    // controller is gone.
    QObject::connect(edit, editChanged, &controller, [&controller, read] { controller.setText(read()); });
}

} // namespace

CustomInput::CustomInput(TextController& controller, const QString& hintText, TextInputAction textInputAction,
    Validator validator, const Options& options, QWidget* parent)
    : CustomInput(
        controller, hintText, textInputAction, std::move(validator), options, {40, 23}, options.marginBottom, parent)
{
}

// The bottom margin comes from the marginBottom argument, not from options, so a subclass has to
// pass it separately.
CustomInput::CustomInput(TextController& controller, const QString& hintText, TextInputAction textInputAction,
    Validator validator, const Options& options, QSize iconSize, int marginBottom, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_validator(std::move(validator))
{
    setObjectName(u"customInput"_s);
    // A field keeps its height; a page too short for its content scrolls or squeezes something else.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, marginBottom);
    outer->setSpacing(4);

    m_box = new QFrame(this);
    m_box->setObjectName(u"customInputBox"_s);
    m_boxLayout = new QHBoxLayout(m_box);
    m_boxLayout->setContentsMargins(15, options.paddingVertical, 15, options.paddingVertical);
    m_boxLayout->setSpacing(8);
    outer->addWidget(m_box);

    if (!options.icon.isEmpty()) {
        auto* icon = new QLabel(m_box);
        icon->setObjectName(u"customInputIcon"_s);
        icon->setFixedSize(iconSize);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(QIcon(options.icon).pixmap(iconSize));
        m_boxLayout->addWidget(icon);
    }

    m_edit = new QLineEdit(m_box);
    m_edit->setPlaceholderText(hintText);
    m_edit->setFont(fontOf(options.fontsize));
    m_edit->setFrame(false);
    m_edit->setStyleSheet(u"QLineEdit { background: transparent; border: none; padding: 0; }"_s);
    // This only guides the on-screen keyboard. Letters can still be typed or pasted, so a number
    // field needs a validator as well.
    m_edit->setInputMethodHints(options.isNumberField ? Qt::ImhFormattedNumbersOnly : Qt::ImhNone);
    // The border belongs to the box, not to the editor, so the editor's focus changes have to be
    // watched from here.
    m_edit->installEventFilter(this);
    m_boxLayout->addWidget(m_edit, 1);

    m_errorText = new QLabel(this);
    m_errorText->setObjectName(u"customInputError"_s);
    // Markup characters in an error text are shown as they are.
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setFont(fontOf(12));
    m_errorText->setStyleSheet(u"color: %1;"_s.arg(cssColor(cc.errorBorderColor)));
    // A hidden label takes no room in the layout, so the whole field grows when an error appears.
    m_errorText->hide();
    outer->addWidget(m_errorText);

    bindText(
        m_edit, &QLineEdit::textChanged, controller, [edit = m_edit] { return edit->text(); },
        [edit = m_edit](const QString& text) { edit->setText(text); });
    // textEdited fires for the user's edits only; text written by the controller does not reach
    // onChanged.
    if (options.onChanged)
        connect(m_edit, &QLineEdit::textEdited, this, options.onChanged);

    connect(m_edit, &QLineEdit::returnPressed, this, [this, textInputAction] {
        if (textInputAction == TextInputAction::next) {
            // A made-up Tab press lets Qt pick the next field by the normal tab order. sendEvent
            // handles it before returning, so the event can live on the stack.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(m_edit, &tab);
        } else {
            m_edit->clearFocus();
        }
    });
    updateBorder();
}

// Without a validator every input is accepted. The error is not cleared by typing; it stays until
// the next call.
bool CustomInput::validate()
{
    m_error = m_validator ? m_validator(m_edit->text()) : std::nullopt;
    m_errorText->setText(m_error.value_or(QString()));
    m_errorText->setVisible(m_error.has_value());
    updateBorder();
    return !m_error;
}

void CustomInput::setTrailingWidget(QWidget* widget)
{
    // The editor is the only item with a stretch, so the widget keeps its own width after it.
    m_boxLayout->addWidget(widget);
}

bool CustomInput::eventFilter(QObject* watched, QEvent* event)
{
    // Qt moves the focus before it sends these events, so hasFocus() already gives the new state.
    // The event is passed on, not consumed.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        updateBorder();
    return QWidget::eventFilter(watched, event);
}

void CustomInput::updateBorder()
{
    // The idle border is transparent, not absent: its 1 pixel stays reserved and nothing shifts
    // when a colour appears. Focus is tested first, so it hides the red of a failed check.
    QRgb border = 0x00000000;
    if (m_edit->hasFocus())
        border = cc.primaryColor;
    else if (m_error)
        border = cc.errorBorderColor;
    m_box->setStyleSheet(
        u"QFrame#customInputBox { background-color: %1; border: 1px solid %2; border-radius: 8px; }"_s.arg(
            cssColor(cc.inputFillColor), cssColor(border)));
}

CustomInputMobile::CustomInputMobile(
    TextController& controller, const QString& hintText, Validator validator, const QString& icon, QWidget* parent)
    : CustomInput(controller, hintText, TextInputAction::next, std::move(validator),
        {.icon = icon, .isNumberField = false, .marginBottom = 15, .paddingVertical = 18, .fontsize = 18}, {38, 18}, 15,
        parent)
{
}

TextareaField::TextareaField(TextController& controller, QWidget* parent)
    : TextareaField(controller, 8, parent)
{
}

TextareaField::TextareaField(TextController& controller, int lines, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_lines(lines)
{
    setObjectName(u"textareaField"_s);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 15);

    m_edit = new QPlainTextEdit(this);
    m_edit->setPlaceholderText(u"Add a note"_s);
    m_edit->setFont(fontOf(18));
    // The fixed height below counts only lines, padding and border; the document's default margin
    // would take space from the last line.
    m_edit->document()->setDocumentMargin(0);
    m_edit->setInputMethodHints(Qt::ImhMultiLine);
    // Tab leaves the field for the next one and is not inserted into the note.
    m_edit->setTabChangesFocus(true);
    m_edit->setStyleSheet(u"QPlainTextEdit { background-color: %1; border: 1px solid transparent; border-radius: 9px;"
                          u" padding: 18px; } QPlainTextEdit:focus { border-color: %2; }"_s.arg(
                              cssColor(cc.inputFillColor), cssColor(cc.primaryColor)));
    // The field keeps its height however long the note grows.
    m_edit->setFixedHeight(QFontMetrics(m_edit->font()).lineSpacing() * lines + 2 * 18 + 2);
    layout->addWidget(m_edit);

    bindText(
        m_edit, &QPlainTextEdit::textChanged, controller, [edit = m_edit] { return edit->toPlainText(); },
        [edit = m_edit](const QString& text) { edit->setPlainText(text); });
}

// With a line spacing of 22, the 4 lines give 4 * 22 + 36 + 2 = 126 pixels, where 36 is the
// padding above and below and 2 the border.
TextareaFieldMobile::TextareaFieldMobile(TextController& controller, QWidget* parent)
    : TextareaField(controller, 4, parent)
{
}
