/*
 * Takes over Qt's message output for the life of one object and hands each message on to the
 * handler that was there before. Qt's handler is a plain function without user data, so it finds
 * the object through activeCapture, which is why only one capture may live at a time. A mutex
 * guards the collected lines, since messages can come from several threads.
 */
#include "support/log_capture.h"

#include <QMutexLocker>

namespace {

LogCapture* activeCapture = nullptr;

} // namespace

LogCapture::LogCapture()
{
    Q_ASSERT(!activeCapture);
    activeCapture = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    activeCapture = nullptr;
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

QStringList LogCapture::linesContaining(const QString& text) const
{
    QStringList matching;
    // lines() returns a copy made under the lock, so messages logged during the search do not
    // disturb the loop.
    for (const QString& line : lines()) {
        if (line.contains(text))
            matching.append(line);
    }
    return matching;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LogCapture* capture = activeCapture;
    if (!capture)
        return;
    {
        // Held only for the append: the previous handler runs after this block and can call
        // lines() without a deadlock.
        QMutexLocker lock(&capture->m_mutex);
        capture->m_lines.append(message);
    }
    // The lines still reach the test's output.
    if (capture->m_previous)
        capture->m_previous(type, context, message);
}
