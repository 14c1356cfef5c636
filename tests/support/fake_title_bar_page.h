/*
 * Keeps what a title bar can read apart from what it can trigger: setState alone changes the three
 * flags, and a press only adds its name to presses, so canGoBack() still answers as set after
 * back().
 */
#pragma once

// A page for title bar tests: its state is set by the test, and it records every press.

#include "webview/web_view_title_bar.h"

#include <QStringList>

class FakeTitleBarPage : public TitleBarPage
{
public:
    using TitleBarPage::TitleBarPage;

    void setState(bool canGoBack, bool canGoForward, bool loading)
    {
        m_canGoBack = canGoBack;
        m_canGoForward = canGoForward;
        m_loading = loading;
        // Emitted once all three flags are stored, so a directly connected listener reads the new
        // set as a whole; it fires even when nothing changed.
        emit stateChanged();
    }

    bool canGoBack() const override { return m_canGoBack; }
    bool canGoForward() const override { return m_canGoForward; }
    bool isLoading() const override { return m_loading; }

    void back() override { presses.append(QStringLiteral("back")); }
    void forward() override { presses.append(QStringLiteral("forward")); }
    void reload() override { presses.append(QStringLiteral("reload")); }
    void stop() override { presses.append(QStringLiteral("stop")); }

    QStringList presses;

private:
    bool m_canGoBack = false;
    bool m_canGoForward = false;
    bool m_loading = false;
};
