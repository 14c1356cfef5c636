/*
 * Plays the terminal's sounds through one lazily made player held in a function-local static. Each
 * play function passes its resource address to play(), which fetches the player through
 * audioPlayer(); a post routine destroys the player while the application object shuts down.
 */
#include "providers/audio_feedback.h"

#include "platform/sound_player.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

// Declared ahead because player() registers it and it calls player() in turn.
void releasePlayer();

std::unique_ptr<SoundPlayer>& player()
{
    static std::unique_ptr<SoundPlayer> instance;
    // Sound effects hold audio resources that must go before the application object does.
    static const bool releasedWithApp = (qAddPostRoutine(releasePlayer), true);
    Q_UNUSED(releasedWithApp);
    return instance;
}

void releasePlayer()
{
    player().reset();
}

} // namespace

void AudioFeedback::playButtonSound()
{
    play(buttonSound());
}

void AudioFeedback::playSuccessSound()
{
    play(successSound());
}

void AudioFeedback::playFailureSound()
{
    play(failureSound());
}

SoundPlayer& AudioFeedback::audioPlayer()
{
    // Empty at the first sound and after setAudioPlayer(nullptr); both cases get a new
    // SoundEffectPlayer.
    if (!player())
        player() = std::make_unique<SoundEffectPlayer>();
    return *player();
}

void AudioFeedback::setAudioPlayer(std::unique_ptr<SoundPlayer> replacement)
{
    player() = std::move(replacement);
}

QUrl AudioFeedback::buttonSound()
{
    return QUrl(u"qrc:/assets/audio/button-16.wav"_s);
}

QUrl AudioFeedback::successSound()
{
    return QUrl(u"qrc:/assets/audio/success.wav"_s);
}

QUrl AudioFeedback::failureSound()
{
    return QUrl(u"qrc:/assets/audio/failure.wav"_s);
}

void AudioFeedback::play(const QUrl& source)
{
    auto& sound = audioPlayer();
    sound.stop();
    sound.play(source);
}
