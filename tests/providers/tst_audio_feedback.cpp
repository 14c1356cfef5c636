/*
 * Checks the feedback sounds at two levels. Some tests put a recording player behind the
 * AudioFeedback calls and compare the stop and play entries it collects, once merged with the
 * popup and bar events of a RecordingUi. The others take the sound URLs themselves, reading the
 * WAVE headers out of the Qt resources or running a SoundEffectPlayer directly. The player is set
 * through a static call and outlives a test, hence the reset before each one.
 */
#include "platform/sound_player.h"
#include "providers/audio_feedback.h"
#include "support/recording_ui.h"

#include <QFile>
#include <QTest>
#include <QtEndian>

#include <functional>

using namespace Qt::StringLiterals;

using PlaySound = std::function<void()>;
// QTest keeps table cells in QVariant, so a std::function column needs a declared metatype for
// addColumn and QFETCH.
Q_DECLARE_METATYPE(PlaySound)

class TestAudioFeedback : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void eachOperationPlaysItsAsset_data();
    void eachOperationPlaysItsAsset();
    void newSoundCutsThePlayingOne();
    void soundsJoinTheFeedbackOrder();
    void assetsAreShortPcmWaves_data();
    void assetsAreShortPcmWaves();
    void effectPlayerPlaysOneSoundAtATime();
    void effectPlayerDropsAMissingAssetSilently();
};

void TestAudioFeedback::init()
{
    AudioFeedback::setAudioPlayer(nullptr);
}

void TestAudioFeedback::eachOperationPlaysItsAsset_data()
{
    QTest::addColumn<PlaySound>("play");
    QTest::addColumn<QString>("sound");
    QTest::newRow("button") << PlaySound(&AudioFeedback::playButtonSound) << u"button-16"_s;
    QTest::newRow("success") << PlaySound(&AudioFeedback::playSuccessSound) << u"success"_s;
    QTest::newRow("failure") << PlaySound(&AudioFeedback::playFailureSound) << u"failure"_s;
}

void TestAudioFeedback::eachOperationPlaysItsAsset()
{
    QFETCH(PlaySound, play);
    QFETCH(QString, sound);
    auto* player = RecordingSoundPlayer::install();
    play();
    // The stop comes first, every time, even with nothing playing.
    QCOMPARE(player->calls, QStringList({u"stop"_s, u"play "_s + sound}));
}

void TestAudioFeedback::newSoundCutsThePlayingOne()
{
    auto* player = RecordingSoundPlayer::install();
    AudioFeedback::playButtonSound();
    AudioFeedback::playSuccessSound();
    AudioFeedback::playFailureSound();
    AudioFeedback::playButtonSound();
    QCOMPARE(player->calls,
        QStringList({u"stop"_s, u"play button-16"_s, u"stop"_s, u"play success"_s, u"stop"_s, u"play failure"_s,
            u"stop"_s, u"play button-16"_s}));
    QCOMPARE(player->playing, u"button-16"_s);
}

void TestAudioFeedback::soundsJoinTheFeedbackOrder()
{
    RecordingUi ui;
    // Handing over the ui's own list puts sounds, popups and bars into one sequence, so the
    // comparison proves that the sound falls between the closed popup and the bar.
    RecordingSoundPlayer::install(&ui.events);
    const PopupHandle popup = ui.loadingPopup();
    ui.closePopup(popup);
    AudioFeedback::playFailureSound();
    ui.showMsg(u"Refused."_s);
    QCOMPARE(ui.events,
        QStringList({u"popup 1 open"_s, u"popup 1 closed"_s, u"sound failure"_s, u"bar red 1000ms: Refused."_s}));
}

void TestAudioFeedback::assetsAreShortPcmWaves_data()
{
    QTest::addColumn<QUrl>("source");
    QTest::newRow("button") << AudioFeedback::buttonSound();
    QTest::newRow("success") << AudioFeedback::successSound();
    QTest::newRow("failure") << AudioFeedback::failureSound();
}

void TestAudioFeedback::assetsAreShortPcmWaves()
{
    QFETCH(QUrl, source);
    // QFile does not take qrc URLs: the path of qrc:/a/b.wav is /a/b.wav, and the colon in front
    // makes it the resource path :/a/b.wav.
    QFile file(u":"_s + source.path());
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QByteArray wav = file.readAll();
    // The fixed offsets read below end at byte 43, so this check also keeps those reads inside the
    // buffer.
    QVERIFY(wav.size() > 44);
    QCOMPARE(wav.left(4), "RIFF");
    QCOMPARE(wav.mid(8, 8), "WAVEfmt ");
    const auto* header = reinterpret_cast<const uchar*>(wav.constData());
    QCOMPARE(qFromLittleEndian<quint16>(header + 20), quint16(1)); // PCM
    const auto channels = qFromLittleEndian<quint16>(header + 22);
    const auto rate = qFromLittleEndian<quint32>(header + 24);
    const auto bits = qFromLittleEndian<quint16>(header + 34);
    QCOMPARE(bits, quint16(16));
    // The data chunk starts at 36 after 12 bytes of RIFF header, 8 of chunk header and a 16 byte
    // fmt body; an extra chunk in between would fail here.
    QCOMPARE(wav.mid(36, 4), "data");
    const auto dataBytes = qFromLittleEndian<quint32>(header + 40);
    QCOMPARE(qsizetype(dataBytes), wav.size() - 44);
    // Bytes divided by bytes per second: one channel at 44100 Hz and 16 bits gives 88200, so 8820
    // data bytes last 0.1 seconds.
    const double seconds = double(dataBytes) / (channels * rate * bits / 8);
    QVERIFY2(seconds > 0.02 && seconds < 1.0, qPrintable(QString::number(seconds)));
}

void TestAudioFeedback::effectPlayerPlaysOneSoundAtATime()
{
    SoundEffectPlayer player;
    player.play(AudioFeedback::buttonSound());
    QVERIFY(player.isPlaying(AudioFeedback::buttonSound()));

    player.stop();
    player.play(AudioFeedback::successSound());
    QVERIFY(!player.isPlaying(AudioFeedback::buttonSound()));
    QVERIFY(player.isPlaying(AudioFeedback::successSound()));
}

void TestAudioFeedback::effectPlayerDropsAMissingAssetSilently()
{
    SoundEffectPlayer player;
    const QUrl missing(u"qrc:/assets/audio/missing.wav"_s);
    player.play(missing);
    // Polled, since a failed load may be reported only after the event loop has run.
    QTRY_VERIFY(!player.isPlaying(missing));
    player.stop();
    player.play(AudioFeedback::failureSound());
    QVERIFY(player.isPlaying(AudioFeedback::failureSound()));
}

QTEST_GUILESS_MAIN(TestAudioFeedback)
#include "tst_audio_feedback.moc"
