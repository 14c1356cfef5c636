/*
 * Maps each lower-cased name to one shared Box, so opening "Clients" and then "clients" yields the
 * same object. openBox looks in the map first, and only for a new name checks it, builds the box,
 * opens it and records it. box and isBoxOpen consult that map alone.
 */
#include "store/box_store.h"

#include <QDir>
#include <QThread>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString withoutTrailingSeparator(QString folder)
{
    folder = QDir::toNativeSeparators(folder);
    // The size check keeps a lone "/": "/data/" becomes "/data", but a chopped root would be an
    // empty path.
    if (folder.size() > 1 && folder.endsWith(QDir::separator()))
        folder.chop(1);
    return folder;
}

} // namespace

BoxStore::BoxStore(const QString& folder, std::shared_ptr<BoxFileSystem> fileSystem)
    : m_folder(withoutTrailingSeparator(folder))
    , m_fileSystem(std::move(fileSystem))
    , m_openThreads(QThread::idealThreadCount())
{
}

BoxStore::~BoxStore()
{
    // Callers may still share these boxes, so each is marked closed and loses its pointer to the
    // store about to vanish.
    for (const auto& box : std::as_const(m_boxes)) {
        box->closeFiles();
        box->dropEntries();
        box->m_open = false;
        box->m_store = nullptr;
    }
}

void BoxStore::setOpenThreads(qint64 fromBytes, int threads)
{
    m_openThreadsFromBytes = fromBytes;
    m_openThreads = std::max(threads, 1);
}

void BoxStore::registerAdapter(std::shared_ptr<const BoxAdapter> adapter)
{
    m_adapters.registerAdapter(std::move(adapter));
}

std::shared_ptr<Box> BoxStore::openBox(const QString& name)
{
    const QString lower = name.toLower();
    if (const auto it = m_boxes.constFind(lower); it != m_boxes.cend())
        return it.value();
    // The name becomes a file stem in the folder and must stay one.
    if (lower.isEmpty() || lower.contains(u'/') || lower.contains(u'\\') || lower == u".."_s || lower == u"."_s)
        throw BoxError(u"Box name \"%1\" not allowed."_s.arg(name));
    // Not make_shared: the constructor is private. A failed open destroys the box, which
    // closes whatever it had opened.
    std::shared_ptr<Box> box(new Box(this, m_adapters, m_fileSystem, m_folder, lower));
    box->open();
    // Reached only if open did not throw, so after a failure the next call starts with a new Box.
    m_boxes.insert(lower, box);
    return box;
}

std::shared_ptr<Box> BoxStore::box(const QString& name) const
{
    const auto it = m_boxes.constFind(name.toLower());
    if (it == m_boxes.cend())
        throw BoxError(u"Box \"%1\" is not open."_s.arg(name));
    return it.value();
}

bool BoxStore::isBoxOpen(const QString& name) const
{
    return m_boxes.contains(name.toLower());
}

void BoxStore::forget(const QString& name)
{
    // Expects the name already lower-cased, as the keys are; this may drop the last reference to
    // the box.
    m_boxes.remove(name);
}
