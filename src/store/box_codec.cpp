#include "store/box_adapter.h"

#include <QStringDecoder>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// An integer body is a double; only a finite value that truncates into qint64 is an integer.
constexpr double twoTo63 = 9223372036854775808.0;

QString notEnoughBytes()
{
    return u"Not enough bytes available."_s;
}

bool isAscii(const char* data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
    }
    return true;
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

class DepthGuard
{
public:
    explicit DepthGuard(int& depth)
        : m_depth(depth)
    {
        if (++m_depth > maxBoxValueDepth) {
            --m_depth;
            throw BoxError(u"Value nested too deeply."_s);
        }
    }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& m_depth;
};

} // namespace

QString BoxKey::formatError() const
{
    if (isInteger()) {
        if (integer() < 0 || integer() > 4294967295LL)
            return u"Integer key %1 is out of range: keys run from 0 to 4294967295."_s.arg(integer());
        return {};
    }
    if (hasLoneSurrogate(text()))
        return loneSurrogateError();
    if (text().toUtf8().size() > 255)
        return u"String key is longer than 255 bytes of UTF-8."_s;
    return {};
}

quint32 boxCrc32(const char* data, qsizetype size)
{
    return static_cast<quint32>(crc32_z(0, reinterpret_cast<const Bytef*>(data), static_cast<size_t>(size)));
}

void BoxAdapterRegistry::registerAdapter(std::shared_ptr<const BoxAdapter> adapter)
{
    const int id = adapter->typeId();
    if (id < 0 || id > maxTypeId)
        throw BoxError(u"TypeId %1 not allowed."_s.arg(id));
    auto& slot = m_adapters[static_cast<size_t>(id)];
    if (slot)
        throw BoxError(u"There is already a TypeAdapter for typeId %1."_s.arg(id));
    slot = std::move(adapter);
}

// ---- writer

void BoxWriter::writeUInt32(quint32 value)
{
    const quint32 le = qToLittleEndian(value);
    m_bytes.append(reinterpret_cast<const char*>(&le), 4);
}

void BoxWriter::writeDouble(double value)
{
    const quint64 le = qToLittleEndian(std::bit_cast<quint64>(value));
    m_bytes.append(reinterpret_cast<const char*>(&le), 8);
}

void BoxWriter::writeUtf8(const QString& text)
{
    if (hasLoneSurrogate(text))
        throw BoxError(loneSurrogateError());
    const QByteArray utf8 = text.toUtf8();
    writeUInt32(static_cast<quint32>(utf8.size()));
    m_bytes.append(utf8);
}

void BoxWriter::writeKey(const BoxKey& key)
{
    if (const QString error = key.formatError(); !error.isEmpty())
        throw BoxError(error);
    if (key.isInteger()) {
        writeByte(0);
        writeUInt32(static_cast<quint32>(key.integer()));
        return;
    }
    const QByteArray utf8 = key.text().toUtf8();
    writeByte(1);
    writeByte(static_cast<quint8>(utf8.size()));
    m_bytes.append(utf8);
}

void BoxWriter::writeFieldCount(int count)
{
    if (count < 0 || count > 255)
        throw BoxError(u"A record cannot have %1 fields."_s.arg(count));
    writeByte(static_cast<quint8>(count));
}

void BoxWriter::writeField(int index, const BoxValue& value)
{
    if (index < 0 || index > 255)
        throw BoxError(u"Field index %1 not allowed."_s.arg(index));
    writeByte(static_cast<quint8>(index));
    writeValue(value);
}

