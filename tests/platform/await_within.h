#pragma once

// Runs a coroutine to its end on the event loop, under a hard time-out, for tests. An
// exception the coroutine ends with is thrown again to the caller.

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace testing {

struct Done
{
};

template<typename T> struct AwaitState
{
    std::optional<T> result;
    std::exception_ptr error;
    QEventLoop* loop = nullptr;

    bool finished() const { return result || error; }
};

template<typename T> QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<AwaitState<T>> state)
{
    try {
        if constexpr (std::is_same_v<T, Done>) {
            co_await std::move(task);
            state->result.emplace();
        } else {
            state->result.emplace(co_await std::move(task));
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    if (state->loop)
        state->loop->quit();
}

template<typename T, typename R> std::optional<R> run(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    auto state = std::make_shared<AwaitState<R>>();
    if constexpr (std::is_void_v<T>)
        drive<Done>(
            [](QCoro::Task<void> t) -> QCoro::Task<Done> {
                co_await std::move(t);
                co_return Done {};
            }(std::move(task)),
            state);
    else
        drive(std::move(task), state);
    if (!state->finished()) {
        QEventLoop loop;
        state->loop = &loop;
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
        state->loop = nullptr;
    }
    if (state->error)
        std::rethrow_exception(state->error);
    return std::move(state->result);
}

// The task's answer, or nothing when it did not finish within the limit.
template<typename T>
std::optional<T> awaitWithin(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    return run<T, T>(std::move(task), limit);
}

// Whether a task without an answer finished within the limit.
inline bool finishedWithin(QCoro::Task<void> task, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    return run<void, Done>(std::move(task), limit).has_value();
}

} // namespace testing
