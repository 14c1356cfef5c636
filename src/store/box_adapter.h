#pragma once

// Record adapters and the encoder and decoder they work through. A record value is stored
// as the type byte (type id + 32) and a body that the record's adapter writes. Most bodies
// are a field count and (index, complete value) pairs, which writeFieldCount/writeField and
// readFields give; an adapter may also write and read single bytes (an enumeration's body).
//
// Both sides throw BoxError: the writer when a value has no encoding ("Cannot write, unknown
// type: ..."), the reader when the bytes cannot be decoded. An adapter rejecting a body
// throws BoxError with its own text; the box being opened then fails to open.

#include "store/box_error.h"
#include "store/box_value.h"

#include <QByteArray>
#include <QMap>
#include <QtEndian>

#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

class BoxWriter;
class BoxReader;

// What one field of a record body takes, for bodies laid out as a field count and (index,
// complete value) pairs: a box checks such a body at open in one pass of its own, with no
// call into the adapter per field or per record.
struct BoxFieldShape
{
    enum class Kind : quint8 {
        Unchecked, // a body holding this field is decoded at open
        Text,
        Integer,
        Real,
        Bool,
        TextKeyMap,
        List,
        DateTime, // with or without a zone
        Record,
        RecordList, // a list whose every element is a record of recordTypeByte
    };
    Kind kind = Kind::Unchecked;
    // Null and a missing index are taken (read as absent).
    bool optional = false;
    quint8 recordTypeByte = 0; // type id + 32 of the record (of every element, for a list)
};

class BoxAdapter
{
public:
    virtual ~BoxAdapter() = default;
    // 0 to 223; values are stored under type byte typeId() + 32.
    virtual int typeId() const = 0;
    // Appends the record's body; record is always of this adapter's type.
    virtual void write(BoxWriter& writer, const BoxRecord& record) const = 0;
    // Takes one body and returns the record; throws BoxError when the body does not fit.
    virtual std::shared_ptr<BoxRecord> read(BoxReader& reader) const = 0;
    // Walks one body without building the record and answers true only when read is sure
    // to take it; false (or a BoxError) when it cannot tell, so that the record is read at
    // once. A box holds a value whose record bodies all check as undecoded until it is
    // first asked for. The reader is left anywhere on false.
    virtual bool check(BoxReader&) const { return false; }
    // For a body of a field count and (index, complete value) pairs whose read takes exactly
    // what these shapes describe (one per index; an index beyond them takes any value, a
    // later pair of an index replaces an earlier one): the box then checks bodies by these
    // instead of calling check. Null when the body is laid out otherwise.
    virtual const std::vector<BoxFieldShape>* fieldShapes() const { return nullptr; }
    // What a family of adapters names itself by, so that its own code can tell its members
    // from others without a dynamic_cast, which a list of records would pay per list.
    virtual const void* family() const { return nullptr; }
};

// Adapters by type id. Owned by BoxStore; writers and readers look records up in it.
class BoxAdapterRegistry
{
public:
    static constexpr int maxTypeId = 223;

    // Throws "TypeId N not allowed." or "There is already a TypeAdapter for typeId N.".
    void registerAdapter(std::shared_ptr<const BoxAdapter> adapter);
    const BoxAdapter* adapter(int typeId) const
    {
        return typeId >= 0 && typeId <= maxTypeId ? m_adapters[static_cast<size_t>(typeId)].get() : nullptr;
    }
    // The adapter's fieldShapes(), taken once at registration.
    struct FieldList
    {
        std::vector<BoxFieldShape> shapes;
        // Bit i set: field i is not optional (for the first 64 fields; the rest are looked up).
        quint64 required = 0;
    };
    const FieldList* fieldList(int typeId) const
    {
        if (typeId < 0 || typeId > maxTypeId)
            return nullptr;
        const auto& list = m_fieldLists[static_cast<size_t>(typeId)];
        return list ? &*list : nullptr;
    }

private:
    std::array<std::shared_ptr<const BoxAdapter>, maxTypeId + 1> m_adapters;
    std::array<std::optional<FieldList>, maxTypeId + 1> m_fieldLists;
};

