/*
 * Encodes keys, values and whole frames into one growing buffer and decodes them again from a byte
 * range. When writing, writeFrame drives writeKey and writeValue; writeValue calls itself for the
 * elements of lists and maps and hands a record to its adapter, which writes into the same buffer.
 * Reading has two walks over one layout: readValueBody builds values, checkValueBody goes over the
 * same bytes and builds nothing. A change to a type's layout has to reach the writer and both
 * walks, or a value that passed the check fails when it is decoded later. Adapters have to be
 * registered before records of their type are written or read.
 */
#include "store/box_adapter.h"

#include <QStringDecoder>
#include <QVarLengthArray>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <bitset>
#include <cmath>
#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// An integer body is a double; only a finite value that truncates into qint64 is an integer.
constexpr double twoTo63 = 9223372036854775808.0;

QString notEnoughBytes()
{
    return u"Not enough bytes available."_s;
}

// Whether these bytes (not all ASCII) decode as UTF-8, by the decoder that readUtf8 uses.
bool isValidUtf8(const char* data, qsizetype size)
{
    // Stateless makes a sequence cut off at the end of the bytes an error instead of something
    // held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // requiredSpace is an upper bound for the decoded length; up to 256 units stay on the stack,
    // so checking a short text allocates nothing.
    QVarLengthArray<QChar, 256> decoded(decoder.requiredSpace(size));
    decoder.appendToBuffer(decoded.data(), QByteArrayView(data, size));
    return !decoder.hasError();
}

// Shared by readUtf8 and checkUtf8, so that a bad text fails with the same words whether it is
// decoded or just checked.
QString invalidUtf8()
{
    return u"Invalid UTF-8 text."_s;
}

QString invalidBigInteger()
{
    return u"Invalid big integer."_s;
}

// The number shown is the byte as stored, so a record of type id 5 appears as 37.
QString unknownTypeId(quint8 typeByte)
{
    return u"Cannot read, unknown typeId: %1. Did you forget to register an adapter?"_s.arg(typeByte);
}

// Names a value's kind in "Cannot write, unknown type: ..." for the kinds the writer never picks.
QString kindName(const BoxValue& value)
{
    switch (value.kind()) {
    case BoxValue::Kind::ReferenceList:
        return u"ReferenceList"_s;
    case BoxValue::Kind::BigInteger:
        return u"BigInteger"_s;
    case BoxValue::Kind::Record:
        return value.get<std::shared_ptr<BoxRecord>>()->typeName();
    default:
        return QString::number(static_cast<int>(value.kind()));
    }
}

// UTF-8 cannot hold a lone surrogate: QString::toUtf8 would store a replacement character
// and the text read back would differ from the text written.
bool hasLoneSurrogate(const QString& text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        // A high surrogate with a low one right after it is a valid pair, and the low one is
        // stepped over so that it is not then taken for a lone one. D83D DE00 passes; D83D at the
        // end of the text, or DE00 with no high surrogate before it, does not.
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

QString loneSurrogateError()
{
    return u"Cannot write text that is not valid Unicode (a lone surrogate)."_s;
}

using DepthGuard = BoxDepthGuard;

void failNestedTooDeeply()
{
    boxFailNestedTooDeeply();
}

} // namespace

void boxFailNestedTooDeeply()
{
    throw BoxError(u"Value nested too deeply."_s);
}

// An empty answer means the key can be stored. The limits come from the layout writeKey uses: four
// bytes for an integer, one length byte for a text.
QString BoxKey::formatError() const
{
    if (isInteger()) {
        if (integer() < 0 || integer() > 4294967295LL)
            return u"Integer key %1 is out of range: keys run from 0 to 4294967295."_s.arg(integer());
        return {};
    }
    // Has to come before toUtf8, which would replace the surrogate and hide it.
    if (hasLoneSurrogate(text()))
        return loneSurrogateError();
    // The limit counts UTF-8 bytes, not units: 128 times "é" is 128 units but 256 bytes, and is
    // refused.
    if (text().toUtf8().size() > 255)
        return u"String key is longer than 255 bytes of UTF-8."_s;
    return {};
}

void BoxAdapterRegistry::registerAdapter(std::shared_ptr<const BoxAdapter> adapter)
{
    const int id = adapter->typeId();
    if (id < 0 || id > maxTypeId)
        throw BoxError(u"TypeId %1 not allowed."_s.arg(id));
    auto& slot = m_adapters[static_cast<size_t>(id)];
    if (slot)
        throw BoxError(u"There is already a TypeAdapter for typeId %1."_s.arg(id));
    if (const std::vector<BoxFieldShape>* shapes = adapter->fieldShapes()) {
        FieldList list {*shapes, 0};
        for (size_t index = 0; index < shapes->size() && index < 64; ++index) {
            // With fields 0 and 2 required and field 1 optional this gives binary 101, the value
            // checkFields compares its seen fields with.
            if (!(*shapes)[index].optional)
                list.required |= quint64 {1} << index;
        }
        m_fieldLists[static_cast<size_t>(id)] = std::move(list);
    }
    // Comes last because adapter is still used above and is null once moved from. Both refusals
    // throw before anything is stored, so a failed registration leaves the registry as it was.
    slot = std::move(adapter);
}

