#pragma once

// Runs a coroutine to its end inside a test, under a hard time-out: a task that never
// finishes stops the test process rather than hanging it.

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <optional>

template<typename T> T awaitTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    std::optional<T> result;
    QEventLoop loop;
    auto runner = [&]() -> QCoro::Task<void> {
        result.emplace(co_await std::move(task));
        loop.quit();
    };
    QCoro::Task<void> running = runner();
    if (!result) {
        QTimer::singleShot(limit, &loop, [] { qFatal("a task under test did not finish in time"); });
        loop.exec();
    }
    return std::move(*result);
}

// The same for a task without a result.
inline void awaitTask(QCoro::Task<void> task, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    bool done = false;
    QEventLoop loop;
    auto runner = [&]() -> QCoro::Task<void> {
        co_await std::move(task);
        done = true;
        loop.quit();
    };
    QCoro::Task<void> running = runner();
    if (!done) {
        QTimer::singleShot(limit, &loop, [] { qFatal("a task under test did not finish in time"); });
        loop.exec();
    }
}
