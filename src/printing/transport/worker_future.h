#pragma once

// Blocking system calls run on a worker thread; the caller's coroutine waits for their result on its own thread.

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

// The future is taken by value, so the coroutine owns it: the arguments of the blocking call are copied into
// QtConcurrent::run, never captured from a coroutine's parameters (GCC 12 may free such captures twice).
template<typename T> QCoro::Task<T> awaitFuture(QFuture<T> future)
{
    co_return co_await future;
}
