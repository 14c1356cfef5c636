#pragma once

// Runs a step that nobody waits for ("started"): the task goes on to its end on the event loop,
// and a failure is written to the log instead of being lost with the dropped task.

#include <QCoroTask>
#include <QDebug>
#include <QString>

#include <exception>

template<typename Task> void startAndLogFailure(Task task, QString what)
{
    [](Task running, QString name) -> QCoro::Task<void> {
        try {
            co_await std::move(running);
        } catch (const std::exception& error) {
            qWarning().noquote() << name << "failed:" << QString::fromStdString(error.what());
        }
    }(std::move(task), std::move(what));
}
