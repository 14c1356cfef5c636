/*
 * Checks how network state travels from a monitor through ConnectivityProvider to its isOnline
 * flag and changed signal, and how that state is worked out from what a backend says and from the
 * machine's links. The provider tests drive a fake monitor by hand: a test creates the monitor,
 * hands its address to a provider, subscribes, then reports results and counts notifications.
 * Reports made after subscribing act at once, while a state already known at subscription arrives
 * later through the event loop, so some tests must let that loop run. The mapping tests call the
 * free functions with tables of inputs. The last test runs the real monitor on a short timer over
 * a list of links that it edits in place.
 */
#include "platform/connectivity_monitor.h"
#include "providers/connectivity_provider.h"
#include "support/log_capture.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(ConnectivityResult)
Q_DECLARE_METATYPE(std::optional<ConnectivityResult>)
using BackendSays = std::optional<std::pair<QNetworkInformation::Reachability, QNetworkInformation::TransportMedium>>;
// The alias is needed here because the commas inside the pair's template arguments would be read
// by the macro as separate arguments. An empty BackendSays stands for having no backend, which
// differs from a backend that answers Unknown.
Q_DECLARE_METATYPE(BackendSays)
Q_DECLARE_METATYPE(QList<NetworkLink>)

namespace {

// A monitor whose reports the test makes.
class FakeMonitor : public ConnectivityMonitor
{
public:
    // Empty means nothing is known yet, which is not the same as a known None. A test may set it
    // directly to give the monitor a state without emitting a signal.
    std::optional<ConnectivityResult> state;

