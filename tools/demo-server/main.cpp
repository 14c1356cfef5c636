// The fake merchant server with a small demo merchant, for running the terminal by hand:
// it listens on 127.0.0.1, prints its port, its CA certificate and the demo credentials,
// and runs until interrupted.

#include "support/fake_merchant_server.h"
#include "support/test_certificates.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

#ifdef Q_OS_UNIX
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// Stops the event loop on SIGINT and SIGTERM, so the certificate folder is removed on the way out.
void quitOnSignals(QCoreApplication& app)
{
    if (::pipe(signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}
#endif

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"quendry-demo-server"_s);
#ifdef Q_OS_UNIX
    quitOnSignals(app);
#endif

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Runs a demo merchant server for Quendry POS on 127.0.0.1."_s);
    parser.addHelpOption();
    const QCommandLineOption portOption(
        u"port"_s, u"The port to listen on; 0 takes any free port."_s, u"port"_s, u"8443"_s);
    const QCommandLineOption folderOption(u"folder"_s,
        u"Where to write the CA certificate; a temporary folder removed at exit when not given."_s, u"folder"_s);
    parser.addOption(portOption);
    parser.addOption(folderOption);
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "quendry-demo-server: not a port: %s\n", qPrintable(parser.value(portOption)));
        return 2;
    }

    const TestCertificates certificates(parser.value(folderOption));
    FakeMerchantServer server(demoMerchant(), certificates, quint16(port));
    if (!server.isListening()) {
        std::fprintf(stderr, "quendry-demo-server: cannot listen on 127.0.0.1:%u (try --port 0)\n", port);
        return 1;
    }
    server.merchant().stampsOrdersNow = true;
    // The options' logos are pictures the server draws itself.
    for (FakePaymentOption& option : server.merchant().paymentOptions)
        option.logo = u"https://"_s + server.baseUrl() + u"/logos/"_s + option.code + u".png"_s;

    QTextStream out(stdout);
    const FakeMerchant& merchant = server.merchant();
    out << "port: " << server.port() << '\n';
    out << "ca: " << certificates.caPath() << '\n';
    out << "base url: " << server.baseUrl() << '\n';
    out << "merchant key: " << merchant.merchantKeys.first() << '\n';
    for (const FakeUser& user : merchant.users)
        out << user.type << ": " << user.username << " / " << user.password << '\n';
    out.flush();

    return app.exec();
}
