#include "platform/optional_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QLoggingCategory>
#include <QStringList>
#include <QThreadPool>

#include <map>
#include <memory>
#include <mutex>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(moduleLog, "quendry.modules")

QStringList moduleFolders()
{
    QStringList folders;
    const QString own = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (!own.isEmpty())
        folders.append(own);
#ifdef QUENDRY_MODULE_BUILD_DIR
    // A program of the build tree (a test, say) finds the modules in the build's bin/; a terminal copied
    // elsewhere loads code only from its own folder, never from a path of the machine it was built on.
    const QString built = QDir::cleanPath(QStringLiteral(QUENDRY_MODULE_BUILD_DIR));
    const QString tree = QDir::cleanPath(built + u"/.."_s);
    if (!own.isEmpty() && own.startsWith(tree + u'/') && !folders.contains(built))
        folders.append(built);
#endif
    return folders;
}

// The module from the first of `folders` that has it; never unloaded, as its code backs objects and coroutines that
// may live until the process ends.
QLibrary* loadModule(const QString& name, const QStringList& folders)
{
    QStringList reasons;
    for (const QString& folder : folders) {
        auto library = std::make_unique<QLibrary>(QDir(folder).filePath(name));
        if (library->load())
            return library.release();
        reasons.append(library->errorString());
    }
    qCWarning(moduleLog).noquote() << "the module" << name << "could not be loaded:" << reasons.join(u"; "_s);
    return nullptr;
}

// A module's load, run once by whoever needs it first: the worker thread of a preload, or a resolve that cannot wait
// for a worker thread of the pool to come free.
struct ModuleLoad
{
    QString name;
    QStringList folders;
    std::once_flag once;
    QLibrary* library = nullptr;

    QLibrary* get()
    {
        std::call_once(once, [this] { library = loadModule(name, folders); });
        return library;
    }
};

struct Registry
{
    std::mutex mutex;
    std::map<QString, std::shared_ptr<ModuleLoad>> modules;
    std::map<std::pair<QString, QByteArray>, QFunctionPointer> functions;
};

// Never destroyed, as the modules are never unloaded.
Registry& registry()
{
    static auto* const instance = new Registry;
    return *instance;
}

// The load of the module, made by the first to ask; a preload starts it on the application's thread pool, which the
// application waits for when it ends.
std::shared_ptr<ModuleLoad> moduleLoad(const QString& name, bool preload)
{
    Registry& modules = registry();
    const std::lock_guard lock(modules.mutex);
    std::shared_ptr<ModuleLoad>& load = modules.modules[name];
    if (load)
        return load;
    load = std::make_shared<ModuleLoad>();
    load->name = name;
    load->folders = moduleFolders();
    if (preload)
        QThreadPool::globalInstance()->start([load] { load->get(); });
    return load;
}

} // namespace

namespace optionalmodule {

void preload(const QString& name)
{
    moduleLoad(name, true);
}

QFunctionPointer resolve(const QString& name, const char* symbol)
{
    Registry& modules = registry();
    const std::pair key {name, QByteArray(symbol)};
    {
        const std::lock_guard lock(modules.mutex);
        const auto known = modules.functions.find(key);
        if (known != modules.functions.end())
            return known->second;
    }
    // Not under the lock: a load takes a few milliseconds, which another module's resolve need not wait for.
    QLibrary* library = moduleLoad(name, false)->get();

    const std::lock_guard lock(modules.mutex);
    const auto known = modules.functions.find(key);
    if (known != modules.functions.end())
        return known->second;
    QFunctionPointer function = nullptr;
    if (library) {
        function = library->resolve(symbol);
        if (!function)
            qCWarning(moduleLog).noquote() << "the module" << library->fileName() << "has no function" << symbol;
    }
    modules.functions.emplace(key, function);
    return function;
}

} // namespace optionalmodule