    std::optional<ConnectivityResult> current() const override { return state; }
    void report(ConnectivityResult result)
    {
        // Stored before the signal goes out, so a slot that calls current() while handling the
        // report sees the new result and not the previous one.
        state = result;
        emit connectivityChanged(result);
    }
};

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the test of the same name, which then runs once per row.
class TestConnectivity : public QObject
{
    Q_OBJECT
private slots:
    void offlineUntilTheFirstReport();
    void eachResultSetsOnline_data();
    void eachResultSetsOnline();
    void everyReportNotifiesEvenUnchanged();
    void listenerLogsResultAndStatus();
    void subscribeDeliversTheStateKnownNow();
    void newSubscriptionKeepsTheOldOneLive();
    void cancelEndsOnlyTheSubscriptionInTheSlot();
    void cancelBeforeTheFirstReportDropsIt();
    void ownHandlerSetsTheSameStatus();
    void reachabilityMapping_data();
    void reachabilityMapping();
    void disconnectedIsCheckedAgainstTheLinks_data();
    void disconnectedIsCheckedAgainstTheLinks();
    void linksAreReadOnlyWhenTheBackendSaysDisconnected();
    void withoutABackendTheLinksAreFollowed();
};

void TestConnectivity::offlineUntilTheFirstReport()
{
    // The monitor is declared before the provider in these tests, so it is destroyed after the
    // provider that was given its address.
    FakeMonitor monitor;
    ConnectivityProvider provider(&monitor);
    QSignalSpy changed(&provider, &ConnectivityProvider::changed);
    QVERIFY(!provider.isOnline);

    provider.subscribeListener();
    // Gives a delivery queued by subscribing the chance to run. The monitor's state is empty, so
    // there must be none, and the count stays at 0.
    QCoreApplication::processEvents();
    QVERIFY(!provider.isOnline);
    QCOMPARE(changed.count(), 0);

    monitor.report(ConnectivityResult::Wifi);
    QVERIFY(provider.isOnline);
    QCOMPARE(changed.count(), 1);
}

void TestConnectivity::eachResultSetsOnline_data()
{
    QTest::addColumn<ConnectivityResult>("result");
    QTest::addColumn<bool>("online");
    QTest::newRow("none is offline") << ConnectivityResult::None << false;
    QTest::newRow("wifi is online") << ConnectivityResult::Wifi << true;
    QTest::newRow("ethernet is online") << ConnectivityResult::Ethernet << true;
    QTest::newRow("mobile is online") << ConnectivityResult::Mobile << true;
    QTest::newRow("vpn is online") << ConnectivityResult::Vpn << true;
    QTest::newRow("bluetooth is online") << ConnectivityResult::Bluetooth << true;
    QTest::newRow("other is online") << ConnectivityResult::Other << true;
}

void TestConnectivity::eachResultSetsOnline()
{
    QFETCH(ConnectivityResult, result);
    QFETCH(bool, online);
    FakeMonitor monitor;
    ConnectivityProvider provider(&monitor);
    provider.subscribeListener();
    // Start from the opposite state, so the report has to change it.
    provider.changeConnectivityStatus(!online);

    // No event loop runs between the report and the check, so the result has to reach the provider
    // within this call.
    monitor.report(result);
    QCOMPARE(provider.isOnline, online);
}

void TestConnectivity::everyReportNotifiesEvenUnchanged()
{
    FakeMonitor monitor;
    ConnectivityProvider provider(&monitor);
    provider.subscribeListener();
    QSignalSpy changed(&provider, &ConnectivityProvider::changed);

    // isOnline is false before and after both reports, yet each one must emit changed. The same
    // holds for Ethernet followed by Wifi, where the flag stays true, giving 4 in total.
    monitor.report(ConnectivityResult::None);
    monitor.report(ConnectivityResult::None);
    QCOMPARE(changed.count(), 2);
    QVERIFY(!provider.isOnline);

    monitor.report(ConnectivityResult::Ethernet);
    monitor.report(ConnectivityResult::Wifi);
    QCOMPARE(changed.count(), 4);
    QVERIFY(provider.isOnline);
}

void TestConnectivity::listenerLogsResultAndStatus()
{
    ConnectivityProvider provider;
    LogCapture log;
    // The listener is called directly, so no monitor or subscription is involved. The whole list
    // of lines is compared, which fixes their order as well: the result comes first, then the
    // status derived from it.
    provider.connectivityChangedListener(ConnectivityResult::None);
    provider.connectivityChangedListener(ConnectivityResult::Wifi);
    QCOMPARE(log.lines(),
        QStringList({u"subscription status changing: result: none"_s, u"connectivity status: false"_s,
            u"subscription status changing: result: wifi"_s, u"connectivity status: true"_s}));
}

void TestConnectivity::subscribeDeliversTheStateKnownNow()
{
    FakeMonitor monitor;
    // Set without a signal, so the provider can learn of Ethernet only by asking for the current
    // state when it subscribes.
    monitor.state = ConnectivityResult::Ethernet;
    ConnectivityProvider provider(&monitor);
    QSignalSpy changed(&provider, &ConnectivityProvider::changed);

    provider.subscribeListener();
    // Not inside the subscribing screen's own set-up: only once the event loop runs again.
    QVERIFY(!provider.isOnline);
    QTRY_VERIFY(provider.isOnline);
    QCOMPARE(changed.count(), 1);
}

void TestConnectivity::newSubscriptionKeepsTheOldOneLive()
{
    FakeMonitor monitor;
    ConnectivityProvider provider(&monitor);
    const auto first = provider.subscribeListener();
    const auto second = provider.subscribeListener();
    QVERIFY(bool(first));
    QVERIFY(bool(second));
    QSignalSpy changed(&provider, &ConnectivityProvider::changed);

    // One report reaches both subscriptions and each emits changed, hence 2. If the second had
    // replaced the first, the count would be 1.
    monitor.report(ConnectivityResult::Wifi);
    QCOMPARE(changed.count(), 2);
}

void TestConnectivity::cancelEndsOnlyTheSubscriptionInTheSlot()
{
    FakeMonitor monitor;
    ConnectivityProvider provider(&monitor);
    const auto first = provider.subscribeListener();
    provider.subscribeListener();
    // The slot holds the latest subscription, so this ends the second one and leaves the first.
    // The single report below must then count 1: it would be 2 if nothing had been cancelled and 0
    // if both had.
    provider.cancelSubscription();
    QSignalSpy changed(&provider, &ConnectivityProvider::changed);

    monitor.report(ConnectivityResult::None);
    QCOMPARE(changed.count(), 1);
    QVERIFY(bool(first));
}

void TestConnectivity::cancelBeforeTheFirstReportDropsIt()
{
    FakeMonitor monitor;
    monitor.state = ConnectivityResult::Wifi;
    ConnectivityProvider provider(&monitor);
    QSignalSpy changed(&provider, &ConnectivityProvider::changed);

    provider.subscribeListener();
    // Wifi is already known, so a first delivery is pending here and must be dropped along with
    // the subscription. The wait that follows runs the event loop, where a leftover delivery would
    // show up as a change.
    provider.cancelSubscription();
    QTest::qWait(20);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!provider.isOnline);
}

