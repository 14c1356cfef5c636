#include "net/item_download_reply.h"

#include "model/catalogue_record_rules.h"
#include "model/json_reader.h"
#include "model/json_value_builder.h"
#include "model/number_text.h"
#include "net/reply_envelope.h"

#include <boost/json/basic_parser_impl.hpp>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char detailsNotObject[] = "the reply's details must be an object";
constexpr char dataNotList[] = "details.data must be a list";
constexpr char catIdNotText[] = "cat_id must be a text";
constexpr char itemNotObject[] = "an item must be an object";

// Keys are short: words compared in place cost less than a call of memcmp for each (the
// calls stood for a tenth of the parse in a profile). Reads only within [0, size) of both.
bool sameBytes(const char* a, const char* b, std::size_t size)
{
    const auto word = [](const char* p, auto w) {
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    if (size >= 8) {
        for (std::size_t i = 0; i + 8 < size; i += 8) {
            if (word(a + i, std::uint64_t()) != word(b + i, std::uint64_t()))
                return false;
        }
        return word(a + size - 8, std::uint64_t()) == word(b + size - 8, std::uint64_t());
    }
    if (size >= 4)
        return word(a, std::uint32_t()) == word(b, std::uint32_t())
            && word(a + size - 4, std::uint32_t()) == word(b + size - 4, std::uint32_t());
    for (std::size_t i = 0; i < size; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// The keys a record's rules read, learnt by running the rules once with every key missing,
// so that the streaming reader captures exactly what the rules ask for (which is why a rule
// must ask for its keys whatever the values). A key read as a list of records carries the
// schema of those records.
struct RecordSchema
{
    struct Key
    {
        std::string name;
        const RecordSchema* records = nullptr;
    };
    std::vector<Key> keys;

    // The key's place, or -1 for a key no rule reads. Keys mostly come in the order the rules
    // read them, so the place after the last one found is tried first.
    int indexOf(boost::json::string_view key, std::size_t& hint) const
    {
        const auto matches = [&](std::size_t i) {
            const std::string& name = keys[i].name;
            return name.size() == key.size() && sameBytes(name.data(), key.data(), key.size());
        };
        if (hint < keys.size() && matches(hint))
            return static_cast<int>(hint++);
        // A rule that asks for the key it just read (isAbsent, then the value).
        if (hint > 0 && hint <= keys.size() && matches(hint - 1))
            return static_cast<int>(hint - 1);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (matches(i)) {
                hint = i + 1;
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    void add(std::string_view name, const RecordSchema* records = nullptr)
    {
        for (const Key& key : keys) {
            if (key.name == name)
                return;
        }
        keys.push_back({std::string(name), records});
    }
};

template<typename R> const RecordSchema& schemaOf();

// A reader that answers every key as missing and notes each key asked for.
class SchemaCollector
{
public:
    explicit SchemaCollector(RecordSchema& schema)
        : m_schema(schema)
    {
    }

    bool isAbsent(std::string_view key) const { return note(key), true; }
    QString textOr(std::string_view key, const QString& fallback) const { return note(key), fallback; }
    std::optional<QString> optionalText(std::string_view key) const { return note(key), std::nullopt; }
    QString textForm(std::string_view key) const { return note(key), QString(); }
    std::optional<double> optionalNumber(std::string_view key) const { return note(key), std::nullopt; }
    qint64 wholeNumberOr(std::string_view key, qint64 fallback) const { return note(key), fallback; }
    std::optional<qint64> optionalWholeNumber(std::string_view key) const { return note(key), std::nullopt; }
    template<typename R> QList<R> recordListOr(std::string_view key) const
    {
        m_schema.add(key, &schemaOf<R>());
        return {};
    }

private:
    void note(std::string_view key) const { m_schema.add(key); }

    RecordSchema& m_schema;
};

template<typename R> const RecordSchema& schemaOf()
{
    static const RecordSchema schema = [] {
        RecordSchema collected;
        R::read(SchemaCollector(collected));
        return collected;
    }();
    return schema;
}

struct StreamedField;

// A record's object as the parser gave it: one field for each key its rules read.
struct StreamedObject
{
    const RecordSchema* schema = nullptr;
    std::vector<StreamedField> fields;

    void reset(const RecordSchema& of);
};

struct StreamedElement
{
    boost::json::kind kind = boost::json::kind::null;
    // Filled when the element is an object.
    StreamedObject object;
};

// The value of one key of a record as the parser gave it (the last one, when a key repeats,
// as in a parsed object).
struct StreamedField
{
    bool present = false;
    boost::json::kind kind = boost::json::kind::null;
    bool flag = false;
    qint64 whole = 0;
    double number = 0.0;
    // A text as UTF-8: a view of the body, or (when it had escapes) of own. It is made a
    // QString only when a rule reads it, straight into the record.
    boost::json::string_view raw;
    std::string own;
    bool isOwn = false;
    // A list or an object under a key read as one value.
    boost::json::value tree;
    // A list under a key read as records: its first elementCount elements (the vector is
    // kept from record to record).
    std::vector<StreamedElement> elements;
    std::size_t elementCount = 0;
};

void StreamedObject::reset(const RecordSchema& of)
{
    schema = &of;
    fields.resize(of.keys.size());
    for (StreamedField& field : fields)
        field.present = false;
}

boost::json::string_view textOf(const StreamedField& field)
{
    return field.isOwn ? boost::json::string_view(field.own) : field.raw;
}

boost::json::kind jsonFieldKind(const StreamedField& field)
{
    return field.kind;
}
boost::json::kind jsonFieldKind(const StreamedElement& element)
{
    return element.kind;
}
QString jsonFieldText(const StreamedField& field)
{
    return toQString(textOf(field));
}
double jsonFieldNumber(const StreamedField& field)
{
    return field.kind == boost::json::kind::int64 ? static_cast<double>(field.whole) : field.number;
}
qint64 jsonFieldWholeNumber(const StreamedField& field)
{
    return field.whole;
}
QString jsonFieldTextForm(const StreamedField& field)
{
    switch (field.kind) {
    case boost::json::kind::null:
        return QStringLiteral("null");
    case boost::json::kind::bool_:
        return field.flag ? QStringLiteral("true") : QStringLiteral("false");
    case boost::json::kind::int64:
        return QString::number(field.whole);
    case boost::json::kind::uint64:
    case boost::json::kind::double_:
        return decimalText(field.number);
    case boost::json::kind::string:
        return toQString(textOf(field));
    case boost::json::kind::array:
    case boost::json::kind::object:
        return jsonTextForm(field.tree);
    }
    return QString();
}

// The record rules over a streamed object, with JsonObjectReader's texts.
class StreamedRecordReader
{
public:
    StreamedRecordReader(const StreamedObject& object, const char* recordName)
        : m_object(object)
        , m_recordName(recordName)
    {
    }

    const char* recordName() const { return m_recordName; }

    const StreamedField* find(std::string_view key) const
    {
        const int index = m_object.schema->indexOf(boost::json::string_view(key.data(), key.size()), m_hint);
        if (index < 0)
            return nullptr;
        const StreamedField& field = m_object.fields[static_cast<std::size_t>(index)];
        return field.present ? &field : nullptr;
    }
    [[noreturn]] void failKind(std::string_view key, const char* expected, const StreamedField* value) const
    {
        failJsonFieldKind(m_recordName, key, expected, value ? &value->kind : nullptr);
    }

    bool isAbsent(std::string_view key) const { return jsonrules::isAbsent(*this, key); }
    QString textOr(std::string_view key, const QString& fallback) const
    {
        return jsonrules::textOr(*this, key, fallback);
    }
    std::optional<QString> optionalText(std::string_view key) const { return jsonrules::optionalText(*this, key); }
    QString textForm(std::string_view key) const { return jsonrules::textForm(*this, key); }
    std::optional<double> optionalNumber(std::string_view key) const { return jsonrules::optionalNumber(*this, key); }
    qint64 wholeNumberOr(std::string_view key, qint64 fallback) const
    {
        return jsonrules::wholeNumberOr(*this, key, fallback);
    }
    std::optional<qint64> optionalWholeNumber(std::string_view key) const
    {
        return jsonrules::optionalWholeNumber(*this, key);
    }
    // As JsonObjectReader::recordListOr: missing or null gives an empty list, another kind
    // than a list fails.
    template<typename R> QList<R> recordListOr(std::string_view key) const
    {
        const StreamedField* value = find(key);
        if (!value || value->kind == boost::json::kind::null)
            return {};
        if (value->kind != boost::json::kind::array)
            failKind(key, "a list", value);
        const auto first = value->elements.begin();
        struct Range
        {
            std::vector<StreamedElement>::const_iterator b, e;
            auto begin() const { return b; }
            auto end() const { return e; }
            std::size_t size() const { return static_cast<std::size_t>(e - b); }
        };
        const Range elements {first, first + static_cast<std::ptrdiff_t>(value->elementCount)};
        return jsonrules::recordsOf<R>(*this, key, elements,
            [](const StreamedElement& element) { return R::read(StreamedRecordReader(element.object, R::TypeName)); });
    }

private:
    const StreamedObject& m_object;
    const char* m_recordName;
    mutable std::size_t m_hint = 0;
};

// What a reader saw of the parts the download reads; a repeated key replaces what
// its earlier value gave, as in a parsed object.
struct ItemDownloadShape
{
    boost::json::kind rootKind = boost::json::kind::null;
    bool hasDetails = false;
    bool detailsIsObject = false;
    bool hasData = false;
    bool dataIsList = false;
    bool hasCatId = false;
    boost::json::kind catIdKind = boost::json::kind::null;
    QString catId;
    QList<ItemModel> items;
    // The first element of data that cannot be read, and whether it was not an object.
    std::optional<QString> itemError;
    bool itemNotAnObject = false;
};

// Follows the parser's events, keeping only what the download reads: the items of
// details.data are read as they end, other values are skipped without being built.
class ItemDownloadHandler
{
public:
    static constexpr std::size_t max_object_size = JsonValueBuilder::max_object_size;
    static constexpr std::size_t max_array_size = JsonValueBuilder::max_array_size;
    static constexpr std::size_t max_key_size = JsonValueBuilder::max_key_size;
    static constexpr std::size_t max_string_size = JsonValueBuilder::max_string_size;

    ItemDownloadHandler() { m_frames.reserve(16); }

    ItemDownloadShape& shape() { return m_shape; }
    QString catIdText() const { return toQString(textOf(m_catIdField)); }
    // The body being parsed: the texts without escapes are views of it.
    void setInput(QByteArrayView body) { m_input = body; }

    bool on_document_begin(boost::system::error_code&) { return true; }
    bool on_document_end(boost::system::error_code&) { return true; }

    bool on_object_begin(boost::system::error_code& ec)
    {
        if (inTree())
            return ++m_treeDepth, m_tree->on_object_begin(ec);
        begin(boost::json::kind::object);
        return true;
    }
    bool on_object_end(std::size_t n, boost::system::error_code& ec)
    {
        if (inTree())
            return endTree(m_tree->on_object_end(n, ec));
        end();
        return true;
    }
    bool on_array_begin(boost::system::error_code& ec)
    {
        if (inTree())
            return ++m_treeDepth, m_tree->on_array_begin(ec);
        begin(boost::json::kind::array);
        return true;
    }
    bool on_array_end(std::size_t n, boost::system::error_code& ec)
    {
        if (inTree())
            return endTree(m_tree->on_array_end(n, ec));
        end();
        return true;
    }
    bool on_key_part(boost::json::string_view s, std::size_t n, boost::system::error_code& ec)
    {
        if (inTree())
            return m_tree->on_key_part(s, n, ec);
        m_key.append(s.data(), s.size());
        return true;
    }
    bool on_key(boost::json::string_view s, std::size_t n, boost::system::error_code& ec)
    {
        if (inTree())
            return m_tree->on_key(s, n, ec);
        if (m_key.empty()) {
            takeKey(s);
        } else {
            m_key.append(s.data(), s.size());
            takeKey(m_key);
            m_key.clear();
        }
        return true;
    }
    bool on_string_part(boost::json::string_view s, std::size_t n, boost::system::error_code& ec)
    {
        if (inTree())
            return m_tree->on_string_part(s, n, ec);
        if (!m_stringOpen) {
            m_stringOpen = true;
            m_stringTarget = fieldFor(boost::json::kind::string);
        }
        if (m_stringTarget)
            m_string.append(s.data(), s.size());
        return true;
    }
    bool on_string(boost::json::string_view s, std::size_t n, boost::system::error_code& ec)
    {
        if (inTree())
            return m_tree->on_string(s, n, ec);
        if (!m_stringOpen)
            m_stringTarget = fieldFor(boost::json::kind::string);
        m_stringOpen = false;
        if (!m_stringTarget)
            return true;
        StreamedField& field = *m_stringTarget;
        const std::less<const char*> before;
        if (m_string.empty() && !before(s.data(), m_input.begin()) && !before(m_input.end(), s.data() + s.size())) {
            field.raw = s;
            field.isOwn = false;
        } else {
            field.own.assign(m_string);
            field.own.append(s.data(), s.size());
            field.isOwn = true;
            m_string.clear();
        }
        return true;
    }
    bool on_number_part(boost::json::string_view s, boost::system::error_code& ec)
    {
        if (inTree())
            return m_tree->on_number_part(s, ec);
        m_number.append(s.data(), s.size());
        return true;
    }
    bool on_int64(std::int64_t i, boost::json::string_view s, boost::system::error_code& ec)
    {
        if (inTree())
            return m_tree->on_int64(i, s, ec);
        m_number.clear();
        if (StreamedField* field = fieldFor(boost::json::kind::int64))
            field->whole = i;
        return true;
    }
    bool on_uint64(std::uint64_t u, boost::json::string_view s, boost::system::error_code& ec)
    {
        if (inTree())
            return m_tree->on_uint64(u, s, ec);
        m_number.clear();
        if (StreamedField* field = fieldFor(boost::json::kind::double_))
            field->number = unsignedJsonInteger(u);
        return true;
    }
    bool on_double(double d, boost::json::string_view s, boost::system::error_code& ec)
    {
        if (inTree())
            return m_tree->on_double(d, s, ec);
        const double exact = exactJsonDouble(m_number, d, s);
        if (StreamedField* field = fieldFor(boost::json::kind::double_))
            field->number = exact;
        return true;
    }
    bool on_bool(bool b, boost::system::error_code& ec)
    {
        if (inTree())
            return m_tree->on_bool(b, ec);
        if (StreamedField* field = fieldFor(boost::json::kind::bool_))
            field->flag = b;
        return true;
    }
    bool on_null(boost::system::error_code& ec)
    {
        if (inTree())
            return m_tree->on_null(ec);
        fieldFor(boost::json::kind::null);
        return true;
    }
    bool on_comment_part(boost::json::string_view, boost::system::error_code&) { return true; }
    bool on_comment(boost::json::string_view, boost::system::error_code&) { return true; }

private:
    enum class Frame { Root, Details, Data, Record, RecordList, Skip, Tree };
    // The keys the download reads above the items.
    enum Role { Other = -1, Details = 0, Data = 1, CatId = 2 };

    struct State
    {
        Frame frame;
        // Record: the object filled; RecordList: the field whose elements are filled.
        StreamedObject* object = nullptr;
        StreamedField* list = nullptr;
        const RecordSchema* schema = nullptr;
        // The key whose value comes next: a Role, or a field of the record (-1: none read).
        int key = -1;
        std::size_t hint = 0;
    };

    bool inTree() const { return !m_frames.empty() && m_frames.back().frame == Frame::Tree; }

    void takeKey(boost::json::string_view key)
    {
        State& top = m_frames.back();
        switch (top.frame) {
        case Frame::Root:
            top.key = key == "details" ? Details : Other;
            break;
        case Frame::Details:
            top.key = key == "data" ? Data : key == "cat_id" ? CatId : Other;
            break;
        case Frame::Record:
            top.key = top.schema->indexOf(key, top.hint);
            break;
        default:
            break;
        }
    }

    // Where the value now starting goes; its kind is noted on the way. Returns the field of
    // a record that takes a scalar, else nullptr.
    StreamedField* fieldFor(boost::json::kind kind)
    {
        if (m_frames.empty()) {
            m_shape.rootKind = kind;
            return nullptr;
        }
        State& top = m_frames.back();
        switch (top.frame) {
        case Frame::Root:
            if (top.key == Details) {
                m_shape.hasDetails = true;
                m_shape.detailsIsObject = kind == boost::json::kind::object;
                m_shape.hasData = false;
                m_shape.hasCatId = false;
            }
            return nullptr;
        case Frame::Details:
            if (top.key == Data) {
                m_shape.hasData = true;
                m_shape.dataIsList = kind == boost::json::kind::array;
                m_shape.items.clear();
                m_shape.itemError.reset();
                m_shape.itemNotAnObject = false;
            } else if (top.key == CatId) {
                m_shape.hasCatId = true;
                m_shape.catIdKind = kind;
                if (kind == boost::json::kind::string)
                    return &m_catIdField;
            }
            return nullptr;
        case Frame::Data:
            if (kind != boost::json::kind::object && !m_shape.itemError) {
                m_shape.itemError = QString::fromLatin1(itemNotObject);
                m_shape.itemNotAnObject = true;
            }
            return nullptr;
        case Frame::Record: {
            if (top.key < 0)
                return nullptr;
            StreamedField& field = top.object->fields[static_cast<std::size_t>(top.key)];
            field.present = true;
            field.kind = kind;
            return &field;
        }
        case Frame::RecordList: {
            StreamedField& list = *top.list;
            if (list.elementCount == list.elements.size())
                list.elements.emplace_back();
            list.elements[list.elementCount++].kind = kind;
            return nullptr;
        }
        case Frame::Skip:
        case Frame::Tree:
            return nullptr;
        }
        return nullptr;
    }

    // A list or an object starts.
    void begin(boost::json::kind kind)
    {
        const bool isObject = kind == boost::json::kind::object;
        if (m_frames.empty()) {
            fieldFor(kind);
            m_frames.push_back({isObject ? Frame::Root : Frame::Skip});
            return;
        }
        const State top = m_frames.back();
        StreamedField* field = fieldFor(kind);
        switch (top.frame) {
        case Frame::Root:
            m_frames.push_back({top.key == Details && isObject ? Frame::Details : Frame::Skip});
            return;
        case Frame::Details:
            m_frames.push_back({top.key == Data && !isObject ? Frame::Data : Frame::Skip});
            return;
        case Frame::Data:
            if (isObject && !m_shape.itemError) {
                m_item.reset(schemaOf<ItemModel>());
                m_frames.push_back({Frame::Record, &m_item, nullptr, m_item.schema});
            } else {
                m_frames.push_back({Frame::Skip});
            }
            return;
        case Frame::Record: {
            if (!field) {
                m_frames.push_back({Frame::Skip});
                return;
            }
            const RecordSchema* records = top.schema->keys[static_cast<std::size_t>(top.key)].records;
            if (records) {
                // A list of records is captured element by element; anything else under
                // its key only needs its kind.
                field->elementCount = 0;
                m_frames.push_back({isObject ? Frame::Skip : Frame::RecordList, nullptr, field, records});
                return;
            }
            // A list or object where the rules take one value: built whole, as the tree
            // reader would hold it.
            m_treeTarget = field;
            m_tree = std::make_unique<JsonValueBuilder>(boost::json::storage_ptr());
            m_frames.push_back({Frame::Tree});
            m_treeDepth = 1;
            boost::system::error_code ignored;
            if (isObject)
                m_tree->on_object_begin(ignored);
            else
                m_tree->on_array_begin(ignored);
            return;
        }
        case Frame::RecordList:
            if (isObject) {
                StreamedElement& element = top.list->elements[top.list->elementCount - 1];
                element.object.reset(*top.schema);
                m_frames.push_back({Frame::Record, &element.object, nullptr, top.schema});
            } else {
                m_frames.push_back({Frame::Skip});
            }
            return;
        case Frame::Skip:
        case Frame::Tree:
            m_frames.push_back({Frame::Skip});
            return;
        }
    }

    // A list or an object ends.
    void end()
    {
        const Frame ended = m_frames.back().frame;
        m_frames.pop_back();
        if (ended == Frame::Record && m_frames.back().frame == Frame::Data)
            readItem();
    }

    bool endTree(bool ok)
    {
        if (--m_treeDepth == 0) {
            m_frames.pop_back();
            m_treeTarget->tree = m_tree->release();
            m_tree.reset();
            m_treeTarget = nullptr;
        }
        return ok;
    }

    void readItem()
    {
        try {
            m_shape.items.append(ItemModel::read(StreamedRecordReader(m_item, ItemModel::TypeName)));
        } catch (const JsonReadError& error) {
            m_shape.itemError = error.message();
        }
    }

    ItemDownloadShape m_shape;
    std::vector<State> m_frames;
    StreamedObject m_item;
    StreamedField m_catIdField;
    std::string m_key;
    std::string m_string;
    std::string m_number;
    bool m_stringOpen = false;
    StreamedField* m_stringTarget = nullptr;
    QByteArrayView m_input;
    std::unique_ptr<JsonValueBuilder> m_tree;
    StreamedField* m_treeTarget = nullptr;
    int m_treeDepth = 0;
};

} // namespace

namespace {

// The checks of the download in their order, over what either reader saw.
ItemDownloadReply decide(ItemDownloadShape&& shape)
{
    if (shape.rootKind != boost::json::kind::object)
        JsonObjectReader::failNotObject(shape.rootKind, ReplyEnvelope::Name);
    if (!shape.hasDetails || !shape.detailsIsObject)
        throw ItemDownloadError(detailsNotObject);
    ItemDownloadReply reply;
    if (!shape.hasData)
        return reply;
    if (!shape.dataIsList)
        reply.error = QString::fromLatin1(dataNotList);
    else if (shape.hasCatId && shape.catIdKind != boost::json::kind::string)
        reply.error = QString::fromLatin1(catIdNotText);
    else if (shape.itemError) {
        reply.error = *shape.itemError;
        reply.errorIsRecord = !shape.itemNotAnObject;
    }
    if (reply.error)
        return reply;
    reply.hasData = true;
    if (shape.hasCatId)
        reply.catId = std::move(shape.catId);
    reply.items = std::move(shape.items);
    return reply;
}

} // namespace

ItemDownloadReply ItemDownloadReply::fromBody(const QByteArray& body)
{
    boost::json::basic_parser<ItemDownloadHandler> parser(jsonParseOptions());
    parser.handler().setInput(body);
    runJsonParser(parser, body);
    ItemDownloadShape& shape = parser.handler().shape();
    if (shape.hasCatId && shape.catIdKind == boost::json::kind::string)
        shape.catId = parser.handler().catIdText();
    return decide(std::move(shape));
}

ItemDownloadReply ItemDownloadReply::fromEnvelope(const ReplyEnvelope& envelope)
{
    ItemDownloadShape shape;
    shape.rootKind = boost::json::kind::object;
    const boost::json::value* details = envelope.details();
    shape.hasDetails = details;
    shape.detailsIsObject = details && details->is_object();
    if (shape.detailsIsObject) {
        const boost::json::object& object = details->get_object();
        const boost::json::value* data = object.if_contains("data");
        shape.hasData = data;
        shape.dataIsList = data && data->is_array();
        if (const boost::json::value* catId = object.if_contains("cat_id")) {
            shape.hasCatId = true;
            shape.catIdKind = catId->kind();
            if (catId->is_string())
                shape.catId = toQString(catId->get_string());
        }
        if (shape.dataIsList) {
            for (const boost::json::value& element : data->get_array()) {
                if (!element.is_object()) {
                    shape.itemError = QString::fromLatin1(itemNotObject);
                    shape.itemNotAnObject = true;
                    break;
                }
                try {
                    shape.items.append(ItemModel::fromJson(element.get_object()));
                } catch (const JsonReadError& error) {
                    shape.itemError = error.message();
                    break;
                }
            }
        }
    }
    return decide(std::move(shape));
}

void ItemDownloadReply::throwIfBroken() const
{
    if (!error)
        return;
    if (errorIsRecord)
        throw JsonReadError(*error);
    throw ItemDownloadError(error->toStdString());
}