// Values nested deeper than this (lists, maps and records inside each other) are refused
// by the writer and the reader alike, so whatever is written can be read back.
inline constexpr int maxBoxValueDepth = 64;

// Whether the bytes are all ASCII. Always inlined: the checks at open call it for every text,
// and a call would cost as much as the check.
Q_ALWAYS_INLINE bool boxIsAscii(const char* data, qsizetype size)
{
    // A word at a time, the last one overlapping the one before: texts are most of a box's
    // bytes, and most of them are short.
    constexpr quint64 highBits = 0x8080808080808080ull;
    if (size >= 8) {
        quint64 high = 0;
        quint64 word = 0;
        for (qsizetype i = 0; i + 8 <= size; i += 8) {
            std::memcpy(&word, data + i, 8);
            high |= word;
        }
        std::memcpy(&word, data + size - 8, 8);
        return ((high | word) & highBits) == 0;
    }
    if (size >= 4) {
        quint32 first = 0;
        quint32 last = 0;
        std::memcpy(&first, data, 4);
        std::memcpy(&last, data + size - 4, 4);
        return ((first | last) & 0x80808080u) == 0;
    }
    unsigned char high = 0;
    for (qsizetype i = 0; i < size; ++i)
        high |= static_cast<unsigned char>(data[i]);
    return (high & 0x80) == 0;
}

// Narrows size UTF-16 units into size bytes at out a unit at a time, answering whether every unit
// was ASCII (the bytes are of no use otherwise): the narrowings below, where SSE2 is not at hand
// or for what is left of a short text.
Q_ALWAYS_INLINE bool boxNarrowAsciiUnits(const char16_t* units, qsizetype size, char* out)
{
    char16_t high = 0;
    for (qsizetype i = 0; i < size; ++i) {
        high |= units[i];
        out[i] = static_cast<char>(units[i]);
    }
    return high < 0x80;
}

// Narrows a text of at most 16 UTF-16 units into size bytes at out, answering whether every unit
// was ASCII (the bytes are of no use otherwise). Always inlined, for the short texts that most of
// a record's fields are: eight units at a time, the last eight (or, from four to seven units,
// the first and last four) overlapping those before rather than taking the rest one by one.
Q_ALWAYS_INLINE bool boxNarrowShortAscii(const char16_t* units, qsizetype size, char* out)
{
#ifdef __SSE2__
    const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    if (size >= 8) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + size - 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(first, first));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + size - 8), _mm_packus_epi16(last, last));
        const __m128i high = _mm_and_si128(_mm_or_si128(first, last), nonAscii);
        return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF;
    }
    if (size >= 4) {
        const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(units));
        const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(units + size - 4));
        const auto firstBytes = static_cast<quint32>(_mm_cvtsi128_si32(_mm_packus_epi16(first, first)));
        const auto lastBytes = static_cast<quint32>(_mm_cvtsi128_si32(_mm_packus_epi16(last, last)));
        std::memcpy(out, &firstBytes, 4);
        std::memcpy(out + size - 4, &lastBytes, 4);
        const __m128i high = _mm_and_si128(_mm_or_si128(first, last), nonAscii);
        return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF;
    }
#endif
    return boxNarrowAsciiUnits(units, size, out);
}

// Narrows a text of more than 16 UTF-16 units into size bytes at out, as boxNarrowShortAscii does
// the shorter ones.
bool boxNarrowLongAscii(const char16_t* units, qsizetype size, char* out);

// Throws "Value nested too deeply.".
[[noreturn]] void boxFailNestedTooDeeply();

// One level of nesting for as long as it lives; throws past maxBoxValueDepth.
class BoxDepthGuard
{
public:
    explicit BoxDepthGuard(int& depth)
        : m_depth(depth)
    {
        if (++m_depth > maxBoxValueDepth) {
            --m_depth;
            boxFailNestedTooDeeply();
        }
    }
    ~BoxDepthGuard() { --m_depth; }
    BoxDepthGuard(const BoxDepthGuard&) = delete;
    BoxDepthGuard& operator=(const BoxDepthGuard&) = delete;

private:
    int& m_depth;
};

