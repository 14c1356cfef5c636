/*
 * Forwards sounds to effects created by an optional module, which the first play() asks for; until
 * then, or if none could be had, stop() does nothing and isPlaying() is false.
 */
#include "platform/sound_player.h"

#include "platform/optional_module.h"

SoundEffectPlayer::SoundEffectPlayer(QString module)
    : m_module(std::move(module))
{
}

SoundEffectPlayer::~SoundEffectPlayer() = default;

void SoundEffectPlayer::preloadModule()
{
    optionalmodule::preload(defaultModule());
}

void SoundEffectPlayer::stop()
{
    if (m_effects)
        m_effects->stop();
}

void SoundEffectPlayer::play(const QUrl& source)
{
    if (!m_loaded) {
        // Set before the attempt, so a missing module is asked for once, not at every sound.
        m_loaded = true;
        m_effects = optionalmodule::create<SoundEffects>(m_module, soundModuleFactory);
    }
    if (m_effects)
        m_effects->play(source);
}

bool SoundEffectPlayer::isPlaying(const QUrl& source) const
{
    return m_effects && m_effects->isPlaying(source);
}
