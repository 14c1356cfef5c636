/*
 * Builds JSON by appending to one byte buffer and works out the commas as it goes. Whatever opens,
 * names or writes a value passes beforeValue first, which decides from two pieces of state: a
 * stack with one flag per open container, and a mark that a key was just written. Calls must nest
 * properly, with one value after each key in an object; the asserts check only part of this.
 */
#include "support/json_writer.h"

JsonWriter& JsonWriter::beginObject()
{
    // Runs before the push, so any comma is decided by the parent's flag and the new object starts
    // with its own.
    beforeValue();
    m_text += '{';
    m_hasElement.append(false);
    return *this;
}

JsonWriter& JsonWriter::endObject()
{
    Q_ASSERT(!m_hasElement.isEmpty() && !m_afterKey);
    m_hasElement.removeLast();
    m_text += '}';
    return *this;
}

JsonWriter& JsonWriter::beginArray()
{
    beforeValue();
    m_text += '[';
    m_hasElement.append(false);
    return *this;
}

JsonWriter& JsonWriter::endArray()
{
    Q_ASSERT(!m_hasElement.isEmpty());
    m_hasElement.removeLast();
    m_text += ']';
    return *this;
}

JsonWriter& JsonWriter::key(QStringView name)
{
    beforeValue();
    m_text += quoted(name);
    m_text += ':';
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::value(QStringView text)
{
    beforeValue();
    m_text += quoted(text);
    return *this;
}

JsonWriter& JsonWriter::value(qint64 number)
{
    beforeValue();
    m_text += QByteArray::number(number);
    return *this;
}

JsonWriter& JsonWriter::value(bool flag)
{
    beforeValue();
    m_text += flag ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null()
{
    beforeValue();
    m_text += "null";
    return *this;
}

JsonWriter& JsonWriter::raw(const QByteArray& json)
{
    beforeValue();
    m_text += json;
    return *this;
}

void JsonWriter::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // In {"a":1,"b":2} the key a finds false and sets it, 1 follows a key and returns above, and b
    // finds true and gets the comma. At the top level the stack is empty, so no comma is written.
    if (!m_hasElement.isEmpty()) {
        if (m_hasElement.last())
            m_text += ',';
        m_hasElement.last() = true;
    }
}

QByteArray JsonWriter::quoted(QStringView text)
{
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                out += "\\u00" + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
            else
                out += c;
        }
    }
    out += '"';
    return out;
}
