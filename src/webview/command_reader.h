#pragma once

// Reads the terminal's commands, one per line, from standard input on a thread of its own, and
// hands each line to the event loop. It ends when the input ends: the terminal closed it or is
// gone. A plain blocking read works on every desktop, where a socket notifier on a pipe does not.

#include <QByteArray>
#include <QObject>

#include <thread>

class CommandReader : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // Waits for the input to end: destroy the reader only after inputEnded().
    ~CommandReader() override;

    void start();

signals:
    void lineRead(const QByteArray& line);
    void inputEnded();

private:
    std::thread m_thread;
};