// Encodes values, keys and frames into a byte buffer, little-endian throughout.
class BoxWriter
{
public:
    explicit BoxWriter(const BoxAdapterRegistry& adapters)
        : m_adapters(adapters)
    {
    }

    // For adapters.
    void writeByte(quint8 byte) { *extend(1) = static_cast<char>(byte); }
    void writeFieldCount(int count);
    // The index byte, then the value as a complete value (its own type byte and body).
    void writeField(int index, const BoxValue& value);
    // A complete value: type byte and body.
    void writeValue(const BoxValue& value);
    // Complete values of the common kinds, as writeValue writes a value holding one (a level
    // of nesting included), without a value made for them.
    void writeNull()
    {
        checkValueLevel();
        writeByte(0);
    }
    void writeText(const QString& text)
    {
        checkValueLevel();
        appendText(text);
    }
    void writeInteger(qint64 integer)
    {
        checkValueLevel();
        appendNumber(1, static_cast<double>(integer));
    }
    void writeReal(double real)
    {
        checkValueLevel();
        appendNumber(2, real);
    }
    void writeBool(bool b)
    {
        checkValueLevel();
        appendBool(b);
    }
    // The index byte of a field whose complete value follows.
    void writeFieldIndex(int index);
    // A field's index byte and its complete value of a common kind in one step, as
    // writeFieldIndex and then writeNull, writeText, writeInteger, writeReal or writeBool would
    // write them: a record is mostly such fields, and the steps one by one cost more than the
    // bytes they write.
    void writeNullField(quint8 index)
    {
        checkValueLevel();
        char* at = extend(2);
        at[0] = static_cast<char>(index);
        at[1] = 0;
    }
    void writeTextField(quint8 index, const QString& text)
    {
        checkValueLevel();
        // A short ASCII text, as most of a record's are, narrowed here: a call and the set-up of
        // the narrowing of any length would cost more than its few units.
        const qsizetype size = text.size();
        if (size <= shortTextSize) {
            char* at = extend(6 + size);
            at[0] = static_cast<char>(index);
            at[1] = 4;
            qToLittleEndian(static_cast<quint32>(size), at + 2);
            if (boxNarrowShortAscii(reinterpret_cast<const char16_t*>(text.constData()), size, at + 6)) [[likely]]
                return;
            m_size -= 6 + size;
        }
        writeLongTextField(index, text);
    }
    void writeIntegerField(quint8 index, qint64 integer)
    {
        checkValueLevel();
        appendNumberField(index, 1, static_cast<double>(integer));
    }
    void writeRealField(quint8 index, double real)
    {
        checkValueLevel();
        appendNumberField(index, 2, real);
    }
    void writeBoolField(quint8 index, bool b)
    {
        checkValueLevel();
        char* at = extend(3);
        at[0] = static_cast<char>(index);
        at[1] = 3;
        at[2] = b ? 1 : 0;
    }
    // A complete record value, as writeValue writes one holding the record...
    void writeRecord(const BoxRecord& record);
    // ...and a list of records as writeValue writes a list of such values, without a value
    // made for each.
    template<typename Records> void writeRecordList(const Records& records)
    {
        const BoxDepthGuard list(m_depth);
        writeByte(10);
        writeUInt32(static_cast<quint32>(records.size()));
        for (const auto& record : records)
            writeRecord(record);
    }

    // For adapters that write runs of small fields: where the next bytes go and where the room
    // for them ends. Held in a local between the calls, the end stays in a register, as the
    // writer's own size cannot: every byte stored through a char pointer might change it.
    // ensure() makes room for n bytes at the cursor (the buffer may move), keep() takes the
    // bytes up to it as written; any other write in between needs keep() first and a new cursor after.
    struct Cursor
    {
        char* at;
        char* end;
    };
    Cursor cursor() const { return {m_data + m_size, m_data + m_room}; }
    Cursor ensure(Cursor cursor, qsizetype n)
    {
        if (n > cursor.end - cursor.at) [[unlikely]]
            return grow(cursor, n);
        return cursor;
    }
    void keep(Cursor cursor)
    {
        Q_ASSERT(cursor.at >= m_data && cursor.at <= m_data + m_room);
        m_size = cursor.at - m_data;
    }
    // How deep the value being written is nested, for an adapter that checks it once for all of
    // a record's fields rather than field by field; and one level more for as long as the guard
    // lives, refused past the limit as every other level is.
    int depth() const { return m_depth; }
    BoxDepthGuard valueLevel() { return BoxDepthGuard(m_depth); }
    const BoxAdapterRegistry& adapters() const { return m_adapters; }

