#pragma once

// Writing a whole job through a writer that may take fewer bytes than it is offered, as the Windows spooler's
// WritePrinter may. Kept apart from the spooler calls so that it is tested on every platform.

#include <QByteArrayView>

// `write(data, size)` answers how many bytes it took, or a negative number when it failed. Writes until the whole
// job is taken; false when a write fails or takes nothing, so a stuck spooler cannot hold the job in an endless loop.
template<typename Write> bool writeWhole(QByteArrayView job, Write&& write)
{
    qsizetype done = 0;
    while (done < job.size()) {
        const qsizetype taken = write(job.data() + done, job.size() - done);
        if (taken <= 0 || taken > job.size() - done)
            return false;
        done += taken;
    }
    return true;
}
