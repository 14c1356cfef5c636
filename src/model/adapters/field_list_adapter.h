#pragma once

// The one way every stored record is laid out: a field count, then each field's index and
// its value as a complete box value, all fields always written in index order (a field
// without a value as null). A record's adapter is its table of fields; the field kinds below
// fix what each field writes and which stored values its read accepts.

#include "model/account_records.h"
#include "store/box_adapter.h"
#include "store/box_error.h"
#include "store/box_value.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <algorithm>
#include <bitset>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

template<typename R> class FieldListAdapter;

namespace boxfield {

// A stored value that does not fit its field; the adapter turns it into the BoxError that
// fails the open of the box holding it.
struct Mismatch
{
    QString found; // what the field holds: "null", "a bool", ... or "nothing" when missing
};

QString kindName(const BoxValue& value);

// The stored values a field's read takes, so that a box can check a record's body at open
// without building it. A field without one (Kind::Unchecked) makes every body of its record
// be read at open.
struct Shape
{
    // RecordList: a list whose every element is a record of typeId.
    using Kind = BoxFieldShape::Kind;
    Kind kind = Kind::Unchecked;
    // Null and a missing index are taken (read as absent).
    bool optional = false;
    int typeId = -1; // of the record (lists), for Record and RecordList
};

// The member of a field of the common kinds (a text, or an optional text, integer, double or
// bool), which the adapter writes straight into the frame: most of a record's fields are of
// these, and a value made for each would cost more than the bytes it writes.
template<typename R>
using StraightMember = std::variant<std::monostate, QString R::*, std::optional<QString> R::*,
    std::optional<qint64> R::*, std::optional<double> R::*, std::optional<bool> R::*>;

template<typename R> struct Field
{
    using Record = R;
    const char* name;
    std::function<BoxValue(const R&)> write;
    // value is null when the body has no pair with the field's index.
    std::function<void(R&, const BoxValue* value)> read;
    const char* expected; // the kind it takes, for error texts
    Shape shape;
    // When set, writes the field's complete value straight, as write's value would be written.
    std::function<void(BoxWriter&, const R&)> writeTo;
    // When set, takes the field's complete value straight from the reader into the record when
    // it is of the kind the field keeps (or null for an optional field) and answers true;
    // answers false, having read nothing, for any other value, which then goes through read.
    // It throws Mismatch only once the whole value has been read.
    std::function<bool(BoxReader&, R&)> readFrom {};
    // When set, written straight from the member, as write's value would be written.
    StraightMember<R> straight {};
};

// A straight member's field, its index and complete value, as its field's write value would be
// written.
inline void writeStraight(BoxWriter& writer, quint8 index, const QString& text)
{
    writer.writeTextField(index, text);
}
inline void writeStraight(BoxWriter& writer, quint8 index, qint64 integer)
{
    writer.writeIntegerField(index, integer);
}
inline void writeStraight(BoxWriter& writer, quint8 index, double real)
{
    writer.writeRealField(index, real);
}
inline void writeStraight(BoxWriter& writer, quint8 index, bool b)
{
    writer.writeBoolField(index, b);
}
template<typename T> void writeStraight(BoxWriter& writer, quint8 index, const std::optional<T>& value)
{
    if (value)
        writeStraight(writer, index, *value);
    else
        writer.writeNullField(index);
}

inline bool isAbsent(const BoxValue* value)
{
    return !value || value->isNull();
}

[[noreturn]] inline void mismatch(const BoxValue* value)
{
    throw Mismatch {value ? kindName(*value) : QStringLiteral("nothing")};
}

template<typename T> const T& expect(const BoxValue* value)
{
    if (value) {
        if (const T* p = value->getIf<T>())
            return *p;
    }
    mismatch(value);
}

template<typename E> E expectRecord(const BoxValue* value)
{
    if (value) {
        if (auto record = value->record<E>())
            return *record;
    }
    mismatch(value);
}

template<typename E> BoxValue recordValue(const E& record)
{
    return BoxValue(std::shared_ptr<BoxRecord>(std::make_shared<E>(record)));
}

template<typename E> BoxValue recordListValue(const QList<E>& records)
{
    BoxValue::List list;
    list.reserve(records.size());
    for (const E& record : records)
        list.append(recordValue(record));
    return BoxValue(list);
}

// Every element must be a record of E: a stored list is taken whole or not at all.
template<typename E> QList<E> expectRecordList(const BoxValue* value)
{
    const auto& list = expect<BoxValue::List>(value);
    QList<E> records;
    records.reserve(list.size());
    for (const BoxValue& element : list)
        records.append(expectRecord<E>(&element));
    return records;
}

template<typename E> class RecordReader;

// Straight reads of the common kinds, a text, an integer, a double and a bool: the type byte each is
// stored under, and the rest of such a value.
struct StraightText
{
    static constexpr int typeByte = 4;
    static QString take(BoxReader& reader) { return reader.readTextBody(); }
};
struct StraightInteger
{
    static constexpr int typeByte = 1;
    static qint64 take(BoxReader& reader) { return reader.readIntegerBody(); }
};
struct StraightReal
{
    static constexpr int typeByte = 2;
    static double take(BoxReader& reader) { return reader.readDouble(); }
};
struct StraightBool
{
    static constexpr int typeByte = 3;
    static bool take(BoxReader& reader) { return reader.readByte() != 0; }
};

// Reads the value into member when its type byte is Kind's (or null, for an optional member).
template<typename Kind, typename R, typename T> auto straightReader(T R::*member)
{
    return [member](BoxReader& reader, R& r) {
        const int type = reader.peekByte();
        constexpr bool optional = !std::is_same_v<T, decltype(Kind::take(reader))>;
        if (type != Kind::typeByte && !(optional && type == 0))
            return false;
        const BoxDepthGuard level = reader.valueLevel();
        reader.readByte();
        if constexpr (optional) {
            if (type == 0) {
                r.*member = std::nullopt;
                return true;
            }
        }
        r.*member = Kind::take(reader);
        return true;
    };
}

// Reads a list of E records straight into records, as expectRecordList would take the list that
// readValue decodes: each element a record of E, else a Mismatch naming the first that is not,
// thrown once the whole list has been read. Answers false, having read nothing, for a value
// that is not a list.
template<typename E> bool readRecordListStraight(BoxReader& reader, QList<E>& records)
{
    if (reader.peekByte() != 10)
        return false;
    const BoxDepthGuard level = reader.valueLevel();
    reader.readByte();
    const quint32 count = reader.readListCount();
    const RecordReader<E> elements(reader.adapters());
    QList<E> read;
    // A record takes two bytes at least: a count that the bytes left cannot hold allocates no more.
    read.reserve(std::min(qsizetype(count), reader.remaining() / 2));
    std::optional<QString> found;
    BoxValue other;
    for (quint32 i = 0; i < count; ++i) {
        if (!found && elements.isNext(reader)) {
            elements.read(reader, read.emplace_back());
            continue;
        }
        // Read as readValue reads an element, to fail where it would fail.
        reader.readValueInto(other);
        if (found)
            continue;
        if (const auto record = other.record<E>())
            read.append(*record);
        else
            found = kindName(other);
    }
    if (found)
        throw Mismatch {*found};
    records = std::move(read);
    return true;
}

// Optional kinds: an absent value writes null, and null or a missing index reads as absent.
template<typename R, typename T, typename ToBox, typename FromBox>
Field<R> optionalField(
    const char* name, std::optional<T> R::*member, const char* expected, Shape shape, ToBox toBox, FromBox fromBox)
{
    shape.optional = true;
    return {name, [member, toBox](const R& r) { return (r.*member) ? toBox(*(r.*member)) : BoxValue(); },
        [member, fromBox](R& r, const BoxValue* value) {
            if (isAbsent(value))
                r.*member = std::nullopt;
            else
                r.*member = fromBox(value);
        },
        expected, shape, {}};
}

// Required text: written as it is; null or a missing index fails the read.
template<typename R> Field<R> text(const char* name, QString R::*member)
{
    return {name, [member](const R& r) { return BoxValue(r.*member); },
        [member](R& r, const BoxValue* value) { r.*member = expect<QString>(value); }, "a text", {Shape::Kind::Text},
        {}, straightReader<StraightText>(member), member};
}

// A secret the terminal never keeps: always written as "", read as what is stored.
template<typename R> Field<R> secretText(const char* name, QString R::*member)
{
    return {name, [](const R&) { return BoxValue(QString()); },
        [member](R& r, const BoxValue* value) { r.*member = expect<QString>(value); }, "a text", {Shape::Kind::Text},
        {}, straightReader<StraightText>(member)};
}

template<typename R> Field<R> optionalText(const char* name, std::optional<QString> R::*member)
{
    Field<R> field = optionalField(
        name, member, "a text", {Shape::Kind::Text}, [](const QString& s) { return BoxValue(s); },
        [](const BoxValue* v) { return expect<QString>(v); });
    field.readFrom = straightReader<StraightText>(member);
    field.straight = member;
    return field;
}

template<typename R> Field<R> optionalInteger(const char* name, std::optional<qint64> R::*member)
{
    Field<R> field = optionalField(
        name, member, "an integer", {Shape::Kind::Integer}, [](qint64 i) { return BoxValue(i); },
        [](const BoxValue* v) { return expect<qint64>(v); });
    field.readFrom = straightReader<StraightInteger>(member);
    field.straight = member;
    return field;
}

template<typename R> Field<R> optionalReal(const char* name, std::optional<double> R::*member)
{
    Field<R> field = optionalField(
        name, member, "a double", {Shape::Kind::Real}, [](double d) { return BoxValue(d); },
        [](const BoxValue* v) { return expect<double>(v); });
    field.readFrom = straightReader<StraightReal>(member);
    field.straight = member;
    return field;
}

template<typename R> Field<R> optionalBool(const char* name, std::optional<bool> R::*member)
{
    Field<R> field = optionalField(
        name, member, "a bool", {Shape::Kind::Bool}, [](bool b) { return BoxValue(b); },
        [](const BoxValue* v) { return expect<bool>(v); });
    field.readFrom = straightReader<StraightBool>(member);
    field.straight = member;
    return field;
}

template<typename R> Field<R> optionalMap(const char* name, std::optional<BoxValue::Map> R::*member)
{
    return optionalField(
        name, member, "a map with text keys", {Shape::Kind::TextKeyMap},
        [](const BoxValue::Map& m) { return BoxValue(m); },
        [](const BoxValue* v) {
            const auto& map = expect<BoxValue::Map>(v);
            for (const auto& entry : map) {
                if (!entry.first.holds<QString>())
                    mismatch(v);
            }
            return map;
        });
}

template<typename R> Field<R> optionalList(const char* name, std::optional<BoxValue::List> R::*member)
{
    return optionalField(
        name, member, "a list", {Shape::Kind::List}, [](const BoxValue::List& l) { return BoxValue(l); },
        [](const BoxValue* v) { return expect<BoxValue::List>(v); });
}

template<typename R> Field<R> optionalDateTime(const char* name, std::optional<QDateTime> R::*member)
{
    return optionalField(
        name, member, "a date and time", {Shape::Kind::DateTime},
        [](const QDateTime& dt) {
            return BoxValue(BoxValue::DateTime {dt.toMSecsSinceEpoch(), dt.timeSpec() == Qt::UTC});
        },
        [](const BoxValue* v) {
            if (const auto* local = v->getIf<BoxValue::LocalDateTime>())
                return QDateTime::fromMSecsSinceEpoch(local->msecsSinceEpoch, Qt::LocalTime);
            const auto& dt = expect<BoxValue::DateTime>(v);
            return QDateTime::fromMSecsSinceEpoch(dt.msecsSinceEpoch, dt.isUtc ? Qt::UTC : Qt::LocalTime);
        });
}

template<typename R, typename E> Field<R> optionalRecord(const char* name, std::optional<E> R::*member)
{
    return optionalField(
        name, member, "a record", {Shape::Kind::Record, false, E::TypeId}, [](const E& e) { return recordValue(e); },
        [](const BoxValue* v) { return expectRecord<E>(v); });
}

template<typename R, typename E> Field<R> optionalRecordList(const char* name, std::optional<QList<E>> R::*member)
{
    Field<R> field = optionalField(
        name, member, "a list of records", {Shape::Kind::RecordList, false, E::TypeId},
        [](const QList<E>& l) { return recordListValue(l); }, [](const BoxValue* v) { return expectRecordList<E>(v); });
    field.writeTo = [member](BoxWriter& writer, const R& r) {
        if (r.*member)
            writer.writeRecordList(*(r.*member));
        else
            writer.writeValue(BoxValue());
    };
    field.readFrom = [member](BoxReader& reader, R& r) {
        if (reader.peekByte() == 0) {
            const BoxDepthGuard level = reader.valueLevel();
            reader.readByte();
            r.*member = std::nullopt;
            return true;
        }
        QList<E> records;
        if (!readRecordListStraight(reader, records))
            return false;
        r.*member = std::move(records);
        return true;
    };
    return field;
}

// Required list of records: null or a missing index fails the read.
template<typename R, typename E> Field<R> recordList(const char* name, QList<E> R::*member)
{
    return {name, [member](const R& r) { return recordListValue(r.*member); },
        [member](R& r, const BoxValue* value) { r.*member = expectRecordList<E>(value); }, "a list of records",
        {Shape::Kind::RecordList, false, E::TypeId},
        [member](BoxWriter& writer, const R& r) { writer.writeRecordList(r.*member); },
        [member](BoxReader& reader, R& r) { return readRecordListStraight(reader, r.*member); }};
}

// Required: the printer type's own one-byte record.
template<typename R> Field<R> printerType(const char* name, MyPrinterType R::*member)
{
    return {name,
        [member](const R& r) {
            MyPrinterTypeRecord type;
            type.value = r.*member;
            return recordValue(type);
        },
        [member](R& r, const BoxValue* value) { r.*member = expectRecord<MyPrinterTypeRecord>(value).value; },
        "a printer type", {Shape::Kind::Record, false, MyPrinterTypeRecord::TypeId}, {}};
}

// A field of the common kinds whose member is known where its adapter is compiled: the adapter's
// write then takes it with code of its own, where a field known only at run time costs a look-up
// and a dispatch in every record.
template<typename> struct MemberPointer;
template<typename R, typename T> struct MemberPointer<T R::*>
{
    using Record = R;
};

template<auto Member> struct StraightField
{
    Field<typename MemberPointer<decltype(Member)>::Record> field;
};

template<auto Member> StraightField<Member> text(const char* name)
{
    return {text(name, Member)};
}
template<auto Member> StraightField<Member> optionalText(const char* name)
{
    return {optionalText(name, Member)};
}
template<auto Member> StraightField<Member> optionalInteger(const char* name)
{
    return {optionalInteger(name, Member)};
}
template<auto Member> StraightField<Member> optionalReal(const char* name)
{
    return {optionalReal(name, Member)};
}
template<auto Member> StraightField<Member> optionalBool(const char* name)
{
    return {optionalBool(name, Member)};
}
template<auto Member> StraightField<Member> optionalRecordList(const char* name)
{
    return {optionalRecordList(name, Member)};
}
template<auto Member> StraightField<Member> recordList(const char* name)
{
    return {recordList(name, Member)};
}

// The records' type of a member that is a list of records, optional or not; void for any other.
template<typename T> struct RecordListOf
{
    using Element = void;
};
template<typename E> struct RecordListOf<QList<E>>
{
    using Element = E;
};
template<typename E> struct RecordListOf<std::optional<QList<E>>>
{
    using Element = E;
};

// A record's fields in index order, and the code that writes that list (fieldList below).
template<typename R> struct FieldTable
{
    std::vector<Field<R>> fields;
    void (*writeBody)(const FieldListAdapter<R>&, BoxWriter&, const R&) = nullptr;
};

} // namespace boxfield

