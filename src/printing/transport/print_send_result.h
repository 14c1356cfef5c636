#pragma once

#include <QString>

// The outcome of sending one job to a printer: sent (the whole job was handed over and the connection closed
// cleanly), or why not, in words fit for a log line.
struct PrintSendResult
{
    bool sent = false;
    QString error;

    static PrintSendResult success() { return {true, {}}; }
    static PrintSendResult failure(QString reason) { return {false, std::move(reason)}; }
};