// ---- writer

void BoxWriter::makeRoom(qsizetype n)
{
    // Half as much again each time, so that a long value costs few steps; within the
    // array's capacity a step is no copy. data() detaches from a copy that bytes() handed out.
    const qsizetype room = std::max({m_size + n, m_room + m_room / 2, qsizetype {256}});
    // The bytes written so far survive, since room is at least m_size + n. With 250 of 256 bytes
    // used and 10 more wanted, the new room is 384. Pointers from earlier extend calls are stale
    // after this, which is why callers that need a place across writes hold an offset.
    m_bytes.resize(room);
    m_data = m_bytes.data();
    m_room = room;
}

BoxWriter::Cursor BoxWriter::grow(Cursor cursor, qsizetype n)
{
    // The cursor's bytes have to count in m_size first: makeRoom sizes the buffer from m_size, and
    // the cursor returned below starts there, so without this the adapter's last bytes would be
    // overwritten.
    keep(cursor);
    makeRoom(n);
    return this->cursor();
}

void BoxWriter::writeUInt32(quint32 value)
{
    qToLittleEndian(value, extend(4));
}

void BoxWriter::writeDouble(double value)
{
    qToLittleEndian(std::bit_cast<quint64>(value), extend(8));
}

// Narrows a text longer than sixteen units into size bytes at out, answering whether every unit was
// ASCII: where SSE2 is at hand sixteen units at a time, then eight, the last eight overlapping units
// already narrowed rather than taking the rest one by one.
bool boxNarrowLongAscii(const char16_t* units, qsizetype size, char* out)
{
    Q_ASSERT(size > 16);
#ifdef __SSE2__
    const auto load8 = [units](qsizetype i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i)); };
    // Collects the bits of all units, so that one test at the end settles the question for the
    // whole text.
    __m128i wide = _mm_setzero_si128();
    qsizetype i = 0;
    for (; i + 16 <= size; i += 16) {
        const __m128i a = load8(i);
        const __m128i b = load8(i + 8);
        wide = _mm_or_si128(wide, _mm_or_si128(a, b));
        // The pack saturates: a unit above 0xFF becomes 0xFF, or 0 from 0x8000 on. Such bytes are
        // useless, but the unit's bits are kept in wide and the answer is then false.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
    }
    if (i + 8 <= size) {
        const __m128i a = load8(i);
        wide = _mm_or_si128(wide, a);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, a));
        i += 8;
    }
    // For 27 units the loop takes 0 to 15, the step above 16 to 23, and this one 19 to 26, writing
    // five bytes a second time with the same values. Starting eight units before the end keeps
    // both the load and the store inside the text's bounds.
    if (i < size) {
        const __m128i a = load8(size - 8);
        wide = _mm_or_si128(wide, a);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + size - 8), _mm_packus_epi16(a, a));
    }
    // The mask keeps bits 7 to 15 of each unit, so a lane is zero exactly when its units were all
    // below 0x80. A zero lane compares as two 0xFF bytes, and eight such lanes give the mask
    // 0xFFFF.
    const __m128i nonAscii = _mm_and_si128(wide, _mm_set1_epi16(static_cast<short>(0xFF80)));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(nonAscii, _mm_setzero_si128())) == 0xFFFF;
#else
    return boxNarrowAsciiUnits(units, size, out);
#endif
}

// On success out points at the `before` bytes, which the caller still has to fill in before its
// next write, as that may move the buffer. On failure out is left as it was.
bool BoxWriter::appendIfAscii(const QString& text, qsizetype before, char** out)
{
    // Narrowed on the way in and taken back should a unit turn out not to be ASCII. constData,
    // not utf16: utf16 copies a text that lives in read-only data (a literal).
    const qsizetype size = text.size();
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    char* at = extend(before + size);
    const bool ascii = size <= shortTextSize ? boxNarrowShortAscii(units, size, at + before)
                                             : boxNarrowLongAscii(units, size, at + before);
    if (!ascii) {
        // Lowering m_size is enough to take the bytes back: what lies beyond it is overwritten by
        // the next write.
        m_size -= before + size;
        return false;
    }
    *out = at;
    return true;
}

void BoxWriter::writeUtf8(const QString& text)
{
    // Most texts are ASCII: those are narrowed straight into the buffer, without a UTF-8
    // copy of their own (and cannot hold a surrogate).
    char* at = nullptr;
    if (appendIfAscii(text, 4, &at)) {
        // The size field counts UTF-8 bytes; for an ASCII text that equals the number of units.
        qToLittleEndian(static_cast<quint32>(text.size()), at);
        return;
    }
    if (hasLoneSurrogate(text))
        throw BoxError(loneSurrogateError());
    const QByteArray utf8 = text.toUtf8();
    writeUInt32(static_cast<quint32>(utf8.size()));
    std::memcpy(extend(utf8.size()), utf8.constData(), static_cast<size_t>(utf8.size()));
}

