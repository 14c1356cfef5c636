#pragma once

// The one error type of the box store. Every failure of the store (a refused open, a
// damaged frame, a failed write, a refused registration) is thrown as a BoxError whose
// message is the store's own text, e.g. "Box has already been closed."; callers catch it
// (or std::runtime_error) and may show or log message() as it is.

#include <QString>

#include <stdexcept>

class BoxError : public std::runtime_error
{
public:
    explicit BoxError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }

    const QString& message() const { return m_message; }

private:
    QString m_message;
};
