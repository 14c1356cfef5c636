#include "app/terminal.h"

#include "app/my_app.h"
#include "app/provider_tree.h"
#include "app/start_up.h"
#include "app/title_bar_start.h"
#include "data/local_database.h"
#include "data/preferences_store.h"
#include "data/shared_pref_helper.h"
#include "net/api_client.h"
#include "net/current_base_url.h"
#include "platform/app_folders.h"
#include "platform/connectivity_monitor.h"
#include "platform/sealing_key_loader.h"
#include "platform/sound_player.h"
#include "providers/default_host.h"
#include "providers/started_task.h"
#include "store/box_store.h"
#include "view/main_window.h"
#include "view/window_placement.h"

#include <QApplication>
#include <QDebug>
#include <QLocale>
#include <QMessageBox>

#include <QCoroTask>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// What the terminal holds for the life of the process, in the order it is let go of.
struct Running
{
    std::unique_ptr<BoxStore> store;
    std::unique_ptr<PreferencesStore> preferences;
    std::unique_ptr<SharedPrefHelper> prefs;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<ProviderTree> providers;
    std::unique_ptr<MyApp> app;

    ~Running()
    {
        app.reset();
        providers.reset();
        LocalDatabase::attach(nullptr, nullptr);
    }
};

QCoro::Task<void> startApp(Running& running)
{
    // Loaded once, so that the merchant key and the user's pos_key seal and unseal at once later.
    const SealingKeyLoader::Result sealing = co_await SealingKeyLoader::load(SealingKeyOptions::defaults());
    if (!sealing.failure.isEmpty()) {
        showStartUpError(sealing.failure);
        co_return;
    }
    if (!sealing.sealer)
        qWarning() << "start-up: no sealing key could be had; the merchant key and the user cannot be stored";
    LocalDatabase::attach(running.store.get(), sealing.sealer);

    running.api = std::make_unique<ApiClient>();
    running.providers = std::make_unique<ProviderTree>(
        *running.api, *running.prefs, [] { return static_cast<ConnectivityMonitor*>(new NetworkInformationMonitor); });
    running.app = std::make_unique<MyApp>(*running.providers, *running.prefs);
    // Made for 1280 x 800; a smaller screen gets a smaller window rather than one cut off.
    showWithinScreen(running.app->window(), {1280, 800});
}

// For the start-up benchmark (bench/start_up), with QUENDRY_EXIT_AT_FIRST_CARD_PAINT set: one line
// on standard error once the first product card has been painted, then the terminal exits.
class FirstCardPaintMark : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->inherits("ProductCard")) {
            qApp->removeEventFilter(this);
            // Queued, so that the mark comes once the paint has reached the window.
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    std::fputs("first product card painted\n", stderr);
                    std::fflush(stderr);
                    // The bench reads the memory of the process before it lets it go: at the end of its input.
                    while (std::fgetc(stdin) != EOF) { }
                    QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

// Sounds come with taps, after the first screen: their module (Qt Multimedia and the audio libraries) is loaded on a
// worker thread once the first screen has been painted, so that neither the start nor the first tap waits for it.
class PreloadSoundsAfterFirstPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            qApp->removeEventFilter(this);
            // Queued, so that the load starts once the whole paint has reached the window.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    SoundEffectPlayer::preloadModule();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

QWidget* showStartUpError(const QString& text)
{
    qCritical().noquote() << "start-up stopped:" << text;
    auto* box = new QMessageBox(QMessageBox::Critical, MyApp::title, text, QMessageBox::Close);
    box->setObjectName(u"startUpError"_s);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, qApp, [] { QCoreApplication::exit(1); });
    box->open();
    return box;
}

int runTerminal(const QStringList& args)
{
    QApplication::setApplicationDisplayName(MyApp::title);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    if (const std::optional<TitleBarStart> titleBar = logArgumentsAndTestTitleBar(args))
        return runWebViewTitleBar(*titleBar);

    if (qEnvironmentVariableIsSet("QUENDRY_EXIT_AT_FIRST_CARD_PAINT"))
        qApp->installEventFilter(new FirstCardPaintMark(qApp));
    qApp->installEventFilter(new PreloadSoundsAfterFirstPaint(qApp));

    Running running;
    const std::optional<QString> folder = applicationSupportFolder();
    auto opened = openLocalStore(folder);
    if (auto* error = std::get_if<QString>(&opened)) {
        showStartUpError(*error);
        return QApplication::exec();
    }
    running.store = std::move(std::get<std::unique_ptr<BoxStore>>(opened));

    running.preferences = std::make_unique<PreferencesStore>(folder);
    if (const QString loadError = running.preferences->loadError(); !loadError.isEmpty()) {
        showStartUpError(preferencesErrorText(running.preferences->filePath(), loadError));
        return QApplication::exec();
    }
    running.prefs = std::make_unique<SharedPrefHelper>(*running.preferences);

    // Until a base url is saved, requests go to the built-in host.
    setCurrentBaseUrl(builtInDefaultHost());
    startAndLogFailure(startApp(running), u"start-up"_s);
    return QApplication::exec();
}