void TestConnectivity::ownHandlerSetsTheSameStatus()
{
    FakeMonitor monitor;
    ConnectivityProvider provider(&monitor);
    // This handler takes the place of connectivityChangedListener, so the line about the result is
    // not logged and only the one from changeConnectivityStatus appears.
    provider.subscribe([&provider](ConnectivityResult result) {
        provider.changeConnectivityStatus(result != ConnectivityResult::None);
    });
    LogCapture log;
    monitor.report(ConnectivityResult::Mobile);
    QVERIFY(provider.isOnline);
    QCOMPARE(log.lines(), QStringList({u"connectivity status: true"_s}));
}

void TestConnectivity::reachabilityMapping_data()
{
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    QTest::addColumn<R>("reachability");
    QTest::addColumn<M>("medium");
    QTest::addColumn<std::optional<ConnectivityResult>>("result");
    // A typed empty optional, because the value streamed into a row must have exactly the type its
    // column was declared with, and std::nullopt has a type of its own.
    const std::optional<ConnectivityResult> unknown;
    QTest::newRow("unknown reports nothing") << R::Unknown << M::Unknown << unknown;
    QTest::newRow("unknown with wifi reports nothing") << R::Unknown << M::WiFi << unknown;
    QTest::newRow("disconnected is none") << R::Disconnected << M::Unknown << std::optional(ConnectivityResult::None);
    QTest::newRow("disconnected with ethernet is none")
        << R::Disconnected << M::Ethernet << std::optional(ConnectivityResult::None);
    // Local and Site without a known medium give Other, so reaching less than the internet still
    // counts as a connection.
    QTest::newRow("local link counts as online") << R::Local << M::Unknown << std::optional(ConnectivityResult::Other);
    QTest::newRow("site counts as online") << R::Site << M::Unknown << std::optional(ConnectivityResult::Other);
    QTest::newRow("online without medium is other")
        << R::Online << M::Unknown << std::optional(ConnectivityResult::Other);
    QTest::newRow("online on wifi") << R::Online << M::WiFi << std::optional(ConnectivityResult::Wifi);
    QTest::newRow("online on ethernet") << R::Online << M::Ethernet << std::optional(ConnectivityResult::Ethernet);
    QTest::newRow("online on cellular is mobile")
        << R::Online << M::Cellular << std::optional(ConnectivityResult::Mobile);
    QTest::newRow("online on bluetooth") << R::Online << M::Bluetooth << std::optional(ConnectivityResult::Bluetooth);
}

void TestConnectivity::reachabilityMapping()
{
    QFETCH(QNetworkInformation::Reachability, reachability);
    QFETCH(QNetworkInformation::TransportMedium, medium);
    QFETCH(std::optional<ConnectivityResult>, result);
    // Optionals are compared, so an empty result (nothing to report) does not pass for None (known
    // to be offline).
    QCOMPARE(connectivityFromReachability(reachability, medium), result);
}

// Qt's GLib backend, the first it loads on Linux, says "disconnected" for a network without a route to the
// internet: a terminal on such a network, its merchant's server on the same network, was offline for good and its
// menus never showed "Logout". A link that is running and has an address counts as a connection of its kind.
void TestConnectivity::disconnectedIsCheckedAgainstTheLinks_data()
{
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    QTest::addColumn<BackendSays>("backend");
    QTest::addColumn<QList<NetworkLink>>("links");
    QTest::addColumn<std::optional<ConnectivityResult>>("result");
    // After the type, the flags read as running, loopback and has an address: unplugged clears the
    // first, unconfigured clears the last, and the loopback link alone sets the middle one.
    const NetworkLink loopback {QNetworkInterface::Loopback, true, true, true};
    const NetworkLink ethernet {QNetworkInterface::Ethernet, true, false, true};
    const NetworkLink wifi {QNetworkInterface::Wifi, true, false, true};
    const NetworkLink unplugged {QNetworkInterface::Ethernet, false, false, true};
    const NetworkLink unconfigured {QNetworkInterface::Ethernet, true, false, false};
    const NetworkLink tunnel {QNetworkInterface::Virtual, true, false, true};
    const BackendSays disconnected = std::pair {R::Disconnected, M::Unknown};
    // Holds the value None and is not an empty optional, so these rows demand a definite offline
    // answer.
    const std::optional<ConnectivityResult> none = ConnectivityResult::None;
    QTest::newRow("a local network without a route out is a connection")
        << disconnected << QList {loopback, ethernet} << std::optional(ConnectivityResult::Ethernet);
    QTest::newRow("on wifi") << disconnected << QList {wifi} << std::optional(ConnectivityResult::Wifi);
    QTest::newRow("a tunnel is another kind")
        << disconnected << QList {tunnel} << std::optional(ConnectivityResult::Other);
    QTest::newRow("the loopback alone is none") << disconnected << QList {loopback} << none;
    QTest::newRow("a cable out is none") << disconnected << QList {loopback, unplugged} << none;
    QTest::newRow("a link without an address is none") << disconnected << QList {unconfigured} << none;
    QTest::newRow("no link at all is none") << disconnected << QList<NetworkLink>() << none;
    QTest::newRow("online is taken as it is") << BackendSays(std::pair {R::Online, M::WiFi}) << QList<NetworkLink>()
                                              << std::optional(ConnectivityResult::Wifi);
    // A working ethernet link does not override Unknown. The next row has the same link but no
    // backend at all, and there the link gives Ethernet.
    QTest::newRow("unknown still reports nothing")
        << BackendSays(std::pair {R::Unknown, M::Unknown}) << QList {ethernet} << std::optional<ConnectivityResult>();
    QTest::newRow("no backend: the links decide")
        << BackendSays() << QList {ethernet} << std::optional(ConnectivityResult::Ethernet);
    QTest::newRow("no backend and no link") << BackendSays() << QList {loopback} << none;
}

