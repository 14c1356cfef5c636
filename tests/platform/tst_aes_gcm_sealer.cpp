/*
 * Checks that a text sealed under a key comes back unchanged under the same key, and that anything
 * else reads as absent instead of throwing or giving wrong text. A sealed value is the prefix qs1:
 * followed by base64 of the nonce, the ciphertext and the tag, in that order. The damage rows take
 * one good value apart and change a single part of it, so they depend on that layout and on
 * sealerOf giving the same key for the same fill character.
 */
#include "platform/aes_gcm_sealer.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestAesGcmSealer : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void equalSecretsSealApart();
    void anotherKeyReadsAbsent();
    void damagedValueReadsAbsent_data();
    void damagedValueReadsAbsent();
    void keyMustBe256Bits();

private:
    static std::unique_ptr<AesGcmSealer> sealerOf(char fill)
    {
        return AesGcmSealer::fromKey(QByteArray(AesGcmSealer::keySize, fill));
    }
};

void TestAesGcmSealer::roundTrip_data()
{
    QTest::addColumn<QString>("clear");
    // An empty text is still a value: it must come back as an empty text, not as nullopt.
    QTest::newRow("empty text") << QString();
    QTest::newRow("merchant key") << u"mk_4f9a2c71e0b3"_s;
    QTest::newRow("non-latin text") << u"ключ-鍵-🔑"_s;
    QTest::newRow("long text") << QString(5000, u'x');
}

void TestAesGcmSealer::roundTrip()
{
    QFETCH(QString, clear);
    auto sealer = sealerOf('k');
    const std::optional<QString> sealed = sealer->seal(clear);
    QVERIFY(sealed);
    QVERIFY(sealed->startsWith(u"qs1:"_s));
    // Every text contains the empty one, so this check would fail for the first row.
    if (!clear.isEmpty())
        QVERIFY(!sealed->contains(clear));
    QCOMPARE(sealer->unseal(*sealed), std::optional<QString>(clear));
    // A new sealer on the same key (the next start) reads it too.
    QCOMPARE(sealerOf('k')->unseal(*sealed), std::optional<QString>(clear));
}

void TestAesGcmSealer::equalSecretsSealApart()
{
    auto sealer = sealerOf('k');
    const auto a = sealer->seal(u"same"_s);
    const auto b = sealer->seal(u"same"_s);
    QVERIFY(a && b);
    QVERIFY(*a != *b);
}

void TestAesGcmSealer::anotherKeyReadsAbsent()
{
    const auto sealed = sealerOf('k')->seal(u"secret"_s);
    QVERIFY(sealed);
    QCOMPARE(sealerOf('j')->unseal(*sealed), std::nullopt);
}

void TestAesGcmSealer::damagedValueReadsAbsent_data()
{
    QTest::addColumn<QString>("stored");
    const QString good = *sealerOf('k')->seal(u"secret"_s);
    // Drops the four characters of qs1: to reach the raw bytes.
    const QByteArray raw = QByteArray::fromBase64(good.sliced(4).toLatin1());

    auto flipped = [&](qsizetype at) -> QString {
        QByteArray b = raw;
        // Changes one bit only, the smallest damage the tag has to notice.
        b[at] = char(b[at] ^ 0x01);
        return u"qs1:"_s + QString::fromLatin1(b.toBase64());
    };
    QTest::newRow("clear text stored") << u"secret"_s;
    QTest::newRow("empty") << QString();
    QTest::newRow("prefix only") << u"qs1:"_s;
    QTest::newRow("other version") << QString(u"qs2:"_s + good.sliced(4));
    QTest::newRow("not base64") << u"qs1:%%%%"_s;
    // Twenty bytes are valid base64 but too few, so the length must be checked before the parts
    // are cut out.
    QTest::newRow("shorter than nonce and tag") << QString(u"qs1:"_s + QString::fromLatin1(raw.left(20).toBase64()));
    QTest::newRow("nonce changed") << flipped(0);
    QTest::newRow("ciphertext changed") << flipped(12);
    QTest::newRow("tag changed") << flipped(raw.size() - 1);
    QTest::newRow("cut short") << QString(u"qs1:"_s + QString::fromLatin1(raw.chopped(1).toBase64()));
}

void TestAesGcmSealer::damagedValueReadsAbsent()
{
    QFETCH(QString, stored);
    QCOMPARE(sealerOf('k')->unseal(stored), std::nullopt);
}

void TestAesGcmSealer::keyMustBe256Bits()
{
    // Sixteen bytes would be a proper AES-128 key and are still refused; 33 is one byte too long.
    QVERIFY(!AesGcmSealer::fromKey(QByteArray(16, 'k')));
    QVERIFY(!AesGcmSealer::fromKey(QByteArray(33, 'k')));
    const QByteArray a = AesGcmSealer::generateKey();
    const QByteArray b = AesGcmSealer::generateKey();
    QCOMPARE(a.size(), AesGcmSealer::keySize);
    QVERIFY(a != b);
}

QTEST_GUILESS_MAIN(TestAesGcmSealer)
#include "tst_aes_gcm_sealer.moc"
