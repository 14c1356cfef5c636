#pragma once

// Gives the test process a runtime folder of its own, so that the local sockets named after web
// view window ids cannot meet those of another test running at the same time.

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

class PrivateRuntimeFolder
{
public:
    PrivateRuntimeFolder()
    {
        // QTemporaryDir makes it readable by this user only, as a runtime folder must be.
        if (m_folder.isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_folder.path()));
    }

    bool isValid() const { return m_folder.isValid(); }

private:
    QTemporaryDir m_folder;
};