void TestConnectivity::disconnectedIsCheckedAgainstTheLinks()
{
    QFETCH(BackendSays, backend);
    QFETCH(QList<NetworkLink>, links);
    QFETCH(std::optional<ConnectivityResult>, result);
    // The links are passed as a function rather than a list, so systemConnectivity can decide
    // whether to read them.
    QCOMPARE(systemConnectivity(backend, [&] { return links; }), result);
}

void TestConnectivity::linksAreReadOnlyWhenTheBackendSaysDisconnected()
{
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    // Counts calls of the function below. Online and Unknown must be answered without one, leaving
    // 0, and Disconnected must take exactly one, even though the list it gets is empty.
    int reads = 0;
    const auto links = [&] {
        ++reads;
        return QList<NetworkLink>();
    };
    QCOMPARE(systemConnectivity(std::pair {R::Online, M::Ethernet}, links), ConnectivityResult::Ethernet);
    QCOMPARE(systemConnectivity(std::pair {R::Unknown, M::Unknown}, links), std::nullopt);
    QCOMPARE(reads, 0);
    QCOMPARE(systemConnectivity(std::pair {R::Disconnected, M::Unknown}, links), ConnectivityResult::None);
    QCOMPARE(reads, 1);
}

// The links are looked at again on a timer, since a backend that counts them as disconnected reports no change of
// theirs; only a change is reported.
void TestConnectivity::withoutABackendTheLinksAreFollowed()
{
    // Captured by reference, so assigning a new list below is what the monitor finds at its next
    // look. Declared before the monitor so that it outlives the timer reading it.
    QList<NetworkLink> links;
    NetworkInformationMonitor monitor([&] { return links; }, std::chrono::milliseconds(10), false);
    ConnectivityProvider provider(&monitor);
    provider.subscribeListener();
    QSignalSpy reports(&monitor, &ConnectivityMonitor::connectivityChanged);
    QCOMPARE(monitor.current(), ConnectivityResult::None);
    // Long enough for several 10 ms looks. The list stays empty and the result stays None, so none
    // of them may report.
    QTest::qWait(50);
    QCOMPARE(reports.count(), 0);
    QVERIFY(!provider.isOnline);

    links = {{QNetworkInterface::Ethernet, true, false, true}};
    QTRY_COMPARE(reports.count(), 1);
    QCOMPARE(reports.at(0).at(0).value<ConnectivityResult>(), ConnectivityResult::Ethernet);
    QTRY_VERIFY(provider.isOnline);
    // Several more looks at the same running link must add no second report.
    QTest::qWait(50);
    QCOMPARE(reports.count(), 1);

    // The link keeps its address but is no longer running, which is enough to turn Ethernet into
    // None and cause the second report.
    links = {{QNetworkInterface::Ethernet, false, false, true}};
    QTRY_COMPARE(reports.count(), 2);
    QCOMPARE(reports.at(1).at(0).value<ConnectivityResult>(), ConnectivityResult::None);
    QVERIFY(!provider.isOnline);
}

// Supplies a main with a QCoreApplication, which the queued deliveries and timers need, but
// without a GUI. The moc file is included after it because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestConnectivity)
#include "tst_connectivity.moc"
