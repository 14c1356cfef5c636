#include "platform/sound_player.h"

#include <QSoundEffect>

SoundEffectPlayer::SoundEffectPlayer() = default;

SoundEffectPlayer::~SoundEffectPlayer() = default;

void SoundEffectPlayer::stop()
{
    if (m_current)
        m_current->stop();
}

void SoundEffectPlayer::play(const QUrl& source)
{
    auto& effect = m_effects[source.toString()];
    if (!effect) {
        effect = std::make_unique<QSoundEffect>();
        effect->setSource(source);
    }
    // Played once, then the effect idles until it is asked for again.
    effect->setLoopCount(1);
    m_current = effect.get();
    // A QSoundEffect still loading its file starts as soon as the file is read.
    effect->play();
}

bool SoundEffectPlayer::isPlaying(const QUrl& source) const
{
    const auto effect = m_effects.find(source.toString());
    return effect != m_effects.end() && effect->second->isPlaying();
}
