/*
 * Shows the title bar of a window known only by its id, in an event loop of its own, and turns the
 * way it ends into the process's exit code. A failed link, the remote window closing and the bar
 * itself closing all lead to end(), whose signal makes the event loop return. Errors caught around
 * the window and the loop are logged and give 1.
 */
#include "app/title_bar_start.h"

#include "webview/title_bar_link.h"
#include "webview/web_view_title_bar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

// The page is made before the bar, which takes it by reference. A topMargin of 5000 is cut to
// 1000, and -5 becomes 0.
TitleBarWindow::TitleBarWindow(const TitleBarStart& start, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_page(new RemoteTitleBarPage(start.windowId, this))
    , m_bar(new WebViewTitleBar(*m_page, WebViewTitleBar::defaultHeight,
          static_cast<int>(std::clamp<qint64>(start.topMargin, 0, maxTopMargin)), this))
{
    setObjectName(u"webViewTitleBarWindow"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar);
    setMinimumWidth(320);

    connect(m_page, &RemoteTitleBarPage::failed, this, [this](const TitleBarError& error) {
        logTitleBarError(error.message(), error.stackTrace());
        end(1);
    });
    connect(m_page, &RemoteTitleBarPage::windowClosed, this, [this] { end(0); });
}

void TitleBarWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    end(0);
}

void TitleBarWindow::end(int exitCode)
{
    // Closing can follow a failure; the first exit code then stands.
    if (m_ended)
        return;
    m_ended = true;
    hide();
    emit ended(exitCode);
}

int runWebViewTitleBar(const TitleBarStart& start)
{
    // The bar's end sets the exit code, not the hiding of the last window.
    QApplication::setQuitOnLastWindowClosed(false);
    try {
        TitleBarWindow window(start);
        QObject::connect(&window, &TitleBarWindow::ended, qApp, [](int exitCode) { QCoreApplication::exit(exitCode); });
        window.show();
        return QApplication::exec();
    } catch (const TitleBarError& error) {
        logTitleBarError(error.message(), error.stackTrace());
    } catch (const std::exception& error) {
        logTitleBarError(QString::fromUtf8(error.what()), TitleBarError::currentStackTrace());
    }
    return 1;
}

void logTitleBarError(const QString& error, const QString& stackTrace)
{
    qCritical().noquote() << u"WebViewTitleBar: unhandled expections: "_s + error + u", "_s + stackTrace;
}
