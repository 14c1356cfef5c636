#pragma once

// The first route: chooses the first screen from the window's class, the root's values and what the
// store said when it opened, and chooses again whenever the values change or the window is resized.

#include "app/first_screen.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class MyApp;

class Home : public QWidget
{
    Q_OBJECT
public:
    explicit Home(MyApp& app, QWidget* parent = nullptr);

    std::optional<FirstScreen> shownScreen() const { return m_shown; }
    QWidget* shownPage() const { return m_page; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void choose();
    QWidget* build(FirstScreen screen);

    MyApp& m_app;
    // Read once, when Home opens.
    bool m_isRetailMode = false;
    QString m_userType;
    std::optional<FirstScreen> m_shown;
    QPointer<QWidget> m_page;
    // While a page is being built and shown: a resize it causes chooses again afterwards, not under it.
    bool m_choosing = false;
    bool m_chooseAgain = false;
};
