#pragma once

// Literal JSON text written in the order given, so the fake server's replies keep their
// key order and write 2.0 as 2.0 (QJsonDocument sorts keys and would write 2).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstddef>

class JsonWriter
{
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();

    JsonWriter& key(QStringView name);
    JsonWriter& value(QStringView text);
    // A literal u"..." is text, never taken for a bool.
    template<std::size_t N> JsonWriter& value(const char16_t (&text)[N])
    {
        return value(QStringView(text, qsizetype(N - 1)));
    }
    JsonWriter& value(qint64 number);
    JsonWriter& value(int number) { return value(qint64(number)); }
    JsonWriter& value(bool flag);
    JsonWriter& null();
    // A number or any JSON written as it is: "2.0", "1e3", a whole object.
    JsonWriter& raw(const QByteArray& json);

    // key(name).value(x) in one step.
    JsonWriter& member(QStringView name, QStringView text) { return key(name).value(text); }
    template<std::size_t N> JsonWriter& member(QStringView name, const char16_t (&text)[N])
    {
        return key(name).value(text);
    }
    JsonWriter& member(QStringView name, const QString& text) { return key(name).value(QStringView(text)); }
    JsonWriter& member(QStringView name, qint64 number) { return key(name).value(number); }
    JsonWriter& member(QStringView name, int number) { return key(name).value(number); }
    JsonWriter& member(QStringView name, bool flag) { return key(name).value(flag); }

    QByteArray text() const { return m_text; }

    // A JSON string literal with its quotes.
    static QByteArray quoted(QStringView text);

private:
    void beforeValue();

    QByteArray m_text;
    // Per open object or array: whether it holds an element yet.
    QList<bool> m_hasElement;
    bool m_afterKey = false;
};
