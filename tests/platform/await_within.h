#pragma once

// Runs a coroutine to its end on the event loop, under a hard time-out, for tests.

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

namespace testing {

template<typename T> struct AwaitState
{
    std::optional<T> result;
    QEventLoop* loop = nullptr;
};

template<typename T> QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<AwaitState<T>> state)
{
    state->result.emplace(co_await std::move(task));
    if (state->loop)
        state->loop->quit();
}

// The task's answer, or nothing when it did not finish within the limit.
template<typename T>
std::optional<T> awaitWithin(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    auto state = std::make_shared<AwaitState<T>>();
    drive(std::move(task), state);
    if (!state->result) {
        QEventLoop loop;
        state->loop = &loop;
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
        state->loop = nullptr;
    }
    return std::move(state->result);
}

} // namespace testing
