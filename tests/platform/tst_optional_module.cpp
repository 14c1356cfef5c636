// The modules the terminal loads at their first use: found where the build puts them, and a module or a function
// that is missing is reported once and answered with nothing, never a crash.

#include "platform/optional_module.h"
#include "platform/sound_player.h"
#include "printing/transport/bluetooth_module.h"

#include <QAtomicInt>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

using namespace Qt::StringLiterals;

class TestOptionalModule : public QObject
{
    Q_OBJECT

private slots:
    void resolveDoesNotWaitForABusyPool();
    void preloadedModulesAreWaitedFor();
    void modulesAreFound_data();
    void modulesAreFound();
    void missingModuleIsReportedOnce();
    void missingFunctionIsReportedOnce();
    void soundsWithoutTheModuleAreDropped();
};

void TestOptionalModule::resolveDoesNotWaitForABusyPool()
{
    // Every worker of the pool busy (a print job can hold one for its whole time-out): the preload waits its turn,
    // and a sound or Bluetooth link asked for meanwhile loads the module itself rather than waiting behind them.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int workers = pool->maxThreadCount();
    QSemaphore release;
    QAtomicInt busy;
    QAtomicInt ended;
    for (int i = 0; i < workers; ++i)
        pool->start([&] {
            busy.ref();
            release.tryAcquire(1, 20000);
            ended.ref();
        });
    QTRY_COMPARE(busy.loadRelaxed(), workers);
    optionalmodule::preload(u"quendry_bluetooth"_s);
    QVERIFY(optionalmodule::resolve(u"quendry_bluetooth"_s, bluetoothModuleFactory));
    QCOMPARE(ended.loadRelaxed(), 0);
    release.release(workers);
    QVERIFY(pool->waitForDone(20000));
}

void TestOptionalModule::preloadedModulesAreWaitedFor()
{
    // Resolved while their loads may still run on the worker thread: the answer waits for the load.
    const QString missing = u"quendry_no_such_preloaded_module"_s;
    // Expected before the preload, whose worker may report it at once.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^the module quendry_no_such_preloaded_module could not"_s));
    optionalmodule::preload(u"quendry_sound"_s);
    optionalmodule::preload(missing);
    QVERIFY(optionalmodule::resolve(u"quendry_sound"_s, soundModuleFactory));
    QVERIFY(!optionalmodule::resolve(missing, "quendry_make"));
    // A second preload starts nothing.
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    optionalmodule::preload(missing);
    QVERIFY(!optionalmodule::resolve(missing, "quendry_make"));
}

void TestOptionalModule::modulesAreFound_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QByteArray>("factory");

    QTest::newRow("sounds") << u"quendry_sound"_s << QByteArray(soundModuleFactory);
    QTest::newRow("Bluetooth printers") << u"quendry_bluetooth"_s << QByteArray(bluetoothModuleFactory);
}

void TestOptionalModule::modulesAreFound()
{
    QFETCH(QString, module);
    QFETCH(QByteArray, factory);
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    QVERIFY(optionalmodule::resolve(module, factory.constData()));
}

void TestOptionalModule::missingModuleIsReportedOnce()
{
    const QString missing = u"quendry_no_such_module"_s;
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(u"^the module quendry_no_such_module could not be loaded: .*quendry_no_such_module"_s));
    QVERIFY(!optionalmodule::resolve(missing, "quendry_make"));

    // Asked again, for the same function or another: nothing, and no second warning.
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    QVERIFY(!optionalmodule::resolve(missing, "quendry_make"));
    QVERIFY(!optionalmodule::create<SoundEffects>(missing, soundModuleFactory));
}

void TestOptionalModule::missingFunctionIsReportedOnce()
{
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(u"^the module .*quendry_sound.* has no function quendry_no_such_function$"_s));
    QVERIFY(!optionalmodule::resolve(u"quendry_sound"_s, "quendry_no_such_function"));
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    QVERIFY(!optionalmodule::resolve(u"quendry_sound"_s, "quendry_no_such_function"));
    // The module itself still serves what it has.
    QVERIFY(optionalmodule::resolve(u"quendry_sound"_s, soundModuleFactory));
}

void TestOptionalModule::soundsWithoutTheModuleAreDropped()
{
    SoundEffectPlayer player(u"quendry_no_such_sound_module"_s);
    player.stop();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^the module quendry_no_such_sound_module could not"_s));
    const QUrl button(u"qrc:/assets/audio/button-16.wav"_s);
    player.play(button);
    QVERIFY(!player.isPlaying(button));
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    player.stop();
    player.play(button);
    QVERIFY(!player.isPlaying(button));
}

QTEST_GUILESS_MAIN(TestOptionalModule)
#include "tst_optional_module.moc"
