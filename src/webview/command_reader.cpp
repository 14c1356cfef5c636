#include "webview/command_reader.h"

#include <iostream>
#include <string>

CommandReader::~CommandReader()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CommandReader::start()
{
    m_thread = std::thread([this] {
        // Emitted on this thread, the signals reach their receivers on the main thread queued.
        std::string line;
        while (std::getline(std::cin, line))
            emit lineRead(QByteArray::fromStdString(line));
        emit inputEnded();
    });
}