void BoxWriter::appendText(const QString& text)
{
    // The type byte goes with the text's size and bytes, in one step for an ASCII text.
    char* at = nullptr;
    if (appendIfAscii(text, 5, &at)) {
        at[0] = 4;
        qToLittleEndian(static_cast<quint32>(text.size()), at + 1);
        return;
    }
    // The attempt above left nothing behind, so the pieces can be written in order: "é" becomes 4,
    // then the size 2 in four bytes, then C3 A9.
    writeByte(4);
    writeUtf8(text);
}

// Also takes the short texts that writeTextField narrowed and gave back as not ASCII, so the text
// may well have 16 units or fewer here.
void BoxWriter::writeLongTextField(quint8 index, const QString& text)
{
    char* at = nullptr;
    if (appendIfAscii(text, 6, &at)) {
        at[0] = static_cast<char>(index);
        at[1] = 4;
        qToLittleEndian(static_cast<quint32>(text.size()), at + 2);
        return;
    }
    writeByte(index);
    writeByte(4);
    writeUtf8(text);
}

// A key is a kind byte and its content: integer 5 is 0 and then 5 in four bytes, the text "ab" is
// 1, the length 2 and two bytes. It has no type byte of the value layout and takes no level of
// nesting.
void BoxWriter::writeKey(const BoxKey& key)
{
    // An ASCII key of at most 255 units is always storable: straight into the buffer.
    if (!key.isInteger() && key.text().size() <= 255) {
        char* at = nullptr;
        if (appendIfAscii(key.text(), 2, &at)) {
            at[0] = 1;
            at[1] = static_cast<char>(key.text().size());
            return;
        }
    }
    // Integers, texts with non-ASCII units and texts over 255 units get here. They are checked
    // before the first byte is appended, so a refused key adds nothing to the buffer, and the
    // narrowing casts below lose nothing.
    if (const QString error = key.formatError(); !error.isEmpty())
        throw BoxError(error);
    if (key.isInteger()) {
        char* at = extend(5);
        at[0] = 0;
        qToLittleEndian(static_cast<quint32>(key.integer()), at + 1);
        return;
    }
    const QByteArray utf8 = key.text().toUtf8();
    writeByte(1);
    writeByte(static_cast<quint8>(utf8.size()));
    std::memcpy(extend(utf8.size()), utf8.constData(), static_cast<size_t>(utf8.size()));
}

// The count has one byte. It is not compared with the pairs that follow: an adapter that writes
// more or fewer of them than it announced leaves a body the reader takes apart at the wrong
// places.
void BoxWriter::writeFieldCount(int count)
{
    if (count < 0 || count > 255)
        throw BoxError(u"A record cannot have %1 fields."_s.arg(count));
    writeByte(static_cast<quint8>(count));
}

void BoxWriter::writeFieldIndex(int index)
{
    if (index < 0 || index > 255)
        throw BoxError(u"Field index %1 not allowed."_s.arg(index));
    writeByte(static_cast<quint8>(index));
}

void BoxWriter::writeField(int index, const BoxValue& value)
{
    writeFieldIndex(index);
    writeValue(value);
}

void BoxWriter::writeRecord(const BoxRecord& record)
{
    DepthGuard depth(m_depth);
    writeRecordBody(record);
}

// Takes no level of nesting itself, because both callers, writeRecord and writeValue, already hold
// the record's level.
void BoxWriter::writeRecordBody(const BoxRecord& record)
{
    if (const BoxAdapter* adapter = m_adapters.adapter(record.typeId())) {
        // Type ids 0 to 223 become bytes 32 to 255, which leaves the bytes below 32 to the
        // built-in kinds. The lookup above answers null for an id out of range, so the cast cannot
        // wrap.
        writeByte(static_cast<quint8>(record.typeId() + 32));
        adapter->write(*this, record);
        return;
    }
    throw BoxError(
        u"Cannot write, unknown type: "_s + record.typeName() + u". Did you forget to register an adapter?"_s);
}