void BoxWriter::writeValue(const BoxValue& value)
{
    DepthGuard depth(m_depth);
    using Kind = BoxValue::Kind;
    switch (value.kind()) {
    case Kind::Null:
        writeByte(0);
        return;
    case Kind::Integer:
        writeByte(1);
        writeDouble(static_cast<double>(value.get<qint64>()));
        return;
    case Kind::Double:
        writeByte(2);
        writeDouble(value.get<double>());
        return;
    case Kind::Bool:
        writeByte(3);
        writeByte(value.get<bool>() ? 1 : 0);
        return;
    case Kind::String:
        writeByte(4);
        writeUtf8(value.get<QString>());
        return;
    case Kind::Bytes: {
        const auto& bytes = value.get<QByteArray>();
        writeByte(5);
        writeUInt32(static_cast<quint32>(bytes.size()));
        m_bytes.append(bytes);
        return;
    }
    case Kind::IntegerList: {
        const auto& list = value.get<QList<qint64>>();
        writeByte(6);
        writeUInt32(static_cast<quint32>(list.size()));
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
    case Kind::Record: {
        const auto& record = *value.get<std::shared_ptr<BoxRecord>>();
        if (const BoxAdapter* adapter = m_adapters.adapter(record.typeId())) {
            writeByte(static_cast<quint8>(record.typeId() + 32));
            adapter->write(*this, record);
            return;
        }
        break;
    }
    case Kind::ReferenceList:
    case Kind::BigInteger:
        break;
    }
    throw BoxError(u"Cannot write, unknown type: "_s + kindName(value) + u". Did you forget to register an adapter?"_s);
}

void BoxWriter::writeFrame(const BoxKey& key, const BoxValue* value)
{
    const qsizetype start = m_bytes.size();
    writeUInt32(0);
    writeKey(key);
    if (value)
        writeValue(*value);
    const qint64 length = m_bytes.size() - start + 4;
    if (length > std::numeric_limits<quint32>::max())
        throw BoxError(u"Value too large for one frame."_s);
    qToLittleEndian(static_cast<quint32>(length), m_bytes.data() + start);
    writeUInt32(boxCrc32(m_bytes.constData() + start, length - 4));
}

// ---- reader

void BoxReader::need(qint64 bytes) const
{
    if (bytes < 0 || bytes > m_end - m_pos)
        throw BoxError(notEnoughBytes());
}

quint8 BoxReader::readByte()
{
    need(1);
    return static_cast<quint8>(*m_pos++);
}

quint32 BoxReader::readUInt32()
{
    need(4);
    const quint32 value = qFromLittleEndian<quint32>(m_pos);
    m_pos += 4;
    return value;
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
    const double d = std::trunc(readDouble());
    // NaN fails both comparisons.
    if (!(d >= -twoTo63 && d < twoTo63))
        throw BoxError(u"Integer value out of range."_s);
    return static_cast<qint64>(d);
}

QString BoxTextCache::text(const char* data, qsizetype size)
{
    // The slot comes from the size and the first and last eight bytes; it holds the last
    // text that fell there.
    quint64 head = 0;
    quint64 tail = 0;
    std::memcpy(&head, data, static_cast<size_t>(std::min<qsizetype>(size, 8)));
    if (size > 8)
        std::memcpy(&tail, data + size - 8, 8);
    const quint64 mixed = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ static_cast<quint64>(size);
    Slot& slot = m_slots[(mixed >> 54) % m_slots.size()];
    if (slot.size != size || std::memcmp(slot.bytes, data, static_cast<size_t>(size)) != 0) {
        slot.size = size;
        std::memcpy(slot.bytes, data, static_cast<size_t>(size));
        slot.text = QString::fromLatin1(data, size);
    }
    return slot.text;
}

QString BoxReader::readUtf8(qsizetype size)
{
    need(size);
    const char* data = m_pos;
    m_pos += size;
    if (isAscii(data, size)) {
        if (m_texts && size <= BoxTextCache::maxSize && size > 0)
            return m_texts->text(data, size);
        return QString::fromLatin1(data, size);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(data, size));
    if (decoder.hasError())
        throw BoxError(u"Invalid UTF-8 text."_s);
    return text;
}

BoxKey BoxReader::readKey()
{
    switch (readByte()) {
    case 0:
        return BoxKey(readUInt32());
    case 1: {
        const quint8 size = readByte();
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
    DepthGuard depth(m_depth);
    return readValueBody(readByte());
}

BoxValue BoxReader::readValueBody(quint8 typeByte)
{
    // Every count is checked against the bytes left before anything is allocated for it.
    switch (typeByte) {
    case 0:
        return {};
    case 1:
        return BoxValue(readIntegerBody());
    case 2:
        return BoxValue(readDouble());
    case 3:
        return BoxValue(readByte() != 0);
    case 4:
        return BoxValue(readUtf8(readUInt32()));
    case 5: {
        const quint32 count = readUInt32();
        need(count);
        QByteArray bytes(m_pos, count);
        m_pos += count;
        return BoxValue(std::move(bytes));
    }
    case 6: {
        const quint32 count = readUInt32();
        need(qint64 {count} * 8);
        QList<qint64> list;
        list.reserve(count);
        for (quint32 i = 0; i < count; ++i)
            list.append(readIntegerBody());
        return BoxValue(std::move(list));
    }
    case 7: {
        const quint32 count = readUInt32();
        need(qint64 {count} * 8);
        QList<double> list;
        list.reserve(count);
        for (quint32 i = 0; i < count; ++i)
            list.append(readDouble());
        return BoxValue(std::move(list));
    }
    case 8: {
        const quint32 count = readUInt32();
        need(count);
        QList<bool> list;
        list.reserve(count);
        for (quint32 i = 0; i < count; ++i)
            list.append(readByte() != 0);
        return BoxValue(std::move(list));
    }
    case 9: {
        const quint32 count = readUInt32();
        need(qint64 {count} * 4);
        QStringList list;
        list.reserve(count);
        for (quint32 i = 0; i < count; ++i)
            list.append(readUtf8(readUInt32()));
        return BoxValue(std::move(list));
    }
    case 10: {
        const quint32 count = readUInt32();
        need(count);
        BoxValue::List list;
        list.reserve(count);
        for (quint32 i = 0; i < count; ++i)
            list.append(readValue());
        return BoxValue(std::move(list));
    }
    case 11: {
        const quint32 count = readUInt32();
        need(qint64 {count} * 2);
        BoxValue::Map map;
        map.reserve(count);
        for (quint32 i = 0; i < count; ++i) {
            BoxValue key = readValue();
            map.emplace_back(std::move(key), readValue());
        }
        return BoxValue(std::move(map));
    }
    case 12: {
        const quint32 count = readUInt32();
        const quint8 nameSize = readByte();
        need(nameSize);
        BoxValue::ReferenceList refs;
        refs.boxName = QString::fromLatin1(m_pos, nameSize);
        m_pos += nameSize;
        need(qint64 {count} * 2);
        refs.keys.reserve(count);
        for (quint32 i = 0; i < count; ++i)
            refs.keys.append(readKey());
        return BoxValue(std::move(refs));
    }
    case 16:
        return BoxValue(BoxValue::LocalDateTime {readIntegerBody()});
    case 17: {
        const quint8 size = readByte();
        QString digits = readUtf8(size);
        const qsizetype first = digits.startsWith(u'-') ? 1 : 0;
        bool valid = digits.size() > first;
        for (qsizetype i = first; valid && i < digits.size(); ++i)
            valid = digits.at(i) >= u'0' && digits.at(i) <= u'9';
        if (!valid)
            throw BoxError(u"Invalid big integer."_s);
        return BoxValue(BoxValue::BigInteger {digits});
    }
    case 18: {
        const qint64 msecs = readIntegerBody();
        const bool isUtc = readByte() != 0;
        return BoxValue(BoxValue::DateTime {msecs, isUtc});
    }
    default:
        break;
    }
    if (typeByte >= 32) {
        if (const BoxAdapter* adapter = m_adapters.adapter(typeByte - 32))
            return BoxValue(adapter->read(*this));
    }
    throw BoxError(u"Cannot read, unknown typeId: %1. Did you forget to register an adapter?"_s.arg(typeByte));
}
