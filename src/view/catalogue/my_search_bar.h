#pragma once

// The hospitality home's search field: a search icon, the field and a clear icon on a light grey
// box. Every edit by the user calls onChanged; the clear icon calls onCleared. No submit action.

#include <QFrame>
#include <QPointer>

#include <functional>

class QLineEdit;
class QToolButton;
class TextController;

class MySearchBar : public QFrame
{
    Q_OBJECT

public:
    MySearchBar(TextController& controller, std::function<void(const QString&)> onChanged,
        std::function<void()> onCleared, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_edit; }
    QToolButton* clearButton() const { return m_clear; }

private:
    QPointer<TextController> m_controller;
    QLineEdit* m_edit;
    QToolButton* m_clear;
};
