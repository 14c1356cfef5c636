#pragma once

#include <QFrame>
#include <QPointer>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TextController;

// The keyboard's action key of a one-line field: move to the next field, or finish.
enum class TextInputAction { next, done };

// The named parameters of CustomInput, with their defaults.
struct CustomInputOptions
{
    QString icon; // an image asset in front of the text, 40 by 23
    bool isNumberField = false; // asks for the number keyboard
    int marginBottom = 19;
    int paddingVertical = 24;
    int fontsize = 18;
    std::function<void(const QString&)> onChanged; // every change the user makes
};

// A one-line form field on a rounded fill, bound both ways to a TextController. Its border is clear while
// idle, orange while focused and red while its check has failed and it is not focused.
class CustomInput : public QWidget
{
    Q_OBJECT
public:
    // Returns the error text, or nothing when the input is accepted.
    using Validator = std::function<std::optional<QString>(const QString&)>;

    using Options = CustomInputOptions;

    CustomInput(TextController& controller, const QString& hintText, TextInputAction textInputAction,
        Validator validator, const Options& options = {}, QWidget* parent = nullptr);

    // Runs the check, as a form does when it is validated; shows the error text and the error border.
    bool validate();
    bool hasError() const { return m_error.has_value(); }

    QLineEdit* lineEdit() const { return m_edit; }
    // Places widget at the right end inside the field (the password field's eye button).
    void setTrailingWidget(QWidget* widget);

protected:
    CustomInput(TextController& controller, const QString& hintText, TextInputAction textInputAction,
        Validator validator, const Options& options, QSize iconSize, int marginBottom, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateBorder();

    QPointer<TextController> m_controller;
    Validator m_validator;
    std::optional<QString> m_error;
    QFrame* m_box = nullptr;
    QHBoxLayout* m_boxLayout = nullptr;
    QLineEdit* m_edit = nullptr;
    QLabel* m_errorText = nullptr;
};

// The phone form, with fixed settings: size 18, inset 15 and 18, 15 below, the next action, icon 38 by 18.
class CustomInputMobile : public CustomInput
{
    Q_OBJECT
public:
    CustomInputMobile(TextController& controller, const QString& hintText, Validator validator,
        const QString& icon = {}, QWidget* parent = nullptr);
};

// The note field: several lines, hint "Add a note", 8 lines high (phone: 4); a longer note scrolls inside.
class TextareaField : public QWidget
{
    Q_OBJECT
public:
    explicit TextareaField(TextController& controller, QWidget* parent = nullptr);

    QPlainTextEdit* textEdit() const { return m_edit; }
    int visibleLines() const { return m_lines; }

protected:
    TextareaField(TextController& controller, int lines, QWidget* parent);

private:
    QPointer<TextController> m_controller;
    QPlainTextEdit* m_edit = nullptr;
    int m_lines;
};

class TextareaFieldMobile : public TextareaField
{
    Q_OBJECT
public:
    explicit TextareaFieldMobile(TextController& controller, QWidget* parent = nullptr);
};
