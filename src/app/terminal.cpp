#include "app/terminal.h"

#include "app/my_app.h"
#include "app/provider_tree.h"
#include "app/start_up.h"
#include "app/start_up_mark.h"
#include "app/title_bar_start.h"
#include "data/local_database.h"
#include "data/preferences_store.h"
#include "data/shared_pref_helper.h"
#include "net/api_client.h"
#include "net/current_base_url.h"
#include "net/system_ca_certificates.h"
#include "platform/aes_gcm_sealer.h"
#include "platform/app_folders.h"
#include "platform/connectivity_monitor.h"
#include "platform/sealing_key_loader.h"
#include "platform/sound_player.h"
#include "providers/default_host.h"
#include "providers/started_task.h"
#include "store/box_store.h"
#include "view/catalogue/homepage.h"
#include "view/main_window.h"
#include "view/window_placement.h"

#include <QApplication>
#include <QDebug>
#include <QFontDatabase>
#include <QFuture>
#include <QLocale>
#include <QMessageBox>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>

#include <QCoroFuture>
#include <QCoroTask>

#include <chrono>
#include <memory>
#include <utility>
#include <variant>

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

using OpenedStore = std::variant<std::unique_ptr<BoxStore>, QString>;

// The boxes open on a pool thread, since reading and checking them is most of the start's own work;
// the store is handed to this thread whole, once the future has its result.
QFuture<std::shared_ptr<OpenedStore>> openLocalStoreInBackground(const std::optional<QString>& folder)
{
    auto promise = std::make_shared<QPromise<std::shared_ptr<OpenedStore>>>();
    promise->start();
    QThreadPool::globalInstance()->start([promise, folder] {
        promise->addResult(std::make_shared<OpenedStore>(openLocalStore(folder)));
        promise->finish();
    });
    return promise->future();
}

// The sealing key loads while the boxes open. What stops the start is reported in the order the
// steps come: the boxes, then the preferences, then the sealing key.
QCoro::Task<void> startApp(
    Running& running, std::optional<QString> folder, QFuture<std::shared_ptr<OpenedStore>> opening)
{
    // Loaded once, so that the merchant key and the user's pos_key seal and unseal at once later.
    QCoro::Task<SealingKeyLoader::Result> sealingLoad = SealingKeyLoader::load(SealingKeyOptions::defaults());

    // Meanwhile this thread, which has little else to do until they are open, loads the system's
    // network information (the home starts with its connectivity) and the fonts of the home, its
    // likeliest first screen.
    NetworkInformationMonitor::loadBackend();
    loadHomeFontsAhead(qApp, [opening] { return opening.isFinished(); });
    const std::shared_ptr<OpenedStore> opened = co_await opening;
    if (auto* error = std::get_if<QString>(opened.get())) {
        showStartUpError(*error);
        co_return;
    }
    running.store = std::move(std::get<std::unique_ptr<BoxStore>>(*opened));

    running.preferences = std::make_unique<PreferencesStore>(folder);
    if (const QString loadError = running.preferences->loadError(); !loadError.isEmpty()) {
        showStartUpError(preferencesErrorText(running.preferences->filePath(), loadError));
        co_return;
    }
    running.prefs = std::make_unique<SharedPrefHelper>(*running.preferences);

    const SealingKeyLoader::Result sealing = co_await std::move(sealingLoad);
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
            markFirstPaintForStartUpBench();
        }
        return false;
    }
};

// What the first screen does not need waits until it has been painted (the first screen after the
// loading view): the reading of the system's authorities, which requests made by that screen wait
// for, and the sound module (Qt Multimedia and the audio libraries), loaded on a worker thread so
// that the first tap does not wait for it either.
class AfterTheFirstScreen : public QObject
{
public:
    explicit AfterTheFirstScreen(const Running& running)
        : m_running(running)
    {
        SystemCaCertificates::hold();
        qApp->installEventFilter(this);
        // Should nothing be painted (a window that never shows), requests still go out.
        QTimer::singleShot(std::chrono::seconds(5), this, &AfterTheFirstScreen::release);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!m_painted && event->type() == QEvent::Paint && m_running.app && !m_running.app->isLoading) {
            m_painted = true;
            // Queued, so that the whole window's paint comes first.
            QMetaObject::invokeMethod(this, &AfterTheFirstScreen::release, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void release()
    {
        qApp->removeEventFilter(this);
        if (std::exchange(m_released, true))
            return;
        SystemCaCertificates::release();
        SoundEffectPlayer::preloadModule();
    }

    const Running& m_running;
    bool m_painted = false;
    bool m_released = false;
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

    Running running;
    const AfterTheFirstScreen afterTheFirstScreen(running);
    const std::optional<QString> folder = applicationSupportFolder();
    // Until a base url is saved, requests go to the built-in host.
    setCurrentBaseUrl(builtInDefaultHost());
    QFuture<std::shared_ptr<OpenedStore>> opening = openLocalStoreInBackground(folder);
    // Meanwhile other workers read the system's font list and ready the cipher library, which the
    // first text measured and the first secret unsealed would otherwise wait for.
    QThreadPool::globalInstance()->start([] { (void)QFontDatabase::families(); });
    QThreadPool::globalInstance()->start([] { AesGcmSealer::prepareCipher(); });
    startAndLogFailure(startApp(running, folder, std::move(opening)), u"start-up"_s);
    return QApplication::exec();
}
