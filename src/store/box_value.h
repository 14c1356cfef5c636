#pragma once

// The values a box holds: every kind the box file format can carry, plus records
// written by registered adapters. Values are cheap to copy; a record is shared, so a
// value read from a box refers to the very record object held in the box's memory.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <bit>
#include <compare>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

// A box key: an unsigned 32-bit integer or a string of at most 255 bytes of UTF-8.
// Integer keys order before string keys; strings order by their UTF-16 code units.
// A key may be built from any integer; one outside 0..4294967295, or a string longer than
// 255 bytes of UTF-8, cannot be stored: Box::put refuses it (see formatError()).
class BoxKey
{
public:
    BoxKey(quint32 integer) : m_key(qint64 {integer}) {}
    BoxKey(int integer) : m_key(qint64 {integer}) {}
    BoxKey(qint64 integer) : m_key(integer) {}
    BoxKey(const QString& text) : m_key(text) {}
    BoxKey(QString&& text) : m_key(std::move(text)) {}
    BoxKey(const char* text) : m_key(QString::fromUtf8(text)) {}

    bool isInteger() const { return std::holds_alternative<qint64>(m_key); }
    qint64 integer() const { return std::get<qint64>(m_key); }
    const QString& text() const { return std::get<QString>(m_key); }

    // Empty when the box format can hold the key, else why it cannot.
    QString formatError() const;

    friend bool operator==(const BoxKey& a, const BoxKey& b) { return a.m_key == b.m_key; }
    friend std::strong_ordering operator<=>(const BoxKey& a, const BoxKey& b)
    {
        if (a.isInteger() != b.isInteger())
            return a.isInteger() ? std::strong_ordering::less : std::strong_ordering::greater;
        if (a.isInteger())
            return a.integer() <=> b.integer();
        return compareTexts(a.text(), b.text());
    }

private:
    // By UTF-16 code units, four at a time: a box's entries are kept in a map of keys, which
    // compares them all the time.
    static std::strong_ordering compareTexts(const QString& a, const QString& b)
    {
        const QChar* x = a.constData();
        const QChar* y = b.constData();
        const qsizetype n = std::min(a.size(), b.size());
        qsizetype i = 0;
        for (; i + 4 <= n; i += 4) {
            quint64 u = 0;
            quint64 v = 0;
            std::memcpy(&u, x + i, sizeof u);
            std::memcpy(&v, y + i, sizeof v);
            if (u != v)
                return inUnitOrder(u) <=> inUnitOrder(v);
        }
        for (; i < n; ++i) {
            if (x[i] != y[i])
                return x[i].unicode() <=> y[i].unicode();
        }
        return a.size() <=> b.size();
    }

    // Four code units as loaded from memory, rearranged so that the first one is the most
    // significant: the numbers then compare as the units do.
    static quint64 inUnitOrder(quint64 units)
    {
        if constexpr (std::endian::native == std::endian::little) {
            units = units << 32 | units >> 32;
            units = (units & 0x0000FFFF0000FFFFull) << 16 | (units >> 16 & 0x0000FFFF0000FFFFull);
        }
        return units;
    }

    // Any integer, so that a negative or too large one is refused rather than wrapped.
    std::variant<qint64, QString> m_key;
};

// Base of every record type that has a box adapter. The adapter registered under
// typeId() writes and reads it.
class BoxRecord
{
public:
    virtual ~BoxRecord() = default;
    virtual int typeId() const = 0;
    // Names the record's kind in error texts ("Cannot write, unknown type: ...").
    virtual QString typeName() const = 0;
};

class BoxValue
{
public:
    enum class Kind {
        Null,          // 0
        Integer,       // 1
        Double,        // 2
        Bool,          // 3
        String,        // 4
        Bytes,         // 5
        IntegerList,   // 6
        DoubleList,    // 7
        BoolList,      // 8
        StringList,    // 9
        List,          // 10
        Map,           // 11
        ReferenceList, // 12
        LocalDateTime, // 16: milliseconds since the epoch, read as local time
        BigInteger,    // 17: decimal text
        DateTime,      // 18: milliseconds since the epoch and a UTC flag
        Record,        // 32 + type id
    };

