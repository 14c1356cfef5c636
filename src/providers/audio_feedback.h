#pragma once

#include <QUrl>

#include <memory>

class SoundPlayer;

// The three sounds of the terminal on its one player. Each call stops the sound that is playing and starts
// its own, so the sound asked for last is the one heard; no caller waits for a sound.
class AudioFeedback
{
public:
    AudioFeedback() = delete;

    static void playButtonSound();
    static void playSuccessSound();
    static void playFailureSound();

    // The one player of the app, made at the first sound and kept until the application object goes.
    static SoundPlayer& audioPlayer();
    // Puts player in place of the app's player (tests record with it); null goes back to the real one.
    static void setAudioPlayer(std::unique_ptr<SoundPlayer> player);

    static QUrl buttonSound();
    static QUrl successSound();
    static QUrl failureSound();

private:
    static void play(const QUrl& source);
};
