#pragma once

// The screen an operation reports to, held across its waits. A Ui that is also a QObject (the
// main window) is watched, so an operation that ends after its screen has gone touches nothing.

#include "providers/ui.h"

#include <QObject>
#include <QPointer>

class UiRef
{
public:
    explicit UiRef(Ui& ui)
        : m_ui(&ui)
        , m_object(dynamic_cast<QObject*>(&ui))
        , m_watched(!m_object.isNull())
    {
    }

    // The screen, or nullptr once it has gone.
    Ui* get() const { return m_watched && m_object.isNull() ? nullptr : m_ui; }

    void showMsg(const QString& message, const QColor& bgColor = QColor::fromRgba(Ui::messageBarRed)) const
    {
        if (Ui* ui = get())
            ui->showMsg(message, bgColor);
    }

private:
    Ui* m_ui;
    QPointer<QObject> m_object;
    bool m_watched;
};