void BoxWriter::writeValue(const BoxValue& value)
{
    // Scalars take a level as well, not just containers, and the reader counts in the same way; a
    // difference between the two would let a value be written that cannot be read.
    DepthGuard depth(m_depth);
    using Kind = BoxValue::Kind;
    switch (value.kind()) {
    case Kind::Null:
        writeByte(0);
        return;
    case Kind::Integer:
        // Integers are stored as doubles, so those up to 2^53 in magnitude come back exactly.
        appendNumber(1, static_cast<double>(value.get<qint64>()));
        return;
    case Kind::Double:
        appendNumber(2, value.get<double>());
        return;
    case Kind::Bool:
        appendBool(value.get<bool>());
        return;
    case Kind::String:
        appendText(value.get<QString>());
        return;
    case Kind::Bytes: {
        const auto& bytes = value.get<QByteArray>();
        writeByte(5);
        writeUInt32(static_cast<quint32>(bytes.size()));
        std::memcpy(extend(bytes.size()), bytes.constData(), static_cast<size_t>(bytes.size()));
        return;
    }
    case Kind::IntegerList: {
        const auto& list = value.get<QList<qint64>>();
        writeByte(6);
        writeUInt32(static_cast<quint32>(list.size()));
        // The elements of typed lists carry no type byte and take no level, since the list's own
        // type byte names them: three integers need 1 + 4 + 3 * 8 = 29 bytes. In a general list
        // each element is a complete value with both.
        for (qint64 i : list)
            writeDouble(static_cast<double>(i));
        return;
    }
    case Kind::DoubleList: {
        const auto& list = value.get<QList<double>>();
        writeByte(7);
        writeUInt32(static_cast<quint32>(list.size()));
        for (double d : list)
            writeDouble(d);
        return;
    }
    case Kind::BoolList: {
        const auto& list = value.get<QList<bool>>();
        writeByte(8);
        writeUInt32(static_cast<quint32>(list.size()));
        for (bool b : list)
            writeByte(b ? 1 : 0);
        return;
    }
    case Kind::StringList: {
        const auto& list = value.get<QStringList>();
        writeByte(9);
        writeUInt32(static_cast<quint32>(list.size()));
        for (const QString& s : list)
            writeUtf8(s);
        return;
    }
    case Kind::List: {
        const auto& list = value.get<BoxValue::List>();
        writeByte(10);
        writeUInt32(static_cast<quint32>(list.size()));
        for (const BoxValue& element : list)
            writeValue(element);
        return;
    }
    case Kind::Map: {
        const auto& map = value.get<BoxValue::Map>();
        writeByte(11);
        // Counts pairs, not values; the keys are complete values with type bytes of their own,
        // unlike the keys of frames.
        writeUInt32(static_cast<quint32>(map.size()));
        for (const auto& [k, v] : map) {
            writeValue(k);
            writeValue(v);
        }
        return;
    }
    case Kind::LocalDateTime:
        // A date and time is always written with its zone flag; one without a zone is local.
        writeByte(18);
        // The reader builds a DateTime with isUtc false from this, so a LocalDateTime changes its
        // kind on the way through the data file. A LocalDateTime is read back only from type 16,
        // which the writer does not produce.
        writeDouble(static_cast<double>(value.get<BoxValue::LocalDateTime>().msecsSinceEpoch));
        writeByte(0);
        return;
    case Kind::DateTime: {
        const auto& dt = value.get<BoxValue::DateTime>();
        writeByte(18);
        writeDouble(static_cast<double>(dt.msecsSinceEpoch));
        writeByte(dt.isUtc ? 1 : 0);
        return;
    }
    case Kind::Record:
        writeRecordBody(*value.get<std::shared_ptr<BoxRecord>>());
        return;
    // Values of these kinds can come out of the reader, from types 12 and 17, but they cannot be
    // written again.
    case Kind::ReferenceList:
    case Kind::BigInteger:
        break;
    }
    throw BoxError(u"Cannot write, unknown type: "_s + kindName(value) + u". Did you forget to register an adapter?"_s);
}

// A null pointer stands for a deletion and is not the same as a value of kind Null, which still
// writes its type byte: for key 5 the deletion takes 13 bytes and the stored null 14. On a throw,
// the bytes appended so far stay in the buffer until clear().
void BoxWriter::writeFrame(const BoxKey& key, const BoxValue* value)
{
    // An offset rather than a pointer, because the writes below may move the buffer.
    const qsizetype start = m_size;
    // Holds the place of the length, which is known only once the key and value are written.
    writeUInt32(0);
    writeKey(key);
    if (value)
        writeValue(*value);
    // The length counts the whole frame, itself and the CRC still to come included: deleting key 5
    // gives 4 + 5 + 4 = 13.
    const qint64 length = m_size - start + 4;
    if (length > std::numeric_limits<quint32>::max())
        throw BoxError(u"Value too large for one frame."_s);
    qToLittleEndian(static_cast<quint32>(length), m_data + start);
    // The CRC covers the length field too, so the length has to be in place before this line.
    writeUInt32(boxCrc32(m_data + start, length - 4));
}

// ---- reader

void BoxReader::failNotEnoughBytes()
{
    throw BoxError(notEnoughBytes());
}

double BoxReader::readDouble()
{
    need(8);
    const quint64 bits = qFromLittleEndian<quint64>(m_pos);
    m_pos += 8;
    return std::bit_cast<double>(bits);
}

qint64 BoxReader::readIntegerBody()
{
    // The fraction is cut off toward zero before the range test: 2.9 gives 2 and -2.9 gives -2.
    // The test has to come before the cast, which is undefined for a value that does not fit;
    // -2^63 still fits a qint64, 2^63 does not.
    const double d = std::trunc(readDouble());
    // NaN fails both comparisons.
    if (!(d >= -twoTo63 && d < twoTo63))
        throw BoxError(u"Integer value out of range."_s);
    return static_cast<qint64>(d);
}

