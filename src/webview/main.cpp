// quendry-payment-window: the terminal's desktop window for the hosted card payment. It speaks
// the line protocol of platform/payment_window_protocol.h: the page to load and "close" arrive on
// standard input, each requested address and the closing leave on standard output. Standard
// output is that protocol, never a log.
//
// quendry-payment-window [engine options]

#include "platform/payment_window_protocol.h"
#include "webview/command_reader.h"
#include "webview/payment_web_window.h"
#include "webview/title_bar_link.h"

#include <QApplication>
#include <QStyle>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

void writeLine(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The process ends when the terminal closes its input, not when the window closes: the
    // terminal reads the closing first.
    QApplication::setQuitOnLastWindowClosed(false);
    // The light appearance, whatever the desktop's theme.
    QApplication::setStyle(u"Fusion"_s);
    QApplication::setPalette(QApplication::style()->standardPalette());

    const std::optional<paymentwindow::TitleBar> titleBar
        = paymentwindow::parseTitleBarArguments(QApplication::arguments().mid(1));
    if (!titleBar) {
        std::fputs("quendry-payment-window: a title-bar size is not a whole number from 0 up\n", stderr);
        return 2;
    }

    PaymentWebWindow window(*titleBar);
    std::unique_ptr<TitleBarLinkServer> link;
    if (window.titleBarPage()) {
        link = std::make_unique<TitleBarLinkServer>(*window.titleBarPage(), QCoreApplication::applicationPid());
        link->listen();
    }
    CommandReader commands;
    QObject::connect(&window, &PaymentWebWindow::urlRequested, &app,
        [](const QUrl& url) { writeLine(paymentwindow::urlLine(url)); });
    QObject::connect(&window, &PaymentWebWindow::closed, &app, [&link] {
        // Title bars of other processes go with the window.
        link.reset();
        writeLine(paymentwindow::closedLine());
    });
    QObject::connect(&commands, &CommandReader::lineRead, &window, [&window](const QByteArray& text) {
        const paymentwindow::Line line = paymentwindow::parseLine(text);
        if (line.kind == paymentwindow::LineKind::Load)
            window.load(line.url);
        else if (line.kind == paymentwindow::LineKind::Close)
            window.close();
    });
    QObject::connect(&commands, &CommandReader::inputEnded, &app, [&window] {
        window.close();
        QCoreApplication::quit();
    });

    window.show();
    writeLine(paymentwindow::openedLine());
    commands.start();
    return QApplication::exec();
}
