#pragma once

// Helpers for the record tests: read a literal JSON text with a record's reader.

#include "model/json.h"
#include "model/json_reader.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The record read from text, or no value when the reader failed; error receives its text.
template<typename R> std::optional<R> readRecord(const QByteArray& text, QString* error = nullptr)
{
    try {
        const boost::json::value value = parseJson(text);
        return R::fromJson(JsonObjectReader::asObject(value, "the test object"));
    } catch (const JsonReadError& e) {
        if (error)
            *error = e.message();
        return std::nullopt;
    }
}
