/*
 * Carries out the start-up steps before the first screen and words the texts for those that fail.
 * Opening the store yields either the finished store or a user text in one variant, so the caller
 * tests for the text before taking the store.
 */
#include "app/start_up.h"

#include "data/local_database.h"
#include "model/adapters/box_adapters.h"
#include "store/box_error.h"
#include "store/box_store.h"

#include <QDebug>
#include <QDir>

using namespace Qt::StringLiterals;

std::optional<TitleBarStart> logArgumentsAndTestTitleBar(const QStringList& args)
{
    qInfo().noquote() << u"args: ["_s + args.join(u", "_s) + u']';
    return parseTitleBarArgs(args);
}

std::variant<std::unique_ptr<BoxStore>, QString> openLocalStore(const std::optional<QString>& folder)
{
    if (!folder)
        return u"The terminal cannot find or create its data folder, so it cannot start."_s;
    auto store = std::make_unique<BoxStore>(*folder);
    // The boxes open while the main thread and the reading of the font list go on: those keep two
    // of the cores. The open gained little from them and slowed the other two.
    store->setOpenThreads(store->openThreadsFromBytes(), store->openThreads() - 2);
    registerBoxAdapters(*store);
    for (const QString& name : LocalDatabase::boxNames()) {
        try {
            // Only a BoxError is turned into a text. The return in its handler also destroys the
            // store, along with the boxes opened before this one.
            store->openBox(name);
        } catch (const BoxError& error) {
            qCritical().noquote() << "start-up: box" << name << "cannot be opened:" << error.message();
            // One arg() call fills all three markers, so a folder whose name holds "%3" is shown
            // as it is and not filled in with the cause.
            return u"The terminal's data cannot be opened: the box \"%1\" in %2 is locked or unreadable (%3). "
                   "If the terminal is already running, use that window or close it first."_s
                .arg(name, QDir::toNativeSeparators(*folder), error.message());
        }
    }
    return store;
}

QString preferencesErrorText(const QString& filePath, const QString& loadError)
{
    return u"The terminal's preferences file %1 is damaged (%2), so the terminal cannot tell whether a user is "
           "signed in. Move the file away and start the terminal again to sign in afresh."_s
        .arg(QDir::toNativeSeparators(filePath), loadError);
}