template<typename R> class FieldListAdapter : public BoxAdapter
{
public:
    int typeId() const final { return R::TypeId; }
    const void* family() const final { return &familyTag; }

    // The field list adapter of R registered in adapters, null when another kind is.
    static const FieldListAdapter* registeredIn(const BoxAdapterRegistry& adapters)
    {
        const BoxAdapter* adapter = adapters.adapter(R::TypeId);
        return adapter && adapter->family() == &familyTag ? static_cast<const FieldListAdapter*>(adapter) : nullptr;
    }

    void write(BoxWriter& writer, const BoxRecord& record) const final
    {
        const R& r = static_cast<const R&>(record);
        // Throws for more than 255 fields, so that every index fits its byte.
        writer.writeFieldCount(int(m_fields.size()));
        // Every field's value takes a level: one check for all of them, then the fields go
        // through the code compiled for this record's list, where there is one.
        if (m_writeBody && writer.depth() < maxBoxValueDepth) [[likely]] {
            m_writeBody(*this, writer, r);
            return;
        }
        for (size_t index = 0; index < m_fields.size(); ++index)
            writeField(writer, r, index);
    }

    std::shared_ptr<BoxRecord> read(BoxReader& reader) const final
    {
        auto record = std::make_shared<R>();
        readInto(reader, *record);
        return record;
    }

    // Reads one body into a default record, field by field as the pairs come, without the
    // map readFields builds: the same record and the same errors as taking readFields' map.
    // A later pair of an index replaces an earlier one, so a field's mismatch counts only
    // when no later pair of its index reads; every pair is read before any mismatch throws,
    // and the first field in index order that fails (or is missing and required) names it.
    void readInto(BoxReader& reader, R& record) const
    {
        const int count = reader.readByte();
        std::bitset<256> present;
        std::bitset<256> failed;
        std::vector<std::pair<size_t, QString>> mismatches; // only on the way to an error
        BoxValue value;
        for (int i = 0; i < count; ++i) {
            const auto index = size_t(reader.readByte());
            if (index >= m_fields.size()) {
                reader.readValueInto(value);
                continue;
            }
            const boxfield::Field<R>& field = m_fields[index];
            present.set(index);
            try {
                if (!field.readFrom || !field.readFrom(reader, record)) {
                    reader.readValueInto(value);
                    field.read(record, &value);
                }
                failed.reset(index);
            } catch (const boxfield::Mismatch& m) {
                failed.set(index);
                mismatches.emplace_back(index, m.found);
            }
        }
        for (size_t index = 0; index < m_fields.size(); ++index) {
            if (failed[index]) {
                const auto last = std::find_if(mismatches.rbegin(), mismatches.rend(),
                    [index](const auto& mismatch) { return mismatch.first == index; });
                failField(index, last->second);
            }
            if (!present[index]) {
                try {
                    m_fields[index].read(record, nullptr);
                } catch (const boxfield::Mismatch& m) {
                    failField(index, m.found);
                }
            }
        }
    }

    // The box checks bodies by these at open (BoxReader::checkFields), without a call per field.
    const std::vector<BoxFieldShape>* fieldShapes() const final { return &m_shapes; }

protected:
    explicit FieldListAdapter(std::vector<boxfield::Field<R>> fields)
        : m_fields(std::move(fields))
    {
        for (const boxfield::Field<R>& field : m_fields) {
            const boxfield::Shape& shape = field.shape;
            m_shapes.push_back({shape.kind, shape.optional, static_cast<quint8>(shape.typeId + 32)});
        }
    }
    // Fields listed by boxfield::fieldList, with the code that writes them.
    explicit FieldListAdapter(boxfield::FieldTable<R> table)
        : FieldListAdapter(std::move(table.fields))
    {
        m_writeBody = table.writeBody;
    }

public:
    using BodyWriter = void (*)(const FieldListAdapter&, BoxWriter&, const R&);

    // Writes the fields of the list Fields... (each a Field<R> or a boxfield::StraightField),
    // all of them in one run of code: a straight field's bytes go to the cursor inline, any other
    // field through its own write. Public for fieldList; called once the depth of the record's
    // fields is known to be allowed, which it does not check.
    template<typename... Fields> static void writeBody(const FieldListAdapter& adapter, BoxWriter& writer, const R& r)
    {
        static_assert(sizeof...(Fields) <= 255, "a record's field count is one byte");
        BoxWriter::Cursor out = writer.cursor();
        [&]<size_t... I>(std::index_sequence<I...>) {
            ((out = adapter.writeOne<I>(static_cast<const Fields*>(nullptr), writer, out, r)), ...);
        }(std::index_sequence_for<Fields...> {});
        writer.keep(out);
    }

private:
    // One per record kind: its address is the family's name.
    static constexpr char familyTag = 0;

    template<size_t Index, auto Member>
    Q_ALWAYS_INLINE BoxWriter::Cursor writeOne(
        const boxfield::StraightField<Member>*, BoxWriter& writer, BoxWriter::Cursor out, const R& r) const
    {
        constexpr auto index = static_cast<char>(Index);
        const auto& value = r.*Member;
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, QString>) {
            return writeText(writer, out, index, value);
        } else if constexpr (std::is_same_v<T, QList<typename boxfield::RecordListOf<T>::Element>>) {
            return writeRecordList<Index>(writer, out, r, value);
        } else {
            if (!value)
                return writeNull(writer, out, index);
            if constexpr (!std::is_void_v<typename boxfield::RecordListOf<T>::Element>)
                return writeRecordList<Index>(writer, out, r, *value);
            else if constexpr (std::is_same_v<T, std::optional<QString>>)
                return writeText(writer, out, index, *value);
            else if constexpr (std::is_same_v<T, std::optional<qint64>>)
                return writeNumber(writer, out, index, 1, static_cast<double>(*value));
            else if constexpr (std::is_same_v<T, std::optional<double>>)
                return writeNumber(writer, out, index, 2, *value);
            else if constexpr (std::is_same_v<T, std::optional<bool>>)
                return writeBool(writer, out, index, *value);
            else
                static_assert(std::is_same_v<T, std::optional<bool>>, "no straight write for this kind of member");
        }
    }
    // A list of records as writeRecordList writes it, each record's fields through the code of its
    // own adapter's list. Through the field's own write when the records' adapter has no such code,
    // or when the records would lie too deep, which that write then refuses (an empty list it writes).
    template<size_t Index, typename E>
    BoxWriter::Cursor writeRecordList(
        BoxWriter& writer, BoxWriter::Cursor out, const R& r, const QList<E>& records) const
    {
        const auto* elements = FieldListAdapter<E>::registeredIn(writer.adapters());
        if (!elements || !elements->m_writeBody || writer.depth() + 2 >= maxBoxValueDepth) {
            writer.keep(out);
            writeField(writer, r, Index);
            return writer.cursor();
        }
        out = writer.ensure(out, 6);
        out.at[0] = static_cast<char>(Index);
        out.at[1] = 10;
        qToLittleEndian(static_cast<quint32>(records.size()), out.at + 2);
        out.at += 6;
        const auto fieldCount = static_cast<char>(elements->m_fields.size());
        const BoxDepthGuard list = writer.valueLevel();
        for (const E& record : records) {
            const BoxDepthGuard level = writer.valueLevel();
            out = writer.ensure(out, 2);
            out.at[0] = static_cast<char>(E::TypeId + 32);
            out.at[1] = fieldCount;
            writer.keep({out.at + 2, out.end});
            elements->m_writeBody(*elements, writer, record);
            out = writer.cursor();
        }
        return out;
    }

    template<size_t Index>
    BoxWriter::Cursor writeOne(const boxfield::Field<R>*, BoxWriter& writer, BoxWriter::Cursor out, const R& r) const
    {
        writer.keep(out);
        writeField(writer, r, Index);
        return writer.cursor();
    }

    // The field's index and complete value, through the writer's checked writes.
    void writeField(BoxWriter& writer, const R& r, size_t index) const
    {
        const boxfield::Field<R>& field = m_fields[index];
        if (field.straight.index() != 0) {
            std::visit(
                [&](auto member) {
                    if constexpr (!std::is_same_v<decltype(member), std::monostate>)
                        boxfield::writeStraight(writer, static_cast<quint8>(index), r.*member);
                },
                field.straight);
            return;
        }
        writer.writeFieldIndex(int(index));
        if (field.writeTo)
            field.writeTo(writer, r);
        else
            writer.writeValue(field.write(r));
    }

    Q_ALWAYS_INLINE static BoxWriter::Cursor writeNull(BoxWriter& writer, BoxWriter::Cursor out, char index)
    {
        out = writer.ensure(out, 2);
        out.at[0] = index;
        out.at[1] = 0;
        out.at += 2;
        return out;
    }
    Q_ALWAYS_INLINE static BoxWriter::Cursor writeBool(BoxWriter& writer, BoxWriter::Cursor out, char index, bool b)
    {
        out = writer.ensure(out, 3);
        out.at[0] = index;
        out.at[1] = 3;
        out.at[2] = b ? 1 : 0;
        out.at += 3;
        return out;
    }
    Q_ALWAYS_INLINE static BoxWriter::Cursor writeNumber(
        BoxWriter& writer, BoxWriter::Cursor out, char index, char typeByte, double number)
    {
        out = writer.ensure(out, 10);
        out.at[0] = index;
        out.at[1] = typeByte;
        qToLittleEndian(std::bit_cast<quint64>(number), out.at + 2);
        out.at += 10;
        return out;
    }
    // An ASCII text narrowed at the cursor; any other through the writer, which encodes it as
    // UTF-8 and refuses a lone surrogate.
    Q_ALWAYS_INLINE static BoxWriter::Cursor writeText(
        BoxWriter& writer, BoxWriter::Cursor out, char index, const QString& text)
    {
        const qsizetype size = text.size();
        out = writer.ensure(out, 6 + size);
        out.at[0] = index;
        out.at[1] = 4;
        qToLittleEndian(static_cast<quint32>(size), out.at + 2);
        const auto* units = reinterpret_cast<const char16_t*>(text.constData());
        const bool ascii
            = size <= 16 ? boxNarrowShortAscii(units, size, out.at + 6) : boxNarrowLongAscii(units, size, out.at + 6);
        if (ascii) [[likely]] {
            out.at += 6 + size;
            return out;
        }
        writer.keep(out);
        writer.writeTextField(static_cast<quint8>(index), text);
        return writer.cursor();
    }

    [[noreturn]] void failField(size_t index, const QString& found) const
    {
        throw BoxError(QStringLiteral("Cannot read %1: field %2 (%3) holds %4, not %5.")
                           .arg(QLatin1String(R::TypeName))
                           .arg(index)
                           .arg(QLatin1String(m_fields[index].name), found, QLatin1String(m_fields[index].expected)));
    }

    std::vector<boxfield::Field<R>> m_fields;
    std::vector<BoxFieldShape> m_shapes;
    BodyWriter m_writeBody = nullptr;

    template<typename> friend class FieldListAdapter;
};

