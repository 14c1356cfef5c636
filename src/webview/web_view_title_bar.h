#pragma once

// The title bar of a web view window: back and forward, each enabled while the page can go that
// way, and stop while a page loads, else reload. It drives a TitleBarPage, which is the page of a
// window in this process or, over a local socket, the page of a window in another.

#include <QObject>
#include <QWidget>

class QToolButton;

class TitleBarPage : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual bool isLoading() const = 0;

    virtual void back() = 0;
    virtual void forward() = 0;
    virtual void reload() = 0;
    virtual void stop() = 0;

signals:
    // Any of the three states may have changed.
    void stateChanged();
};

class WebViewTitleBar : public QWidget
{
    Q_OBJECT

public:
    // The height of a title bar whose window gives none.
    static constexpr int defaultHeight = 40;

    // The bar is topPadding + height high: an empty strip of topPadding above the buttons.
    WebViewTitleBar(TitleBarPage& page, int height, int topPadding, QWidget* parent = nullptr);

    QToolButton* backButton() const { return m_back; }
    QToolButton* forwardButton() const { return m_forward; }
    QToolButton* stopButton() const { return m_stop; }
    QToolButton* reloadButton() const { return m_reload; }

private:
    void refresh();

    TitleBarPage& m_page;
    QToolButton* m_back;
    QToolButton* m_forward;
    QToolButton* m_stop;
    QToolButton* m_reload;
};
