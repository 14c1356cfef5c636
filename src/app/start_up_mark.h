#pragma once

// The start-up benchmark's mark (bench/start_up), shared by the terminal and the bench's bare window
// so that both mark the same moment alike: posted at high priority, so that it comes once the paint
// that set it off has reached the window and before any work queued behind that frame; one line on
// standard error; then the process waits for the end of its standard input, which the bench closes
// once it has read the process's memory, and exits.

#include <QCoreApplication>
#include <QEvent>

#include <cstdio>

class StartUpMark : public QObject
{
protected:
    void customEvent(QEvent*) override
    {
        std::fputs("first product card painted\n", stderr);
        std::fflush(stderr);
        while (std::fgetc(stdin) != EOF) { }
        QCoreApplication::exit(0);
    }
};

inline void markFirstPaintForStartUpBench()
{
    // Lives until the process exits.
    static auto* mark = new StartUpMark;
    QCoreApplication::postEvent(mark, new QEvent(QEvent::User), Qt::HighEventPriority);
}
