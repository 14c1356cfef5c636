#include "platform/optional_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QLoggingCategory>
#include <QStringList>

#include <map>
#include <mutex>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(moduleLog, "quendry.modules")

QStringList moduleFolders()
{
    QStringList folders;
    if (QCoreApplication::instance())
        folders.append(QCoreApplication::applicationDirPath());
#ifdef QUENDRY_MODULE_BUILD_DIR
    const QString built = QDir::cleanPath(QStringLiteral(QUENDRY_MODULE_BUILD_DIR));
    if (!folders.contains(built))
        folders.append(built);
#endif
    return folders;
}

// The loaded modules, never unloaded: their code backs objects and coroutines that may live until the process ends.
QLibrary* load(const QString& name)
{
    QStringList reasons;
    for (const QString& folder : moduleFolders()) {
        auto library = std::make_unique<QLibrary>(QDir(folder).filePath(name));
        if (library->load())
            return library.release();
        reasons.append(library->errorString());
    }
    qCWarning(moduleLog).noquote() << "the module" << name << "could not be loaded:" << reasons.join(u"; "_s);
    return nullptr;
}

} // namespace

namespace optionalmodule {

QFunctionPointer resolve(const QString& name, const char* symbol)
{
    static std::mutex mutex;
    static std::map<QString, QLibrary*> modules;
    static std::map<std::pair<QString, QByteArray>, QFunctionPointer> functions;

    const std::lock_guard lock(mutex);
    const auto known = functions.find({name, QByteArray(symbol)});
    if (known != functions.end())
        return known->second;

    const auto module = modules.find(name);
    QLibrary* library = module != modules.end() ? module->second : modules.emplace(name, load(name)).first->second;
    QFunctionPointer function = nullptr;
    if (library) {
        function = library->resolve(symbol);
        if (!function)
            qCWarning(moduleLog).noquote() << "the module" << library->fileName() << "has no function" << symbol;
    }
    functions.emplace(std::pair {name, QByteArray(symbol)}, function);
    return function;
}

} // namespace optionalmodule
