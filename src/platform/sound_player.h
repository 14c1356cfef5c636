#pragma once

#include <QString>
#include <QUrl>

#include <map>
#include <memory>

class QSoundEffect;

// Plays short sound assets, one at a time. Callers never wait for a sound, and a sound that cannot be
// played is dropped without telling them.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;

    // Stops whatever is playing; the stop is done when this returns.
    virtual void stop() = 0;
    // Starts the sound at source (a qrc: or file: url), played once, and returns at once.
    virtual void play(const QUrl& source) = 0;
};

// The terminal's player: one QSoundEffect per asset, loaded at its first use and kept, so a repeated
// sound starts without decoding its file again.
class SoundEffectPlayer final : public SoundPlayer
{
public:
    SoundEffectPlayer();
    ~SoundEffectPlayer() override;

    void stop() override;
    void play(const QUrl& source) override;

    // The sound at source has been started and neither stopped nor ended since.
    bool isPlaying(const QUrl& source) const;

private:
    std::map<QString, std::unique_ptr<QSoundEffect>> m_effects;
    QSoundEffect* m_current = nullptr;
};