    // For the store.
    void writeUInt32(quint32 value);
    void writeDouble(double value);
    void writeKey(const BoxKey& key);
    // A whole frame: length, key, value (none for a deletion) and CRC.
    void writeFrame(const BoxKey& key, const BoxValue* value);

    const QByteArray& bytes() const
    {
        m_bytes.resize(m_size);
        // The caller may keep a copy that shares the bytes: the next write detaches first.
        m_room = 0;
        return m_bytes;
    }
    void clear() { m_size = 0; }
    // The bytes written so far, valid until the next write: no array is handed out for them.
    const char* data() const { return m_data; }
    qsizetype size() const { return m_size; }

private:
    // n more bytes at the end, to be written through the pointer: QByteArray's own appends
    // cost several times more than the bytes they append.
    char* extend(qsizetype n)
    {
        if (n > m_room - m_size) [[unlikely]]
            makeRoom(n);
        char* at = m_data + m_size;
        m_size += n;
        return at;
    }
    void makeRoom(qsizetype n);
    Cursor grow(Cursor cursor, qsizetype n);
    // A value of no nesting of its own takes one level: refused where writeValue's would be.
    void checkValueLevel() const
    {
        if (m_depth >= maxBoxValueDepth) [[unlikely]]
            boxFailNestedTooDeeply();
    }
    // The complete values, once their level is taken.
    void appendText(const QString& text);
    void appendNumber(quint8 typeByte, double number)
    {
        char* at = extend(9);
        at[0] = static_cast<char>(typeByte);
        qToLittleEndian(std::bit_cast<quint64>(number), at + 1);
    }
    // Texts up to this many units are narrowed by boxNarrowShortAscii, inline in writeTextField.
    static constexpr qsizetype shortTextSize = 16;
    void writeLongTextField(quint8 index, const QString& text);
    void appendNumberField(quint8 index, quint8 typeByte, double number)
    {
        char* at = extend(10);
        at[0] = static_cast<char>(index);
        at[1] = static_cast<char>(typeByte);
        qToLittleEndian(std::bit_cast<quint64>(number), at + 2);
    }
    void appendBool(bool b)
    {
        char* at = extend(2);
        at[0] = 3;
        at[1] = b ? 1 : 0;
    }
    void writeUtf8(const QString& text);
    // Appends the text's bytes after `before` bytes at out (written by the caller) when the
    // text is all ASCII; appends nothing and answers false if not.
    bool appendIfAscii(const QString& text, qsizetype before, char** out);
    void writeRecordBody(const BoxRecord& record);

    const BoxAdapterRegistry& m_adapters;
    // Written through m_data up to m_size; m_bytes is only cut to that size when asked for.
    mutable QByteArray m_bytes;
    char* m_data = nullptr;
    qsizetype m_size = 0;
    // The bytes that may be written through m_data.
    mutable qsizetype m_room = 0;
    int m_depth = 0;
};

// Short texts decoded once per open and shared after that: map keys and the like repeat in
// every entry of a box, and one allocation less per text makes an open markedly faster.
// A text is shared from its second sighting on, so that the many texts seen only once
// (names, ids) cost no more than a plain decode.
class BoxTextCache
{
public:
    static constexpr qsizetype maxSize = 64;
    // The text of these ASCII bytes (size at most maxSize).
    QString text(const char* data, qsizetype size);

private:
    // On cache line boundaries.
    struct alignas(64) Slot
    {
        QString text;
        // Mixed from the last text that fell here and was not kept.
        quint32 seen = 0;
        quint32 size = 0; // of text; 0 while there is none (empty texts never come here)
        char bytes[maxSize];
    };
    std::array<Slot, 512> m_slots;
};

