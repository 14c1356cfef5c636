#include "providers/detached_task.h"

#include <exception>

Q_LOGGING_CATEGORY(detachedLog, "quendry.providers")

namespace {

QCoro::Task<void> runLogged(QCoro::Task<void> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        qCDebug(detachedLog).noquote() << what << "failed:" << error.what();
    } catch (...) {
        qCDebug(detachedLog).noquote() << what << "failed";
    }
}

} // namespace

void startDetached(QCoro::Task<void> task, const QString& what)
{
    // A QCoro task that nobody holds runs on to its end and frees itself.
    runLogged(std::move(task), what);
}