namespace boxfield {

template<typename R> Field<R>&& runtimeField(Field<R>&& field)
{
    return std::move(field);
}
template<auto Member> auto&& runtimeField(StraightField<Member>&& straight)
{
    return std::move(straight.field);
}

// The fields of a record, each made by a maker above (the straight kinds with the member as their
// template argument), for a FieldListAdapter's constructor.
template<typename First, typename... Rest> auto fieldList(First first, Rest... rest)
{
    using R = typename std::decay_t<decltype(runtimeField(std::move(first)))>::Record;
    FieldTable<R> table;
    table.fields.reserve(1 + sizeof...(Rest));
    table.fields.push_back(runtimeField(std::move(first)));
    (table.fields.push_back(runtimeField(std::move(rest))), ...);
    table.writeBody = &FieldListAdapter<R>::template writeBody<First, Rest...>;
    return table;
}

// Reads the elements of a list of E records, straight when E's registered adapter is a field
// list (as every record adapter of the terminal is), through readValue otherwise.
template<typename E> class RecordReader
{
public:
    explicit RecordReader(const BoxAdapterRegistry& adapters)
        : m_adapter(FieldListAdapter<E>::registeredIn(adapters))
    {
    }

    // Whether the next value is a record of E that can be read straight.
    bool isNext(const BoxReader& reader) const { return m_adapter && reader.peekByte() == E::TypeId + 32; }
    // Reads that record into record, a default one.
    void read(BoxReader& reader, E& record) const
    {
        const BoxDepthGuard level = reader.valueLevel();
        reader.readByte();
        m_adapter->readInto(reader, record);
    }

private:
    const FieldListAdapter<E>* m_adapter;
};

} // namespace boxfield