// Each text has one slot it can live in, and texts that fall on the same slot compete for it. The
// size has to be from 1 to maxSize: the short case reads a first and a last byte, and a slot has
// room for maxSize bytes.
QString BoxTextCache::text(const char* data, qsizetype size)
{
    // The slot comes from the size and the first and last bytes, read whole rather than
    // copied byte by byte.
    quint64 head = 0;
    quint64 tail = 0;
    if (size >= 8) {
        std::memcpy(&head, data, 8);
        std::memcpy(&tail, data + size - 8, 8);
    } else if (size >= 4) {
        quint32 first = 0;
        quint32 last = 0;
        std::memcpy(&first, data, 4);
        std::memcpy(&last, data + size - 4, 4);
        head = first;
        tail = last;
    } else {
        // First, middle and last byte cover all of a text of one to three bytes; for two bytes the
        // middle one is also the last. The size in the mix below tells "aa" from "aaa".
        head = static_cast<unsigned char>(data[0])
            | static_cast<quint64>(static_cast<unsigned char>(data[size / 2])) << 8
            | static_cast<quint64>(static_cast<unsigned char>(data[size - 1])) << 16;
    }
    // Mixed through so that every bit of head and tail reaches every bit of the result: the
    // slot takes the top bits, the sighting mark the bottom ones.
    quint64 mixed = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ static_cast<quint64>(size);
    mixed ^= mixed >> 33;
    mixed *= 0xFF51AFD7ED558CCDull;
    mixed ^= mixed >> 33;
    // The shift leaves ten bits, 0 to 1023, and the remainder brings them down to the 512 slots.
    Slot& slot = m_slots[(mixed >> 54) % m_slots.size()];
    // The bytes have to be compared in full: beyond 16 bytes the middle of a text does not enter
    // the mix, so different texts can share both slot and mark. A slot without a text has size 0
    // and matches nothing.
    if (slot.size == size && std::memcmp(slot.bytes, data, static_cast<size_t>(size)) == 0)
        return slot.text;
    const auto seen = static_cast<quint32>(mixed);
    if (slot.seen != seen) {
        // Seen for the first time (as far as this slot knows): replacing the kept text would
        // cost more than it saves for a text that never comes again.
        slot.seen = seen;
        return QString::fromLatin1(data, size);
    }
    slot.size = static_cast<quint32>(size);
    std::memcpy(slot.bytes, data, static_cast<size_t>(size));
    slot.text = QString::fromLatin1(data, size);
    return slot.text;
}

QString BoxReader::readUtf8(qsizetype size)
{
    need(size);
    const char* data = m_pos;
    m_pos += size;
    if (boxIsAscii(data, size)) {
        // An empty text has no first and last byte for the cache to pick a slot by.
        if (m_texts && size <= BoxTextCache::maxSize && size > 0)
            return m_texts->text(data, size);
        return QString::fromLatin1(data, size);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(data, size));
    if (decoder.hasError())
        throw BoxError(invalidUtf8());
    return text;
}

// Accepts and refuses the same bytes as readUtf8, and likewise tests the length before the
// content, so both fail with the same error.
inline void BoxReader::checkUtf8(qsizetype size)
{
    need(size);
    const char* data = m_pos;
    m_pos += size;
    if (!boxIsAscii(data, size) && !isValidUtf8(data, size))
        throw BoxError(invalidUtf8());
}

BoxKey BoxReader::readKey()
{
    switch (readByte()) {
    case 0:
        return BoxKey(readUInt32());
    case 1: {
        // Not through the text cache: a box's keys differ from each other.
        const quint8 size = readByte();
        // boxIsAscii knows nothing of the end of the range, so the bytes have to be known to exist
        // first.
        need(size);
        if (boxIsAscii(m_pos, size)) {
            const char* text = m_pos;
            m_pos += size;
            return BoxKey(QString::fromLatin1(text, size));
        }
        return BoxKey(readUtf8(size));
    }
    default:
        throw BoxError(u"Unsupported key type. Frame might be corrupted."_s);
    }
}

QMap<int, BoxValue> BoxReader::readFields()
{
    const int count = readByte();
    QMap<int, BoxValue> fields;
    for (int i = 0; i < count; ++i) {
        const int index = readByte();
        fields.insert(index, readValue());
    }
    return fields;
}

BoxValue BoxReader::readValue()
{
    BoxValue value;
    readValueInto(value);
    return value;
}

// When decoding throws, value may be left holding a partly filled list or map, because containers
// are put in place before their elements are read.
void BoxReader::readValueInto(BoxValue& value)
{
    DepthGuard depth(m_depth);
    readValueBody(readByte(), value.m_value);
}

