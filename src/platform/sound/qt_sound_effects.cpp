// The sound module: the terminal's sounds on Qt Multimedia, loaded by SoundEffectPlayer at the first sound.

#include "platform/sound_player.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSoundEffect>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// One QSoundEffect per asset, made at its first use and kept.
class QtSoundEffects final : public SoundEffects
{
public:
    ~QtSoundEffects() override;

    void stop() override;
    void play(const QUrl& source) override;
    bool isPlaying(const QUrl& source) const override;

private:
    std::map<QString, std::unique_ptr<QSoundEffect>> m_effects;
    QSoundEffect* m_current = nullptr;
};

QtSoundEffects::~QtSoundEffects()
{
    // Qt's shared sample cache decodes files on its own thread and deadlocks (or crashes) when it
    // is torn down, or an effect deleted, while a decode is still running. Let every load finish,
    // for a bounded time, before the effects go.
    stop();
    const auto loading = [this] {
        return std::ranges::any_of(
            m_effects, [](const auto& entry) { return entry.second->status() == QSoundEffect::Loading; });
    };
    const QDeadlineTimer deadline(3000);
    while (loading() && !deadline.hasExpired() && QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void QtSoundEffects::stop()
{
    if (m_current)
        m_current->stop();
}

void QtSoundEffects::play(const QUrl& source)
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

bool QtSoundEffects::isPlaying(const QUrl& source) const
{
    const auto effect = m_effects.find(source.toString());
    return effect != m_effects.end() && effect->second->isPlaying();
}

} // namespace

extern "C" Q_DECL_EXPORT SoundEffects* quendry_create_sound_effects()
{
    return new QtSoundEffects;
}
