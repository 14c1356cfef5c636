#pragma once

// Helpers for the record reader tables: a row names a literal JSON fixture, a literal
// JSON overlay of keys to replace or add, the keys to take out, and what one field
// should read as (a literal JSON value), or `Fails` when the whole read must fail.

#include "model/json.h"

#include <boost/json.hpp>

#include <QByteArray>
#include <QStringList>
#include <QTest>

#include <optional>

inline const QByteArray Fails = QByteArrayLiteral("fails");

inline boost::json::value parsedJson(const QByteArray& text)
{
    return parseJson(text);
}

// The fixture with the overlay's keys put in place (a key already there keeps its
// position, as the server would have sent it) and the removed keys taken out.
inline boost::json::object patched(
    const QByteArray& fixture, const QByteArray& overlay, const QStringList& removed = {})
{
    boost::json::object object = parsedJson(fixture).as_object();
    if (!overlay.isEmpty()) {
        const boost::json::value changes = parsedJson(overlay);
        for (const auto& entry : changes.as_object())
            object.insert_or_assign(entry.key(), entry.value());
    }
    for (const QString& key : removed)
        object.erase(key.toStdString());
    return object;
}

// The record read from the object, or nothing when the read fails. Only a read error
// counts as a failure; anything else thrown escapes and fails the test.
template<typename R> std::optional<R> tryRead(const boost::json::object& object)
{
    try {
        return R::fromJson(object);
    } catch (const JsonReadError&) {
        return std::nullopt;
    }
}

// Fields as JSON values, to compare with the rows' literal values.
inline boost::json::value jsonOf(const QString& text)
{
    return toJsonValue(text);
}
inline boost::json::value jsonOf(qint64 number)
{
    return boost::json::value(std::int64_t {number});
}
inline boost::json::value jsonOf(double number)
{
    return boost::json::value(number);
}
template<typename T> boost::json::value jsonOf(const std::optional<T>& value)
{
    return toJsonValue(value);
}

// Compares what a field read as with the row's literal JSON value.
#define COMPARE_FIELD(actual, expectedText)                                                                            \
    do {                                                                                                               \
        const boost::json::value expectedValue_ = parsedJson(expectedText);                                            \
        const boost::json::value actualValue_ = (actual);                                                              \
        if (actualValue_ != expectedValue_)                                                                            \
            QFAIL(qPrintable(                                                                                          \
                QStringLiteral("read %1, expected %2").arg(jsonText(actualValue_), jsonText(expectedValue_))));        \
    } while (false)

// A field as the record's log writer renders it.
template<typename R> boost::json::value writtenField(const R& record, const QString& key)
{
    return record.toJson().at(key.toStdString());
}

// Runs one row of a table with the columns overlay, removed, field and expected: reads the
// patched fixture as R and compares the field that fieldOf(record, name) gives.
template<typename R, typename FieldOf> void checkFieldRow(const QByteArray& fixture, FieldOf fieldOf)
{
    QFETCH(QByteArray, overlay);
    QFETCH(QStringList, removed);
    QFETCH(QString, field);
    QFETCH(QByteArray, expected);

    const auto record = tryRead<R>(patched(fixture, overlay, removed));
    if (expected == Fails) {
        QVERIFY(!record);
        return;
    }
    QVERIFY(record);
    COMPARE_FIELD(fieldOf(*record, field), expected);
}