// The caller has already read the type byte and taken this value's level of nesting.
void BoxReader::readValueBody(quint8 typeByte, BoxValue::Storage& value)
{
    // Most elements of lists and maps are texts: those are decoded here, without a call per
    // element, and count toward the depth as readValueInto would count them.
    const auto readElementInto = [this](BoxValue& element) {
        // Tested before the type byte is read, as a guard would do it, so that too deep a value
        // fails with the nesting error even where the bytes end. A text holds nothing further and
        // needs the test alone, not a guard.
        if (m_depth >= maxBoxValueDepth) [[unlikely]]
            failNestedTooDeeply();
        const quint8 type = readByte();
        if (type == 4) {
            element.m_value.emplace<QString>(readUtf8(readUInt32()));
            return;
        }
        DepthGuard depth(m_depth);
        readValueBody(type, element.m_value);
    };
    // Every count is checked against the bytes left before anything is allocated for it.
    // Values are built in their final place: a map's pairs and a list's elements are
    // appended first and decoded into.
    switch (typeByte) {
    case 0:
        value.emplace<std::monostate>();
        return;
    case 1:
        value.emplace<qint64>(readIntegerBody());
        return;
    case 2:
        value.emplace<double>(readDouble());
        return;
    case 3:
        value.emplace<bool>(readByte() != 0);
        return;
    case 4:
        value.emplace<QString>(readUtf8(readUInt32()));
        return;
    case 5: {
        const quint32 count = readUInt32();
        need(count);
        value.emplace<QByteArray>(m_pos, count);
        m_pos += count;
        return;
    }
    case 6: {
        const quint32 count = readUInt32();
        // Widened before multiplying: in 32 bits a count of 536870912 times 8 would wrap to 0 and
        // pass the test, and the reserve below would then ask for gigabytes.
        need(qint64 {count} * 8);
        auto& list = value.emplace<QList<qint64>>();
        list.reserve(count);
        for (quint32 i = 0; i < count; ++i)
            list.append(readIntegerBody());
        return;
    }
    case 7: {
        const quint32 count = readUInt32();
        need(qint64 {count} * 8);
        auto& list = value.emplace<QList<double>>();
        list.reserve(count);
        for (quint32 i = 0; i < count; ++i)
            list.append(readDouble());
        return;
    }
    case 8: {
        const quint32 count = readUInt32();
        need(count);
        auto& list = value.emplace<QList<bool>>();
        list.reserve(count);
        for (quint32 i = 0; i < count; ++i)
            list.append(readByte() != 0);
        return;
    }
    case 9: {
        const quint32 count = readUInt32();
        // Four bytes is the least a text can take, its size field with nothing after it.
        need(qint64 {count} * 4);
        auto& list = value.emplace<QStringList>();
        list.reserve(count);
        for (quint32 i = 0; i < count; ++i)
            list.append(readUtf8(readUInt32()));
        return;
    }
    case 10: {
        const quint32 count = readUInt32();
        // The smallest element is a null, a lone type byte, so a count above the bytes left cannot
        // be right. A map needs two bytes per pair for the same reason.
        need(count);
        auto& list = value.emplace<BoxValue::List>(count);
        for (BoxValue& element : list)
            readElementInto(element);
        return;
    }
    case 11: {
        const quint32 count = readUInt32();
        need(qint64 {count} * 2);
        auto& map = value.emplace<BoxValue::Map>(count);
        for (auto& [key, element] : map) {
            readElementInto(key);
            readElementInto(element);
        }
        return;
    }
    case 12: {
        const quint32 count = readUInt32();
        const quint8 nameSize = readByte();
        need(nameSize);
        BoxValue::ReferenceList refs;
        refs.boxName = QString::fromLatin1(m_pos, nameSize);
        m_pos += nameSize;
        // The smallest key is an empty text: its kind byte and a length of 0.
        need(qint64 {count} * 2);
        refs.keys.reserve(count);
        for (quint32 i = 0; i < count; ++i)
            refs.keys.append(readKey());
        value.emplace<std::shared_ptr<const BoxValue::ReferenceList>>(
            std::make_shared<const BoxValue::ReferenceList>(std::move(refs)));
        return;
    }
    case 16:
        value.emplace<BoxValue::LocalDateTime>(BoxValue::LocalDateTime {readIntegerBody()});
        return;
    case 17: {
        const quint8 size = readByte();
        QString digits = readUtf8(size);
        // One leading minus is allowed and at least one digit has to follow: "-12" passes, "-" and
        // the empty text do not. The digits stay text, so the number may exceed any integer type.
        const qsizetype first = digits.startsWith(u'-') ? 1 : 0;
        bool valid = digits.size() > first;
        for (qsizetype i = first; valid && i < digits.size(); ++i)
            valid = digits.at(i) >= u'0' && digits.at(i) <= u'9';
        if (!valid)
            throw BoxError(invalidBigInteger());
        value.emplace<BoxValue::BigInteger>(BoxValue::BigInteger {std::move(digits)});
        return;
    }
    case 18: {
        const qint64 msecs = readIntegerBody();
        const bool isUtc = readByte() != 0;
        value.emplace<BoxValue::DateTime>(BoxValue::DateTime {msecs, isUtc});
        return;
    }
    default:
        break;
    }
    // Bytes below 32 without a case above, such as 13, fall through to the error, as do records
    // whose type id has no adapter.
    if (typeByte >= 32) {
        if (const BoxAdapter* adapter = m_adapters.adapter(typeByte - 32)) {
            // A null record stores as null, as BoxValue(record) does.
            if (std::shared_ptr<BoxRecord> record = adapter->read(*this))
                value.emplace<std::shared_ptr<BoxRecord>>(std::move(record));
            else
                value.emplace<std::monostate>();
            return;
        }
    }
    throw BoxError(unknownTypeId(typeByte));
}

