#pragma once

// The box store: one folder of boxes, the record adapters they are decoded with, and the
// boxes open in this process, remembered by lower-cased name. Synchronous, for one thread.
// Every failure throws BoxError carrying the store's text.

#include "store/box.h"
#include "store/box_adapter.h"
#include "store/box_file.h"

#include <QHash>
#include <QString>

#include <memory>

class BoxStore
{
public:
    explicit BoxStore(const QString& folder, std::shared_ptr<BoxFileSystem> fileSystem = BoxFileSystem::standard());
    // Closes every box still open.
    ~BoxStore();
    BoxStore(const BoxStore&) = delete;
    BoxStore& operator=(const BoxStore&) = delete;

    // Registers before any box is opened, since opening checks or decodes every record.
    // Throws "TypeId N not allowed." or "There is already a TypeAdapter for typeId N.".
    void registerAdapter(std::shared_ptr<const BoxAdapter> adapter);
    const BoxAdapterRegistry& adapters() const { return m_adapters; }

    // The open box of that name, opening it first when it is not open yet. A failed open
    // (lock held elsewhere, undecodable frame, file error) leaves nothing open.
    std::shared_ptr<Box> openBox(const QString& name);
    // The open box of that name; throws when none is open.
    std::shared_ptr<Box> box(const QString& name) const;
    bool isBoxOpen(const QString& name) const;

    // The folder without a trailing separator.
    const QString& folder() const { return m_folder; }

private:
    friend class Box;
    void forget(const QString& name);

    QString m_folder;
    std::shared_ptr<BoxFileSystem> m_fileSystem;
    BoxAdapterRegistry m_adapters;
    QHash<QString, std::shared_ptr<Box>> m_boxes;
};
