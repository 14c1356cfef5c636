#pragma once

#include <QString>
#include <QUrl>

#include <memory>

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

// What the sound module (quendry_sound, built on Qt Multimedia) makes through soundModuleFactory: a player that also
// tells whether a sound is playing.
class SoundEffects : public SoundPlayer
{
public:
    // The sound at source has been started and neither stopped nor ended since.
    virtual bool isPlaying(const QUrl& source) const = 0;
};

inline constexpr char soundModuleFactory[] = "quendry_create_sound_effects";

// The terminal's player: one QSoundEffect per asset, loaded at its first use and kept, so a repeated
// sound starts without decoding its file again. Qt Multimedia lives in the sound module, loaded at the
// first sound unless preloadModule() had it loaded before; without it (the warning is logged once)
// every sound is dropped.
class SoundEffectPlayer final : public SoundPlayer
{
public:
    // `module` is the sound module's base name; tests name one that is missing.
    explicit SoundEffectPlayer(QString module = defaultModule());
    ~SoundEffectPlayer() override;

    static QString defaultModule() { return QStringLiteral("quendry_sound"); }
    // Starts loading the sound module on a worker thread, so that the first sound does not wait for it.
    static void preloadModule();

    void stop() override;
    void play(const QUrl& source) override;

    // The sound at source has been started and neither stopped nor ended since.
    bool isPlaying(const QUrl& source) const;

private:
    QString m_module;
    bool m_loaded = false;
    std::unique_ptr<SoundEffects> m_effects;
};