void BoxReader::checkKey()
{
    switch (readByte()) {
    case 0:
        // Any four bytes make a valid integer key, so there is nothing to look at.
        skip(4);
        return;
    case 1:
        checkUtf8(readByte());
        return;
    default:
        throw BoxError(u"Unsupported key type. Frame might be corrupted."_s);
    }
}

bool BoxReader::checkValue()
{
    DepthGuard depth(m_depth);
    return checkValueBody(readByte());
}

bool BoxReader::checkValueOfType(quint8 typeByte)
{
    DepthGuard depth(m_depth);
    return checkValueBody(typeByte);
}

// Fails by throwing and otherwise answers true, which lets checkText return the call directly.
bool BoxReader::checkNonAsciiText(qsizetype size)
{
    checkUtf8(size);
    return true;
}

bool BoxReader::checkRecordList(quint8 recordTypeByte)
{
    // As checkValueBody checks a list, every element in a level of its own.
    DepthGuard depth(m_depth);
    const quint32 count = readUInt32();
    need(count);
    for (quint32 i = 0; i < count; ++i) {
        // The limit comes before the type byte and the guard after it, the order in which
        // readElementInto fails for an element that is too deep.
        if (m_depth >= maxBoxValueDepth) [[unlikely]]
            failNestedTooDeeply();
        // False is not an error: the reader stands in the middle of the value, and the caller has
        // to decode from the value's start instead.
        if (readByte() != recordTypeByte)
            return false;
        DepthGuard element(m_depth);
        if (!checkValueBody(recordTypeByte))
            return false;
    }
    return true;
}

bool BoxReader::checkTextKeyMap()
{
    DepthGuard depth(m_depth);
    const quint32 count = readUInt32();
    need(qint64 {count} * 2);
    for (quint32 i = 0; i < count; ++i) {
        if (m_depth >= maxBoxValueDepth) [[unlikely]]
            failNestedTooDeeply();
        if (readByte() != 4)
            return false;
        // The key's level needs no guard: the limit was tested just above and a text cannot nest
        // further.
        checkUtf8(readUInt32());
        if (!checkElement())
            return false;
    }
    return true;
}

bool BoxReader::checkElement()
{
    // Most elements of lists and maps are texts and numbers: those are checked here, without
    // a call per element, and count toward the depth as checkValue would count them.
    if (m_depth >= maxBoxValueDepth) [[unlikely]]
        failNestedTooDeeply();
    const quint8 typeByte = readByte();
    switch (typeByte) {
    case 0:
        return true;
    case 1:
        // The number is dropped, but reading it applies the range test that decoding would fail
        // on. A double can simply be skipped, since any eight bytes are one.
        readIntegerBody();
        return true;
    case 2:
        skip(8);
        return true;
    case 3:
        skip(1);
        return true;
    case 4:
        checkUtf8(readUInt32());
        return true;
    default: {
        DepthGuard depth(m_depth);
        return checkValueBody(typeByte);
    }
    }
}

bool BoxReader::checkValueBody(quint8 typeByte)
{
    // Check for check and in the same order as readValueBody.
    switch (typeByte) {
    case 0:
        return true;
    case 1:
    case 16:
        readIntegerBody();
        return true;
    case 2:
        skip(8);
        return true;
    case 3:
        skip(1);
        return true;
    case 4:
        checkUtf8(readUInt32());
        return true;
    case 5:
    case 8:
        // Both take one byte per element, and no byte is refused: the reader takes any byte but 0
        // as true.
        skip(readUInt32());
        return true;
    case 6: {
        const quint32 count = readUInt32();
        need(qint64 {count} * 8);
        for (quint32 i = 0; i < count; ++i)
            readIntegerBody();
        return true;
    }
    case 7:
        skip(qint64 {readUInt32()} * 8);
        return true;
    case 9: {
        const quint32 count = readUInt32();
        need(qint64 {count} * 4);
        for (quint32 i = 0; i < count; ++i)
            checkUtf8(readUInt32());
        return true;
    }
    case 10: {
        const quint32 count = readUInt32();
        need(count);
        for (quint32 i = 0; i < count; ++i) {
            if (!checkElement())
                return false;
        }
        return true;
    }
    case 11: {
        const quint32 count = readUInt32();
        need(qint64 {count} * 2);
        for (quint32 i = 0; i < count; ++i) {
            if (!checkElement() || !checkElement())
                return false;
        }
        return true;
    }
    case 12: {
        const quint32 count = readUInt32();
        // The name is read as Latin-1, which takes any bytes, so it needs no check of its content.
        skip(readByte());
        need(qint64 {count} * 2);
        for (quint32 i = 0; i < count; ++i)
            checkKey();
        return true;
    }
    case 17: {
        const quint8 size = readByte();
        need(size);
        // Kept because checkUtf8 moves m_pos past the digits. It runs before the digit test so
        // that broken UTF-8 gives the text error here too, as it does when decoding.
        const char* digits = m_pos;
        checkUtf8(size);
        // Text that is not all ASCII holds something other than a sign and digits.
        const qsizetype first = size > 0 && digits[0] == '-' ? 1 : 0;
        bool valid = size > first;
        for (qsizetype i = first; valid && i < size; ++i)
            valid = digits[i] >= '0' && digits[i] <= '9';
        if (!valid)
            throw BoxError(invalidBigInteger());
        return true;
    }
    case 18:
        readIntegerBody();
        skip(1);
        return true;
    default:
        break;
    }
    if (typeByte >= 32) {
        // Shapes take precedence: check is not called for an adapter that gives them.
        if (const BoxAdapterRegistry::FieldList* fields = m_adapters.fieldList(typeByte - 32))
            return checkFields(*fields);
        if (const BoxAdapter* adapter = m_adapters.adapter(typeByte - 32))
            return adapter->check(*this);
    }
    throw BoxError(unknownTypeId(typeByte));
}

