#pragma once

// What composing a print job gives: its bytes, nothing at all (there was nothing to print), or why it failed.

#include <QByteArray>
#include <QString>

struct ComposedJob
{
    enum class Outcome { Composed, NothingToPrint, Failed };

    Outcome outcome = Outcome::NothingToPrint;
    QByteArray bytes;
    QString error;

    static ComposedJob composed(QByteArray bytes) { return {Outcome::Composed, std::move(bytes), {}}; }
    static ComposedJob nothing() { return {}; }
    static ComposedJob failed(QString error) { return {Outcome::Failed, {}, std::move(error)}; }
};
