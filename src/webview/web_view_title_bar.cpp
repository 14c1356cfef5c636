/*
 * Builds a row of four buttons and keeps it in step with the page it drives. A click only asks the
 * page to act; the buttons change when the page emits stateChanged() and refresh() reads its three
 * states again. The page is held by reference and must outlive any call to refresh().
 */
#include "webview/web_view_title_bar.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

QToolButton* makeButton(QWidget* bar, const QString& name, const QString& text, QStyle::StandardPixmap icon)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setIcon(bar->style()->standardIcon(icon));
    button->setAutoRaise(true);
    // A click leaves the keyboard focus where it was, for instance in the page.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

WebViewTitleBar::WebViewTitleBar(TitleBarPage& page, int height, int topPadding, QWidget* parent)
    : QWidget(parent)
    , m_page(page)
    , m_back(makeButton(this, u"back"_s, tr("Back"), QStyle::SP_ArrowBack))
    , m_forward(makeButton(this, u"forward"_s, tr("Forward"), QStyle::SP_ArrowForward))
    , m_stop(makeButton(this, u"stop"_s, tr("Stop"), QStyle::SP_BrowserStop))
    , m_reload(makeButton(this, u"reload"_s, tr("Reload"), QStyle::SP_BrowserReload))
{
    setObjectName(u"webViewTitleBar"_s);
    // With height 40 and topPadding 24 the bar is 64 high: the layout's top margin takes 24 and
    // leaves 40 for the buttons, whose icons are 20.
    setFixedHeight(topPadding + height);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, topPadding, 4, 0);
    layout->setSpacing(2);
    for (QToolButton* button : {m_back, m_forward, m_stop, m_reload}) {
        button->setFixedHeight(height);
        button->setMinimumWidth(height);
        button->setIconSize(QSize(height / 2, height / 2));
        layout->addWidget(button);
    }
    layout->addStretch(1);

    // The page is the context object, so the connection ends when the page goes.
    connect(m_back, &QToolButton::clicked, &m_page, [this] { m_page.back(); });
    connect(m_forward, &QToolButton::clicked, &m_page, [this] { m_page.forward(); });
    connect(m_stop, &QToolButton::clicked, &m_page, [this] { m_page.stop(); });
    connect(m_reload, &QToolButton::clicked, &m_page, [this] { m_page.reload(); });
    connect(&m_page, &TitleBarPage::stateChanged, this, &WebViewTitleBar::refresh);
    // The signal tells later changes only, so the first state is read here.
    refresh();
}

void WebViewTitleBar::refresh()
{
    m_back->setEnabled(m_page.canGoBack());
    m_forward->setEnabled(m_page.canGoForward());
    const bool loading = m_page.isLoading();
    m_stop->setVisible(loading);
    m_reload->setVisible(!loading);
}