// The caller has read the record's type byte and holds its level. False means that the record has
// to be decoded to find out whether it reads; bytes that run out or break a value's own rules
// throw instead.
bool BoxReader::checkFields(const BoxAdapterRegistry::FieldList& fields)
{
    const std::vector<BoxFieldShape>& shapes = fields.shapes;
    // The fields are a level below the record: at the deepest level the decoder is left to
    // tell whether the body reads.
    if (m_depth >= maxBoxValueDepth)
        return false;
    using Kind = BoxFieldShape::Kind;
    const int count = readByte();
    // Fields seen: the first 64 in a word, the rest (rare) in a set.
    quint64 seen = 0;
    std::bitset<256> seenBeyond;
    for (int i = 0; i < count; ++i) {
        // A pair has at least an index and a type byte, so both are tested for at once.
        need(2);
        const auto index = static_cast<quint8>(m_pos[0]);
        const auto type = static_cast<quint8>(m_pos[1]);
        m_pos += 2;
        if (index < 64)
            seen |= quint64 {1} << index;
        else
            seenBeyond.set(index);
        if (index >= shapes.size()) {
            if (!checkValueOfType(type))
                return false;
            continue;
        }
        const BoxFieldShape& shape = shapes[index];
        // A null counts as seen, but it gets this far only for an optional field, so it cannot
        // satisfy a required one.
        if (type == 0) {
            if (!shape.optional)
                return false;
            continue;
        }
        // Most fields are texts: those are checked before the switch, whose jump through a table
        // would cost more than the check.
        if (shape.kind == Kind::Text) {
            if (type != 4)
                return false;
            // Needs no depth test: the one at the top already covers the level that each field's
            // value takes.
            const quint32 size = readUInt32();
            need(size);
            if (!boxIsAscii(m_pos, size)) [[unlikely]]
                checkUtf8(size);
            else
                m_pos += size;
            continue;
        }
        switch (shape.kind) {
        case Kind::Unchecked:
            return false;
        case Kind::Text:
            break; // checked above
        case Kind::Integer:
            if (type != 1)
                return false;
            readIntegerBody();
            break;
        case Kind::Real:
            if (type != 2)
                return false;
            skip(8);
            break;
        case Kind::Bool:
            if (type != 3)
                return false;
            skip(1);
            break;
        case Kind::TextKeyMap:
            if (type != 11 || !checkTextKeyMap())
                return false;
            break;
        case Kind::List:
            if (type != 10 || !checkValueOfType(type))
                return false;
            break;
        case Kind::DateTime:
            if ((type != 16 && type != 18) || !checkValueOfType(type))
                return false;
            break;
        case Kind::Record:
            // A record of another type is a misfit even if it is registered. checkValueOfType
            // takes the field's level and comes back to checkFields or the adapter's check for the
            // inner record.
            if (type != shape.recordTypeByte || !checkValueOfType(type))
                return false;
            break;
        case Kind::RecordList:
            if (type != 10 || !checkRecordList(shape.recordTypeByte))
                return false;
            break;
        }
    }
    // With fields 0 and 2 required (binary 101) and just field 0 seen, the masked value is 1, not
    // 5, and the body is left to the decoder. A repeated index sets its bit again, which changes
    // nothing.
    if ((seen & fields.required) != fields.required)
        return false;
    // The required word has no bits for these, so they are looked up one by one; a record with up
    // to 64 shapes skips the loop.
    for (size_t index = 64; index < shapes.size(); ++index) {
        if (!seenBeyond[index] && !shapes[index].optional)
            return false;
    }
    return true;
}
