#pragma once

// The terminal's title-bar start: the title bar of a web view window that runs in another
// process, reached by the window's id. Each press goes to that window, whose page's state sets
// the buttons; the bar closes when the window does.

#include "app/start_arguments.h"

#include <QWidget>

class RemoteTitleBarPage;
class WebViewTitleBar;

class TitleBarWindow : public QWidget
{
    Q_OBJECT

public:
    // Margins beyond this are cut to it: no screen is taller.
    static constexpr int maxTopMargin = 1000;

    // Joins the window; throws TitleBarError when there is no such window of this user.
    explicit TitleBarWindow(const TitleBarStart& start, QWidget* parent = nullptr);

    WebViewTitleBar* titleBar() const { return m_bar; }

signals:
    // Once: the bar or its window has closed (0), or the link failed (1).
    void ended(int exitCode);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void end(int exitCode);

    RemoteTitleBarPage* m_page;
    WebViewTitleBar* m_bar;
    bool m_ended = false;
};

// Runs the title bar until it ends; answers the process's exit code. An error that escapes the
// title bar is logged, and the exit code is then 1.
int runWebViewTitleBar(const TitleBarStart& start);

// The log line of such an error.
void logTitleBarError(const QString& error, const QString& stackTrace);