// Decodes from a byte range; no read goes past its end ("Not enough bytes available.").
class BoxReader
{
public:
    BoxReader(const BoxAdapterRegistry& adapters, const char* data, qsizetype size, BoxTextCache* texts = nullptr)
        : m_adapters(adapters)
        , m_pos(data)
        , m_end(data + size)
        , m_texts(texts)
    {
    }

    // For adapters.
    quint8 readByte()
    {
        need(1);
        return static_cast<quint8>(*m_pos++);
    }
    // The field count N, then N pairs of index byte and complete value; a later pair with an
    // index seen before replaces the earlier one.
    QMap<int, BoxValue> readFields();
    BoxValue readValue();
    // For adapters that decode a value straight into their record rather than through
    // readValue, with the same checks in the same order: one level of nesting, taken before
    // the type byte of a complete value is read...
    BoxDepthGuard valueLevel() { return BoxDepthGuard(m_depth); }
    // ...the rest of a text (type 4), of an integer (type 1) and the element count of a list
    // (type 10), each after its type byte...
    QString readTextBody() { return readUtf8(readUInt32()); }
    qint64 readIntegerBody();
    quint32 readListCount()
    {
        const quint32 count = readUInt32();
        need(count);
        return count;
    }
    // ...the type byte coming next, without reading it (-1 at the end)...
    int peekByte() const { return m_pos < m_end ? static_cast<quint8>(*m_pos) : -1; }
    // ...and the adapters records are read with.
    const BoxAdapterRegistry& adapters() const { return m_adapters; }

    // For the store.
    quint32 readUInt32()
    {
        need(4);
        const quint32 value = qFromLittleEndian<quint32>(m_pos);
        m_pos += 4;
        return value;
    }
    double readDouble();
    BoxKey readKey();
    // Decodes one complete value into value, replacing what it held.
    void readValueInto(BoxValue& value);
    // Checks one complete value as readValueInto would decode it, failing with the same error
    // at the same place, but builds nothing. A record's body is checked by its adapter;
    // answers false, having stopped, at a record whose adapter cannot tell: such a value
    // must be decoded.
    bool checkValue();
    // For adapters' checks, each after its value's type byte was read: the rest of a
    // complete value of that type, as checkValue would check it...
    bool checkValueOfType(quint8 typeByte);
    // ...the rest of a text (type 4), the same check in one call...
    bool checkText()
    {
        // A text is a level of its own, as checkValueOfType would count it.
        if (m_depth >= maxBoxValueDepth) [[unlikely]]
            boxFailNestedTooDeeply();
        const quint32 size = readUInt32();
        need(size);
        if (!boxIsAscii(m_pos, size)) [[unlikely]]
            return checkNonAsciiText(size);
        m_pos += size;
        return true;
    }
    // ...the rest of a list (type 10) whose every element is a record of this type byte
    // (false at the first that is not)...
    bool checkRecordList(quint8 recordTypeByte);
    // ...the rest of a map (type 11) whose every key is a text (false at the first that
    // is not)...
    bool checkTextKeyMap();
    // ...and a record body of fields, each pair checked against its field's shape: false at
    // the first that does not fit, or when a field that is not optional is missing.
    bool checkFields(const BoxAdapterRegistry::FieldList& fields);
    const char* position() const { return m_pos; }
    qsizetype remaining() const { return m_end - m_pos; }

private:
    void need(qint64 bytes) const
    {
        if (bytes < 0 || bytes > m_end - m_pos) [[unlikely]]
            failNotEnoughBytes();
    }
    [[noreturn]] static void failNotEnoughBytes();
    QString readUtf8(qsizetype size);
    void readValueBody(quint8 typeByte, BoxValue::Storage& value);
    bool checkValueBody(quint8 typeByte);
    bool checkElement();
    void checkUtf8(qsizetype size);
    bool checkNonAsciiText(qsizetype size);
    void checkKey();
    void skip(qint64 bytes)
    {
        need(bytes);
        m_pos += bytes;
    }

    const BoxAdapterRegistry& m_adapters;
    const char* m_pos;
    const char* m_end;
    BoxTextCache* m_texts;
    int m_depth = 0;
};

// CRC-32 of IEEE 802.3 and zlib.
quint32 boxCrc32(const char* data, qsizetype size);
