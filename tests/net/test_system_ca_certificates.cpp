// The system's authorities are read once, on a pool thread, and not while reads are held: the
// terminal holds them until its first screen is painted, and requests made meanwhile wait.

#include "net/system_ca_certificates.h"

#include <QSslConfiguration>
#include <QTest>

class TestSystemCaCertificates : public QObject
{
    Q_OBJECT

private slots:
    void aHeldReadStartsOnlyWhenReleased();
};

void TestSystemCaCertificates::aHeldReadStartsOnlyWhenReleased()
{
    SystemCaCertificates::hold();
    const QFuture<QList<QSslCertificate>> asked = SystemCaCertificates::read();
    QTest::qWait(100);
    QVERIFY(!asked.isStarted());
    QVERIFY(!asked.isFinished());

    SystemCaCertificates::release();
    QVERIFY(asked.isStarted());
    QTRY_VERIFY_WITH_TIMEOUT(asked.isFinished(), 30000);
    QCOMPARE(asked.result(), QSslConfiguration::systemCaCertificates());
    QVERIFY(!asked.result().isEmpty());

    // Read once: a later hold changes nothing, and every read answers the same result.
    SystemCaCertificates::hold();
    const QFuture<QList<QSslCertificate>> later = SystemCaCertificates::read();
    QVERIFY(later.isFinished());
    QCOMPARE(later.result(), asked.result());
    SystemCaCertificates::release();
}

QTEST_GUILESS_MAIN(TestSystemCaCertificates)
#include "test_system_ca_certificates.moc"