    using List = QList<BoxValue>;
    // Entries in the order they were written or decoded; keys may be of any kind.
    using Map = QList<std::pair<BoxValue, BoxValue>>;
    struct ReferenceList
    {
        QString boxName;
        QList<BoxKey> keys;
        friend bool operator==(const ReferenceList&, const ReferenceList&) = default;
    };
    struct LocalDateTime
    {
        qint64 msecsSinceEpoch = 0;
        friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
    };
    struct BigInteger
    {
        QString digits;
        friend bool operator==(const BigInteger&, const BigInteger&) = default;
    };
    struct DateTime
    {
        qint64 msecsSinceEpoch = 0;
        bool isUtc = false;
        friend bool operator==(const DateTime&, const DateTime&) = default;
    };

    BoxValue() = default;
    BoxValue(std::nullptr_t) {}
    BoxValue(bool b) : m_value(b) {}
    BoxValue(int i) : m_value(qint64 {i}) {}
    BoxValue(qint64 i) : m_value(i) {}
    BoxValue(double d) : m_value(d) {}
    BoxValue(const QString& s) : m_value(s) {}
    BoxValue(QString&& s) : m_value(std::move(s)) {}
    BoxValue(const char* s) : m_value(QString::fromUtf8(s)) {}
    BoxValue(const QByteArray& bytes) : m_value(bytes) {}
    BoxValue(QByteArray&& bytes) : m_value(std::move(bytes)) {}
    BoxValue(const QList<qint64>& integers) : m_value(integers) {}
    BoxValue(QList<qint64>&& integers) : m_value(std::move(integers)) {}
    BoxValue(const QList<double>& doubles) : m_value(doubles) {}
    BoxValue(QList<double>&& doubles) : m_value(std::move(doubles)) {}
    BoxValue(const QList<bool>& bools) : m_value(bools) {}
    BoxValue(QList<bool>&& bools) : m_value(std::move(bools)) {}
    BoxValue(const QStringList& strings) : m_value(strings) {}
    BoxValue(QStringList&& strings) : m_value(std::move(strings)) {}
    BoxValue(const List& list) : m_value(list) {}
    BoxValue(List&& list) : m_value(std::move(list)) {}
    BoxValue(const Map& map) : m_value(map) {}
    BoxValue(Map&& map) : m_value(std::move(map)) {}
    BoxValue(const ReferenceList& refs) : m_value(std::make_shared<const ReferenceList>(refs)) {}
    BoxValue(const LocalDateTime& dt) : m_value(dt) {}
    BoxValue(const BigInteger& big) : m_value(big) {}
    BoxValue(const DateTime& dt) : m_value(dt) {}
    // A null record pointer is no value at all, so it stores as null.
    BoxValue(std::shared_ptr<BoxRecord> record)
    {
        if (record)
            m_value = std::move(record);
    }

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    bool isNull() const { return kind() == Kind::Null; }

    template<typename T> bool holds() const { return std::holds_alternative<Stored<T>>(m_value); }
    template<typename T> const T& get() const
    {
        if constexpr (std::is_same_v<T, ReferenceList>)
            return *std::get<Stored<T>>(m_value);
        else
            return std::get<T>(m_value);
    }
    template<typename T> const T* getIf() const
    {
        if constexpr (std::is_same_v<T, ReferenceList>) {
            const auto* p = std::get_if<Stored<T>>(&m_value);
            return p ? p->get() : nullptr;
        } else {
            return std::get_if<T>(&m_value);
        }
    }

    // The record held, cast to its type; null when the value is not a record of that type.
    template<typename R> std::shared_ptr<R> record() const
    {
        if (auto p = std::get_if<std::shared_ptr<BoxRecord>>(&m_value))
            return std::dynamic_pointer_cast<R>(*p);
        return nullptr;
    }

    // Structural equality; records compare by identity.
    friend bool operator==(const BoxValue& a, const BoxValue& b)
    {
        if (a.kind() == Kind::ReferenceList && b.kind() == Kind::ReferenceList)
            return a.get<ReferenceList>() == b.get<ReferenceList>();
        return a.m_value == b.m_value;
    }

private:
    // The rare reference list is held by pointer so that every value stays small (32 bytes).
    template<typename T>
    using Stored = std::conditional_t<std::is_same_v<T, ReferenceList>, std::shared_ptr<const ReferenceList>, T>;

    using Storage = std::variant<std::monostate, qint64, double, bool, QString, QByteArray, QList<qint64>,
        QList<double>, QList<bool>, QStringList, List, Map, std::shared_ptr<const ReferenceList>, LocalDateTime,
        BigInteger, DateTime, std::shared_ptr<BoxRecord>>;
    // The decoder builds values in place.
    friend class BoxReader;

    Storage m_value;
};
