/*
 * Checks how the model records are turned into box bytes and back by the adapters that
 * registerBoxAdapters puts into a store. Sample records come from the builders at the top; the
 * tests compare their bytes with fixed hex, read hand-made bodies that bend the rules, and send
 * records through a box file and a reopen. Two stores are at work: m_codec encodes and decodes in
 * memory from initTestCase on, while m_store is made anew for each test over a folder of its own.
 * The hex rows pin the stored format, so a change that breaks them also concerns files already on
 * disk.
 */
#include "model/adapters/box_adapters.h"
#include "store/box.h"
#include "store/box_store.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using boxfield::recordValue;

// Lets a BoxValue be a column of the data tables, whose cells are held through Qt's meta-type
// system.
Q_DECLARE_METATYPE(BoxValue)

namespace {

// Spaces only group the digits for the reader and are taken out first: "2F 02" gives the two bytes
// 0x2F and 0x02.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

Ratings ratings(const QString& value, const QString& votes)
{
    Ratings r;
    r.ratings = value;
    r.votes = votes;
    return r;
}

// The id, address, port and state stay unset, and printerListFrame expects them in the file as
// nulls. isBle is set to false, which is stored as a value and not as a null.
PrinterDataModel discoveredUsbPrinter()
{
    PrinterDataModel p;
    p.deviceName = u"POS-80"_s;
    p.vendorId = u"1155"_s;
    p.productId = u"22339"_s;
    p.isBle = false;
    p.typePrinter = MyPrinterType::usb;
    return p;
}

// The ten fields are required texts. The empty category_description_trans has to be stored as a
// text of length 0, because a null there is refused on reading.
CategoryModel category()
{
    CategoryModel c;
    c.cat_id = u"12"_s;
    c.category_name = u"Pizza &amp; Pasta"_s;
    c.category_description = u"Stone oven"_s;
    c.photo = u"pizza.png"_s;
    c.dish = u"[]"_s;
    c.category_name_trans = u"{}"_s;
    c.category_description_trans = QString();
    c.photo_url = u"https://example.test/pizza.png"_s;
    c.dish_list = u"1,2"_s;
    c.item_count = u"7"_s;
    return c;
}

// Without a discount the real field stays absent, which differs from a discount of 0.
// formatted_discount_price and size_trans are left unset, so a price mixes present and absent
// fields.
Price price(const char* amount, std::optional<double> discount)
{
    Price p;
    p.price = QString::fromLatin1(amount);
    p.formatted_price = u"&#36;"_s + p.price.value();
    p.discount = u"0"_s;
    p.discount_price = discount;
    p.size = u"Large"_s;
    p.size_id = 3;
    p.variableprice = u"0"_s;
    return p;
}

// discount holds an empty text while dish and photo are absent; the two must stay apart over a
// reopen. Of the two prices, one has a discount price and one has none.
ItemModel item()
{
    ItemModel i;
    i.item_id = u"101"_s;
    i.cat_id = u"12"_s;
    i.item_name = u"Margherita"_s;
    i.item_description = u"Tomato, mozzarella"_s;
    i.discount = QString();
    i.photo_url = u"https://example.test/m.png"_s;
    i.prices = QList<Price> {price("12.5", 10.0), price("9", std::nullopt)};
    i.barcode = u"4006381333931"_s;
    i.single_item = 2;
    return i;
}

// The keys 9, 10, 1 are in neither numeric nor text order, so a map that sorted them on the way
// would show. The null value and the nested list check that values of other kinds survive inside a
// map.
BoxValue::Map orderedMap()
{
    // Key order as the server sent it, and 2 apart from 2.0.
    return {{u"9"_s, u"Rare"_s}, {u"10"_s, qint64 {2}}, {u"1"_s, 2.0}, {u"x"_s, BoxValue()},
        {u"nested"_s, BoxValue::List {true, u"a"_s}}};
}

SubItem subItem()
{
    SubItem s;
    s.sub_item_id = u"5"_s;
    s.sub_item_name = u"Olives"_s;
    s.price = u"1.5"_s;
    s.pretty_price = u"&#36;1.50"_s;
    return s;
}

// One filled sub item is followed by a default one, so the list has to keep an element that
// carries no content.
AddonItem addonItem()
{
    AddonItem a;
    a.subcat_id = u"3"_s;
    a.subcat_name = u"Toppings"_s;
    a.multi_option = u"custom"_s;
    a.multi_option_val = u"2"_s;
    a.require_addons = u"2"_s;
    a.sub_item = QList<SubItem> {subItem(), SubItem()};
    return a;
}

// ingredients is an empty map and gallery an empty list, which must not read back as absent.
// dish_list mixes an integer, a real and a text, so the element kinds have to be kept one by one.
ItemDetailsModel itemDetails()
{
    ItemDetailsModel d;
    d.merchant_id = u"m1"_s;
    d.catId = u"12"_s;
    d.item_id = u"101"_s;
    d.item_name = u"Margherita"_s;
    d.prices = QList<Price> {price("12.5", std::nullopt)};
    d.cooking_ref = orderedMap();
    d.addon_item = QList<AddonItem> {addonItem()};
    d.ingredients = BoxValue::Map {};
    d.dish_list = BoxValue::List {qint64 {1}, 2.5, u"three"_s};
    d.gallery = BoxValue::List {};
    d.multiple_price = true;
    d.is_variable_price = u"1"_s;
    return d;
}

// The date ends in 123 milliseconds, which a format of whole seconds would lose.
ReviewListModel review()
{
    ReviewListModel r;
    r.id = u"r1"_s;
    r.review = u"Great"_s;
    r.date_created = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    r.reply = BoxValue::List {u"Thanks"_s};
    return r;
}

UserDetailsModel user()
{
    UserDetailsModel u;
    u.merchant_id = u"m1"_s;
    u.name = u"Ana"_s;
    u.type = u"cashier"_s;
    u.pos_key = u"qs1:sealed"_s;
    u.contact_email = u"ana@example.test"_s;
    u.pos_user_id = u"7"_s;
    return u;
}

CartItem cartItem()
{
    CartItem c;
    c.category_id = u"12"_s;
    c.item_id = u"101"_s;
    c.item_name = u"Margherita"_s;
    c.price = u"12.5|Large|3"_s;
    c.qty = u"2.0"_s;
    c.row = u"0"_s;
    c.notes = u"no basil"_s;
    c.total_price = u"25.0"_s;
    c.sub_item = orderedMap();
    c.addon_qty = BoxValue::Map {{u"5"_s, u"1"_s}};
    c.variable_price = std::nullopt;
    return c;
}

CustomerDetailsModel customer()
{
    CustomerDetailsModel c;
    // Each value is built from the field's own key, so the values can be told apart and searched
    // for in the written bytes. Walking fields() also takes in a field that is added later.
    for (const auto& field : CustomerDetailsModel::fields())
        c.*field.member = QString::fromLatin1(field.key) + u"-value"_s;
    return c;
}

TableDetailsModel table()
{
    TableDetailsModel t;
    t.id = u"4"_s;
    t.m_id = u"m1"_s;
    t.m_user_id = u"7"_s;
    t.name = u"Terrace 4"_s;
    t.date_created = u"2024-01-01 10:00:00"_s;
    return t;
}

PaymentOptionModel paymentOption()
{
    PaymentOptionModel p;
    p.payment_code = u"windcave"_s;
    p.payment_name = u"Card"_s;
    return p;
}

MerchantInfo merchantInfo()
{
    MerchantInfo m;
    m.merchant_name = u"Quendry Pizza"_s;
    m.contact_phone = u"+64 9 555"_s;
    m.address = u"1 Main St"_s;
    m.ratings = ratings(u"4.5"_s, u"12"_s);
    m.lontitude = u"174.7"_s;
    OpeningHour h;
    h.day = u"monday"_s;
    h.hours = u"9-5"_s;
    h.open_text = u"Open"_s;
    m.opening_hours = {h, OpeningHour()};
    PaymentList pl;
    pl.cod = u"yes"_s;
    m.payment_list = pl;
    m.information = u"Since 1990"_s;
    return m;
}

// Copies the record out of the value, or gives nullopt when the value holds no R. Callers check
// that first, so a wrong record type fails the test instead of dereferencing null.
template<typename R> std::optional<R> recordOf(const BoxValue& value)
{
    auto r = value.record<R>();
    return r ? std::optional<R>(*r) : std::nullopt;
}

// ---- random records: texts of any length in ASCII, Latin, CJK and beyond the BMP (surrogate pairs)

QString randomText(QRandomGenerator& random)
{
    // Gives 0 to 39 characters, so empty texts and texts on both sides of the short-text border
    // come up.
    const int size = int(random.bounded(40));
    // About one text in three is plain ASCII throughout, from 0x20 to 0x7E; the others mix their
    // characters one by one.
    const bool ascii = random.bounded(3) == 0;
    QString text;
    for (int i = 0; i < size; ++i) {
        if (ascii) {
            text += QChar(char16_t(0x20 + random.bounded(95)));
            continue;
        }
        switch (random.bounded(6)) {
        case 0:
            text += QChar(u'\u00e9');
            break;
        case 1:
            text += QChar(char16_t(0x4e00 + random.bounded(100)));
            break;
        case 2:
            // One character but two UTF-16 units, so a text can end up longer in units than size.
            text += QString::fromUcs4(U"\U0001F600", 1);
            break;
        default:
            text += QChar(char16_t(u'a' + random.bounded(26)));
        }
    }
    return text;
}

std::optional<QString> randomOptionalText(QRandomGenerator& random)
{
    // About one in four is absent. A present text can still be empty, so both cases are met.
    return random.bounded(4) == 0 ? std::nullopt : std::optional<QString>(randomText(random));
}

Price randomPrice(QRandomGenerator& random)
{
    Price p;
    // The braces deduce a single member-pointer type, so only the optional texts can stand here;
    // the real and the integer are set on their own below.
    for (auto member : {&Price::price, &Price::formatted_price, &Price::discount, &Price::formatted_discount_price,
             &Price::size, &Price::size_trans, &Price::variableprice})
        p.*member = randomOptionalText(random);
    if (random.bounded(2))
        p.discount_price = random.generateDouble() * 100;
    if (random.bounded(2))
        p.size_id = qint64(random.bounded(100000));
    return p;
}

ItemModel randomItem(QRandomGenerator& random)
{
    ItemModel i;
    for (auto member : {&ItemModel::item_id, &ItemModel::cat_id, &ItemModel::item_name, &ItemModel::item_description,
             &ItemModel::discount, &ItemModel::dish, &ItemModel::photo, &ItemModel::item_name_trans,
             &ItemModel::item_description_trans, &ItemModel::photo_url, &ItemModel::icon_dish, &ItemModel::barcode})
        i.*member = randomOptionalText(random);
    // The price list is absent in about one item of four; otherwise it has 0 to 3 prices, so an
    // empty list and no list both occur.
    if (random.bounded(4)) {
        QList<Price> prices;
        for (int k = int(random.bounded(4)); k > 0; --k)
            prices.append(randomPrice(random));
        i.prices = prices;
    }
    if (random.bounded(2))
        i.single_item = qint64(random.bounded(3));
    return i;
}

CustomerDetailsModel randomCustomer(QRandomGenerator& random)
{
    CustomerDetailsModel c;
    // These texts are required, so none is left out; the secret ones are filled too, which gives
    // the write something to drop.
    for (const auto& field : CustomerDetailsModel::fields())
        c.*(field.member) = randomText(random);
    return c;
}

} // namespace

class TestBoxAdapters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void goldenBytes_data();
    void goldenBytes();
    void recordTextFieldsAreTextValues_data();
    void recordTextFieldsAreTextValues();
    void printerListFrame();
    void customerSecretsWrittenEmpty();

    void strictRead_data();
    void strictRead();
    void readRules();
    void readsAsTheFieldMapDid_data();
    void readsAsTheFieldMapDid();
    void undecodableRecordFailsTheOpen();
    void recordFieldsCountAsALevel_data();
    void recordFieldsCountAsALevel();
    void recordListsFindTheirOwnAdapter();

    void everyRecordSurvivesAReopen();
    void randomRecordsSurviveAReopen();

private:
    // To be called again after reopen(), which replaces the store behind the reference.
    BoxStore& store() { return *m_store; }
    // Gives the bytes of one value with its type byte in front, but without key, length or CRC;
    // frameOf() adds those.
    QByteArray encode(const BoxValue& value)
    {
        BoxWriter writer(m_codec->adapters());
        writer.writeValue(value);
        return writer.bytes();
    }
    // Reads a single value and throws BoxError on bytes it refuses. Bytes left over behind the
    // value go unnoticed here; tests that care about them use a BoxReader and its remaining().
    BoxValue decode(const QByteArray& bytes)
    {
        BoxReader reader(m_codec->adapters(), bytes.constData(), bytes.size());
        return reader.readValue();
    }
    // A record body of the given pairs, with their count unless another is given.
    QByteArray body(int typeId, const QList<std::pair<int, BoxValue>>& fields, int count = -1)
    {
        BoxWriter writer(m_codec->adapters());
        // A record's type byte is its type id plus 32: id 2 of Price is written as 34, or 22 in
        // hex.
        writer.writeByte(quint8(typeId + 32));
        writer.writeFieldCount(count < 0 ? int(fields.size()) : count);
        // Pairs go out in the order given, repeated indexes and wrong kinds of value included, so
        // a test can build bodies that break the reading rules.
        for (const auto& [index, value] : fields)
            writer.writeField(index, value);
        return writer.bytes();
    }
    // Indexes run from 0 to count - 1, so a pair's position in the list is also its index. Callers
    // rely on that when they replace or remove one.
    QList<std::pair<int, BoxValue>> texts(int count, const QString& text = u"t"_s)
    {
        QList<std::pair<int, BoxValue>> fields;
        for (int i = 0; i < count; ++i)
            fields.append({i, text});
        return fields;
    }
    // One whole frame of a key and the given value bytes, its length and CRC right.
    QByteArray frameOf(const BoxKey& key, const QByteArray& value)
    {
        BoxWriter writer(m_codec->adapters());
        writer.writeKey(key);
        QByteArray frame;
        // The length counts itself and the CRC. The printer frame further down has 4 + 3 for the
        // key + 54 for the value + 4 = 65, stored low byte first as 41 00 00 00.
        const quint32 length = quint32(4 + writer.bytes().size() + value.size() + 4);
        for (int i = 0; i < 4; ++i)
            frame.append(char((length >> (8 * i)) & 0xFF));
        frame += writer.bytes() + value;
        // Taken over the length, key and value together, so it has to wait until they are in the
        // frame and must not cover itself.
        const quint32 crc = boxCrc32(frame.constData(), frame.size());
        for (int i = 0; i < 4; ++i)
            frame.append(char((crc >> (8 * i)) & 0xFF));
        return frame;
    }
    // The file has to be in place before the box is opened. Its name is the box name in lower
    // case: strict.box belongs to the box Strict.
    void writeBoxFile(const QString& fileName, const QByteArray& bytes)
    {
        QFile file(m_dir->filePath(fileName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    void reopen()
    {
        // The old store goes before the new one is made, so its files and locks are let go and
        // what is read next comes from disk. The adapters follow at once, because opening a box
        // already checks the records in it.
        m_store.reset();
        m_store = std::make_unique<BoxStore>(m_dir->path());
        registerBoxAdapters(*m_store);
    }

    // Encodes and decodes for the data tables, which run before init(); opens no box.
    QTemporaryDir m_codecDir;
    std::unique_ptr<BoxStore> m_codec;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<BoxStore> m_store;
};

void TestBoxAdapters::initTestCase()
{
    QVERIFY(m_codecDir.isValid());
    m_codec = std::make_unique<BoxStore>(m_codecDir.path());
    registerBoxAdapters(*m_codec);
}

void TestBoxAdapters::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    reopen();
}

void TestBoxAdapters::cleanup()
{
    // The store goes first, since it may still have files open in the folder that is then deleted.
    m_store.reset();
    m_dir.reset();
}

void TestBoxAdapters::goldenBytes_data()
{
    QTest::addColumn<BoxValue>("value");
    QTest::addColumn<QByteArray>("bytes");

    // 2F is 47, type id 15 plus 32, and 02 is the number of fields. Then come index 00, 04 for a
    // text, the length 3 low byte first and the characters "4.5"; index 01 holds "12" in the same
    // way.
    QTest::newRow("ratings 4.5 and 12") << recordValue(ratings(u"4.5"_s, u"12"_s))
                                        << hex("2F 02 00 04 03000000 342E35 01 04 02000000 3132");
    MyPrinterTypeRecord usb;
    usb.value = MyPrinterType::usb;
    // 32 is 50, type id 18 plus 32. A single value byte follows, with no field count and no index.
    QTest::newRow("printer type usb") << recordValue(usb) << hex("32 01");

    // An absent field is its index and 00. In "0A 0A 00000000" the first 0A is index 10, the
    // second marks a list, and the count is 0, so an empty price list differs from a null one.
    ItemModel noPrices;
    noPrices.prices = QList<Price>();
    QTest::newRow("item with an empty price list") << recordValue(
        noPrices) << hex("21 0E 0000 0100 0200 0300 0400 0500 0600 0700 0800 0900 0A 0A 00000000 0B00 0C00 0D00");

    // A list of records is written as the list value of the same records would be.
    ItemModel twoPrices;
    twoPrices.prices = QList<Price> {price("9.50", 1.5), price("12", std::nullopt)};
    QTest::newRow("item with two prices") << recordValue(twoPrices)
                                          << hex("21 0E 0000 0100 0200 0300 0400 0500 0600 0700 0800 0900 0A")
            + encode(BoxValue::List {recordValue(twoPrices.prices->at(0)), recordValue(twoPrices.prices->at(1))})
            + hex("0B00 0C00 0D00");
    // Required texts left unset are written as texts of length 0 (04 00000000), not as nulls.
    // Index 0B holds the two opening hours, and their expected bytes come from encoding the same
    // records as an ordinary list.
    MerchantInfo hours;
    OpeningHour monday;
    monday.day = u"monday"_s;
    hours.opening_hours = {monday, OpeningHour()};
    QTest::newRow("merchant info with opening hours")
        << recordValue(hours)
        << hex("2E 0E 00 0400000000 01 0400000000 02 0400000000 03 0400000000 04 0400000000 05 00"
               " 06 0400000000 07 0400000000 08 0400000000 09 0400000000 0A 0400000000 0B")
            + encode(BoxValue::List {recordValue(hours.opening_hours.at(0)), recordValue(hours.opening_hours.at(1))})
            + hex("0C 00 0D 0400000000");

    // Only index 05, the ratings, and 0C, the payment list, are null. The opening hours at 0B are
    // written as a list of count 0, because reading refuses a null there.
    QTest::newRow("merchant info without ratings and payment list")
        << recordValue(MerchantInfo())
        << hex("2E 0E 00 0400000000 01 0400000000 02 0400000000 03 0400000000 04 0400000000 05 00"
               " 06 0400000000 07 0400000000 08 0400000000 09 0400000000 0A 0400000000"
               " 0B 0A 00000000 0C 00 0D 0400000000");
}

void TestBoxAdapters::goldenBytes()
{
    QFETCH(BoxValue, value);
    QFETCH(QByteArray, bytes);
    // Compared as spaced hex, so a failure prints readable bytes.
    QCOMPARE(encode(value).toHex(' '), bytes.toHex(' '));
}

void TestBoxAdapters::recordTextFieldsAreTextValues_data()
{
    // Short texts are narrowed apart from long ones: both, and either side of the border,
    // ASCII or not, must come out as the text's own value would.
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("one unit") << u"5"_s;
    QTest::newRow("3 units") << u"abc"_s;
    QTest::newRow("4 units") << u"12.5"_s;
    // These 7 UTF-16 units take 8 bytes in UTF-8, so a count of units used where bytes are meant
    // would show.
    QTest::newRow("7 units, middle not ASCII") << u"Caf\u00e9 au"_s;
    QTest::newRow("8 units") << u"Regular!"_s;
    QTest::newRow("9 units, last beyond Latin-1") << u"Price 10\u20ac"_s;
    QTest::newRow("12 units, middle not ASCII") << u"Jalape\u00f1o dip"_s;
    QTest::newRow("16 units") << u"Grilled chicken!"_s;
    QTest::newRow("17 units") << u"Grilled chicken b"_s;
    QTest::newRow("long") << u"Brioche bun, lettuce, tomato, aioli and a side of chips"_s;
    QTest::newRow("short, last unit not ASCII") << u"4.5\u00e9"_s;
    QTest::newRow("16 units, first not ASCII") << u"\u00e9rilled chicken!"_s;
    QTest::newRow("long, not ASCII") << u"Crème brûlée with a scoop of vanilla 🍮"_s;
}

void TestBoxAdapters::recordTextFieldsAreTextValues()
{
    QFETCH(QString, text);
    // The text's own encoding serves as the yardstick. It is set between the fixed bytes of a
    // ratings record, first as field 0 with "12" after it, then as field 1 at the very end.
    const QByteArray value = encode(BoxValue(text));
    QCOMPARE(encode(recordValue(ratings(text, u"12"_s))).toHex(' '),
        QByteArray(hex("2F 02 00") + value + hex("01 04 02000000 3132")).toHex(' '));
    QCOMPARE(encode(recordValue(ratings(u"12"_s, text))).toHex(' '),
        QByteArray(hex("2F 02 00 04 02000000 3132 01") + value).toHex(' '));
    QCOMPARE(decode(encode(recordValue(ratings(text, text)))).record<Ratings>()->ratings, text);

    // A lone surrogate cannot be stored, in a short text or a long one.
    for (const QString& broken : QStringList {text + QChar(0xD800), QChar(0xDC00) + text}) {
        // The high half stands last and the low half first, so neither can find its partner in the
        // text. If nothing is thrown, caught stays empty and the comparison fails as well.
        QString caught;
        try {
            encode(recordValue(ratings(broken, u"12"_s)));
        } catch (const BoxError& e) {
            caught = e.message();
        }
        QCOMPARE(caught, u"Cannot write text that is not valid Unicode (a lone surrogate)."_s);
    }
}

void TestBoxAdapters::printerListFrame()
{
    // A printer as discovery builds it (no id, port or state), saved under a user's id.
    auto box = store().openBox(u"Printer"_s);
    box->put(u"7"_s, boxfield::recordListValue(QList<PrinterDataModel> {discoveredUsbPrinter()}));
    // The box is still open here, so the put has to have reached the file without a close.
    QFile file(m_dir->filePath(u"printer.box"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The length 41 is 65 bytes. 01 01 37 is the key "7", 0A 01000000 a list of one, and 2D 09 a
    // record of id 13 with nine fields. At index 07 the printer type sits as a record inside the
    // record, 32 01, with its own type byte.
    QCOMPARE(file.readAll().toHex(' '),
        hex("41000000 010137 0A 01000000 2D 09 00 00 01 04 06000000 504F532D3830 02 00 03 00"
            " 04 04 04000000 31313535 05 04 05000000 3232333339 06 03 00 07 32 01 08 00 B1F976FC")
            .toHex(' '));
    reopen();
    const auto printers = store().openBox(u"Printer"_s)->get(u"7"_s).get<BoxValue::List>();
    QCOMPARE(printers.size(), 1);
    const auto read = recordOf<PrinterDataModel>(printers.first());
    QVERIFY(read);
    QCOMPARE(*read, discoveredUsbPrinter());
    // Nulls have to come back as absent values, not as 0 or false.
    QVERIFY(!read->id && !read->port && !read->state);
}

void TestBoxAdapters::customerSecretsWrittenEmpty()
{
    const CustomerDetailsModel c = customer();
    const QByteArray bytes = encode(recordValue(c));
    for (const auto& field : CustomerDetailsModel::fields()) {
        const QByteArray value = (c.*field.member).toUtf8();
        // A secret's text must not occur anywhere in the bytes, while another field's text must be
        // there as UTF-8.
        QCOMPARE(bytes.contains(value), !field.secret);
    }
    const auto read = recordOf<CustomerDetailsModel>(decode(bytes));
    QVERIFY(read);
    // The record still reads as a whole; its secret fields come back as empty texts.
    for (const auto& field : CustomerDetailsModel::fields())
        QCOMPARE((*read).*field.member, field.secret ? QString() : c.*field.member);
}

void TestBoxAdapters::strictRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("reads");

    // Starts from a body that would read and changes a single field, so a refusal can only come
    // from that field.
    auto categoryWith = [&](int index, const BoxValue& value) {
        auto fields = texts(10);
        fields[index].second = value;
        return body(CategoryModel::TypeId, fields);
    };
    QTest::newRow("category: all texts") << categoryWith(0, u"1"_s) << true;
    QTest::newRow("category: null under a text") << categoryWith(3, BoxValue()) << false;
    QTest::newRow("category: number under a text") << categoryWith(0, qint64 {12}) << false;
    QTest::newRow("category: a text missing") << body(CategoryModel::TypeId, texts(9)) << false;

    QTest::newRow("user: null pos_key") << body(
        UserDetailsModel::TypeId, {{0, u"m"_s}, {1, u"n"_s}, {2, u"t"_s}, {3, BoxValue()}, {4, u"e"_s}, {5, u"7"_s}})
                                        << false;

    // The body holds just this one field; the other price fields are optional and read as absent.
    auto priceWith = [&](int index, const BoxValue& value) { return body(Price::TypeId, {{index, value}}, 1); };
    QTest::newRow("price: only one field, others missing") << priceWith(0, u"9"_s) << true;
    QTest::newRow("price: double under optional real") << priceWith(3, 2.5) << true;
    // The integer 2 is not widened to 2.0, and the next row shows that 3.0 is not narrowed to 3
    // either.
    QTest::newRow("price: integer under optional real") << priceWith(3, qint64 {2}) << false;
    QTest::newRow("price: double under optional integer") << priceWith(6, 3.0) << false;
    QTest::newRow("price: bool under optional text") << priceWith(0, true) << false;

    auto itemWith = [&](int index, const BoxValue& value) { return body(ItemModel::TypeId, {{index, value}}, 1); };
    QTest::newRow("item: text under optional integer") << itemWith(13, u"1"_s) << false;
    QTest::newRow("item: prices of prices") << itemWith(10, BoxValue::List {recordValue(Price())}) << true;
    QTest::newRow("item: prices holding a text") << itemWith(10, BoxValue::List {u"9"_s}) << false;
    // A list of records is not enough: each element has to be a Price, and this one is a Ratings.
    QTest::newRow("item: prices holding another record")
        << itemWith(10, BoxValue::List {recordValue(Ratings())}) << false;
    QTest::newRow("item: prices as a map") << itemWith(10, BoxValue::Map {}) << false;

    // Fields 5 and 12, the ratings and the payment list, are null, which is allowed. Field 11, the
    // opening hours, is given as passed or left out entirely, so the body has 14 pairs or 13.
    auto merchant = [&](bool withHours, const BoxValue& hours) {
        QList<std::pair<int, BoxValue>> fields;
        for (int i = 0; i < 14; ++i) {
            if (i == 5 || i == 12)
                fields.append({i, BoxValue()});
            else if (i == 11) {
                if (withHours)
                    fields.append({i, hours});
            } else
                fields.append({i, u"t"_s});
        }
        return body(MerchantInfo::TypeId, fields);
    };
    QTest::newRow("merchant info: no ratings, no payment list") << merchant(true, BoxValue::List {}) << true;
    QTest::newRow("merchant info: opening hours missing") << merchant(false, {}) << false;
    QTest::newRow("merchant info: opening hours null") << merchant(true, BoxValue()) << false;

    // Drops one of the required texts 0 to 10, then adds the two last fields as an empty map and a
    // null. removeAt() can take the index directly because position and index still agree at that
    // point.
    auto cartWithout = [&](int missing) {
        auto fields = texts(11);
        fields.removeAt(missing);
        fields.append({11, BoxValue::Map {}});
        fields.append({12, BoxValue()});
        return body(CartItem::TypeId, fields);
    };
    QTest::newRow("cart item: no qty (index 5)") << cartWithout(5) << false;
    QTest::newRow("cart item: add-ons keyed by a number") << body(
        CartItem::TypeId, texts(11) + QList<std::pair<int, BoxValue>> {{11, BoxValue::Map {{qint64 {1}, u"x"_s}}}})
                                                          << false;

    QTest::newRow("printer: type missing") << body(PrinterDataModel::TypeId, {{1, u"POS"_s}}) << false;
    // The byte for usb is 1, but the field has to hold a printer type record, so a plain integer 1
    // is refused.
    QTest::newRow("printer: type as an integer") << body(PrinterDataModel::TypeId, {{7, qint64 {1}}}) << false;

    QTest::newRow("an index the record does not have is ignored")
        << body(Ratings::TypeId, {{0, u"4"_s}, {1, u"2"_s}, {9, qint64 {5}}}) << true;
    QByteArray cut = encode(recordValue(ratings(u"4.5"_s, u"12"_s)));
    // The last text still claims two characters, and only one byte of them is left.
    cut.chop(1);
    QTest::newRow("body cut short") << cut << false;
}

void TestBoxAdapters::strictRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, reads);
    bool read = true;
    try {
        const BoxValue value = decode(bytes);
        QVERIFY(value.holds<std::shared_ptr<BoxRecord>>());
    } catch (const BoxError& e) {
        read = false;
        QVERIFY(!e.message().isEmpty());
    }
    QCOMPARE(read, reads);

    // An open checks bodies without reading them; the check never takes what the read refuses.
    bool checked = false;
    try {
        BoxReader reader(m_codec->adapters(), bytes.constData(), bytes.size());
        // Having bytes left over counts as not checked, since the value has to fill the whole
        // range.
        checked = reader.checkValue() && reader.remaining() == 0;
    } catch (const BoxError&) {
    }
    // This holds in one direction only: the check may turn down a body that the read accepts, but
    // not the reverse.
    QVERIFY(!checked || reads);

    // A box holding the body opens when the read takes it, and fails to open when not.
    writeBoxFile(u"strict.box"_s, frameOf(u"k"_s, bytes));
    if (reads) {
        auto box = store().openBox(u"Strict"_s);
        const BoxValue value = box->get(u"k"_s);
        QVERIFY(value.holds<std::shared_ptr<BoxRecord>>());
        // Read once, then held: the same record object every time.
        QCOMPARE(box->get(u"k"_s), value);
    } else {
        QVERIFY_THROWS_EXCEPTION(BoxError, store().openBox(u"Strict"_s));
    }
}

void TestBoxAdapters::readRules()
{
    // A later pair of an index replaces the earlier one.
    const auto twice = recordOf<Ratings>(decode(body(Ratings::TypeId, {{0, u"a"_s}, {1, u"b"_s}, {0, u"c"_s}})));
    QVERIFY(twice);
    QCOMPARE(twice->ratings, u"c"_s);

    // A cart line stored without its variable price reads back without one.
    auto fields = texts(11);
    fields.append({11, BoxValue::Map {}});
    // Field 12 holds an empty map here instead of a null, and still has to read as no variable
    // price.
    fields.append({12, BoxValue::Map {}});
    const auto line = recordOf<CartItem>(decode(body(CartItem::TypeId, fields)));
    QVERIFY(line);
    QCOMPARE(line->variable_price, std::nullopt);
    QCOMPARE(line->qty, u"t"_s);

    // Ratings and payment list null read back as absent; the opening hours as an empty list.
    const auto info = recordOf<MerchantInfo>(decode(encode(recordValue(MerchantInfo()))));
    QVERIFY(info);
    QVERIFY(!info->ratings && !info->payment_list);
    QVERIFY(info->opening_hours.isEmpty());

    // Printer type bytes other than 1 and 2 read as bluetooth.
    for (auto [byte, type] : {std::pair {0, MyPrinterType::bluetooth}, {1, MyPrinterType::usb},
             {2, MyPrinterType::network}, {7, MyPrinterType::bluetooth}}) {
        QByteArray bytes;
        // 50 is type id 18 plus 32; the byte behind it is the whole body.
        bytes.append(char(50)).append(char(byte));
        const auto read = recordOf<MyPrinterTypeRecord>(decode(bytes));
        QVERIFY(read);
        QCOMPARE(read->value, type);
    }
    QCOMPARE(myPrinterTypeText(MyPrinterType::usb), u"MyPrinterType.usb"_s);
}

void TestBoxAdapters::readsAsTheFieldMapDid_data()
{
    // Records are read field by field as the pairs come; what they read, and the error that a body
    // they refuse fails with, is what reading every pair into a map first gave.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<BoxValue>("expected"); // null when the read fails
    QTest::addColumn<QString>("error");

    ItemModel emptyPrices;
    emptyPrices.prices = QList<Price>();
    QTest::newRow("item: empty price list, not absent")
        << encode(recordValue(emptyPrices)) << recordValue(emptyPrices) << QString();
    QTest::newRow("item: null prices read as absent")
        << encode(recordValue(ItemModel())) << recordValue(ItemModel()) << QString();
    ItemModel full = item();
    full.prices = QList<Price> {price("9.50", 1.5), price("12", std::nullopt), Price()};
    QTest::newRow("item: three prices, one empty") << encode(recordValue(full)) << recordValue(full) << QString();
    ItemModel onlyId;
    onlyId.item_id = u"7"_s;
    // The integer at index 0 would be refused by itself, but the text "7" that follows takes its
    // place. A mismatch can therefore only be reported once the whole body has been read.
    QTest::newRow("item: a later pair replaces a mismatched one")
        << body(ItemModel::TypeId, {{0, qint64 {12}}, {0, u"7"_s}}) << recordValue(onlyId) << QString();
    QTest::newRow("item: an index it does not have is read past")
        << body(ItemModel::TypeId, {{40, BoxValue::List {u"x"_s}}, {0, u"7"_s}}) << recordValue(onlyId) << QString();
    // The same two pairs the other way round: the last one counts, so the earlier good text does
    // not save the record.
    QTest::newRow("item: a mismatch after a good pair fails")
        << body(ItemModel::TypeId, {{0, u"7"_s}, {0, qint64 {12}}}) << BoxValue()
        << u"Cannot read ItemModel: field 0 (item_id) holds an integer, not a text."_s;
    // Both pairs are wrong and index 6 comes first in the bytes, yet the error has to name index
    // 3, the lower one.
    QTest::newRow("price: the first failing field by index is named")
        << body(Price::TypeId, {{6, 3.0}, {3, qint64 {2}}}) << BoxValue()
        << u"Cannot read Price: field 3 (discount_price) holds an integer, not a double."_s;
    QTest::newRow("category: a required text missing") << body(CategoryModel::TypeId,
        texts(9)) << BoxValue() << u"Cannot read CategoryModel: field 9 (item_count) holds nothing, not a text."_s;
    // The first element is a good Price and the second a text. The error belongs to the item's
    // field and names the kind of the element that did not fit.
    QTest::newRow("item: a price list holding a text names the text")
        << body(ItemModel::TypeId, {{10, BoxValue::List {recordValue(Price()), u"9"_s}}}) << BoxValue()
        << u"Cannot read ItemModel: field 10 (prices) holds a text, not a list of records."_s;
    // The prefix is an item of one field: index 10, a list, one element. The price body behind it
    // has a real at index 6, and its own error has to come through instead of one about the item's
    // list.
    QTest::newRow("item: a price it refuses fails with the price's error")
        << hex("21 01 0A 0A 01000000") + body(Price::TypeId, {{6, 3.0}}) << BoxValue()
        << u"Cannot read Price: field 6 (size_id) holds a double, not an integer."_s;
    // Index 0 already holds the wrong kind, but the bytes run out inside the second text, and that
    // error goes first because a later pair might have put index 0 right.
    QByteArray cut = body(ItemModel::TypeId, {{0, qint64 {12}}, {1, u"long text"_s}});
    cut.chop(3);
    QTest::newRow("item: a body cut short fails as cut, past an earlier mismatch")
        << cut << BoxValue() << u"Not enough bytes available."_s;
}

void TestBoxAdapters::readsAsTheFieldMapDid()
{
    QFETCH(QByteArray, bytes);
    QFETCH(BoxValue, expected);
    QFETCH(QString, error);
    // Both wrong outcomes are caught: a read where an error was expected fails on the error text,
    // and a throw where none was expected fails because its message is compared with an empty one.
    try {
        BoxReader reader(m_codec->adapters(), bytes.constData(), bytes.size());
        const BoxValue value = reader.readValue();
        QVERIFY2(error.isEmpty(), qPrintable(u"read, not failed with: "_s + error));
        QCOMPARE(reader.remaining(), 0);
        // Every field is written, so equal bytes are equal records.
        QCOMPARE(encode(value).toHex(' '), encode(expected).toHex(' '));
    } catch (const BoxError& e) {
        QCOMPARE(e.message(), error);
    }
}

void TestBoxAdapters::undecodableRecordFailsTheOpen()
{
    // A frame whose CRC holds but whose category has a null where a text belongs.
    auto fields = texts(10);
    fields[3].second = BoxValue();
    // The value is a list of one category, so the faulty null lies two levels down and the open
    // has to look that far.
    const QByteArray frame = frameOf(u"categories"_s, hex("0A 01000000") + body(CategoryModel::TypeId, fields));
    writeBoxFile(u"categories.box"_s, frame);
    QFile file(m_dir->filePath(u"categories.box"_s));

    QVERIFY_THROWS_EXCEPTION(BoxError, store().openBox(u"Categories"_s));
    QVERIFY(!store().isBoxOpen(u"Categories"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A refused open must neither shorten nor rewrite the file.
    QCOMPARE(file.readAll(), frame);
}

void TestBoxAdapters::recordFieldsCountAsALevel_data()
{
    // A record's fields are a level below it, written straight from the record or not: a
    // record as deep as a value may go has fields one too deep, and is refused at the put. An
    // item's prices are two levels below it (their list, then each price), their fields three.
    QTest::addColumn<int>("lists");
    QTest::addColumn<QString>("error");
    // With 62 lists around it the record is at level 63 and its fields at 64, the deepest allowed.
    // One more list puts the fields at 65.
    QTest::newRow("record at level 63: written and read") << 62 << QString();
    QTest::newRow("record at level 64: refused") << 63 << u"Value nested too deeply."_s;
}

void TestBoxAdapters::recordFieldsCountAsALevel()
{
    QFETCH(int, lists);
    QFETCH(QString, error);
    ItemModel priced;
    priced.prices = QList<Price> {Price()};
    // The second number is how many more levels lie below the record than below a flat one, and
    // that many lists fewer are wrapped around it. For the item in the first row that is 60 lists:
    // item at 61, price list at 62, price at 63, its fields at 64.
    const QList<std::pair<BoxValue, int>> records {
        {recordValue(ratings(u"4.5"_s, u"12"_s)), 0}, {recordValue(Price()), 0}, {recordValue(priced), 2}};
    for (const auto& [record, below] : records) {
        BoxValue value = record;
        for (int i = 0; i < lists - below; ++i)
            value = BoxValue(BoxValue::List {value});
        QString caught;
        try {
            store().openBox(u"deep"_s)->put(u"k"_s, value);
        } catch (const BoxError& e) {
            caught = e.message();
        }
        QCOMPARE(caught, error);
        reopen();
        const BoxValue read = store().openBox(u"deep"_s)->get(u"k"_s);
        if (error.isEmpty()) {
            QCOMPARE(encode(read).toHex(' '), encode(value).toHex(' '));
        } else {
            // The refused put must have left nothing behind, neither in memory nor in the file
            // just opened again.
            QVERIFY(read.isNull());
        }
        // The next record goes under the same key, so a value left from this round could be taken
        // for its result.
        store().openBox(u"deep"_s)->clear();
    }
}

void TestBoxAdapters::recordListsFindTheirOwnAdapter()
{
    // A list of records is written through its records' own field list only when that is what is
    // registered for their type id: an adapter of another kind under that id is never taken for one.
    class OtherPriceAdapter final : public BoxAdapter
    {
    public:
        int typeId() const override { return Price::TypeId; }
        // Writes a record with no fields, which makes it easy to tell in the bytes from the
        // field-by-field write.
        void write(BoxWriter& writer, const BoxRecord&) const override { writer.writeFieldCount(0); }
        std::shared_ptr<BoxRecord> read(BoxReader&) const override { return std::make_shared<Price>(); }
    };
    BoxAdapterRegistry fieldLists;
    const auto price = std::make_shared<PriceAdapter>();
    fieldLists.registerAdapter(price);
    QCOMPARE(FieldListAdapter<Price>::registeredIn(fieldLists), price.get());
    // A type id with nothing registered gives null in the same way as one with a foreign adapter.
    QCOMPARE(FieldListAdapter<ItemModel>::registeredIn(fieldLists), nullptr);

    BoxAdapterRegistry other;
    other.registerAdapter(std::make_shared<OtherPriceAdapter>());
    other.registerAdapter(std::make_shared<ItemModelAdapter>());
    QCOMPARE(FieldListAdapter<Price>::registeredIn(other), nullptr);
    // The item's prices then go through that adapter's own write: field 10, a list of one record
    // of type byte 34 with no fields.
    ItemModel item;
    item.prices = QList<Price> {Price()};
    BoxWriter writer(other);
    writer.writeValue(recordValue(item));
    QVERIFY2(writer.bytes().contains(QByteArray::fromHex("0a0a01000000"
                                                         "2200")),
        writer.bytes().toHex(' ').constData());
}

void TestBoxAdapters::everyRecordSurvivesAReopen()
{
    MyPrinterTypeRecord network;
    network.value = MyPrinterType::network;
    // Fills the id, address and state that the discovered USB printer leaves out, so these
    // optional fields are also checked with values.
    PrinterDataModel bluetooth;
    bluetooth.deviceName = u"BT-58"_s;
    bluetooth.address = u"00:11:22:33:44:55"_s;
    bluetooth.isBle = true;
    bluetooth.state = true;
    bluetooth.id = 4;

    // The keys tie each entry to its check further down, so a new kind of record needs a line in
    // both places; the count alone would not notice a missing check.
    const QList<std::pair<QString, BoxValue>> stored {
        {u"category"_s, recordValue(category())},
        {u"item"_s, recordValue(item())},
        {u"empty item"_s, recordValue(ItemModel())},
        {u"price"_s, recordValue(price("1.25", 0.5))},
        {u"details"_s, recordValue(itemDetails())},
        {u"empty details"_s, recordValue(ItemDetailsModel())},
        {u"review"_s, recordValue(review())},
        {u"addon"_s, recordValue(addonItem())},
        {u"sub item"_s, recordValue(subItem())},
        {u"user"_s, recordValue(user())},
        {u"cart item"_s, recordValue(cartItem())},
        {u"table"_s, recordValue(table())},
        {u"payment option"_s, recordValue(paymentOption())},
        {u"printer"_s, recordValue(bluetooth)},
        {u"merchant"_s, recordValue(merchantInfo())},
        {u"ratings"_s, recordValue(ratings(u"5"_s, u"1"_s))},
        {u"payment list"_s, recordValue(merchantInfo().payment_list.value())},
        {u"opening hour"_s, recordValue(merchantInfo().opening_hours.first())},
        {u"printer type"_s, recordValue(network)},
        {u"customer"_s, recordValue(customer())},
    };
    {
        // The handle ends with this block, before reopen() replaces the store it came from.
        auto box = store().openBox(u"RoundTrip"_s);
        for (const auto& [key, value] : stored)
            box->put(key, value);
    }
    reopen();
    auto box = store().openBox(u"RoundTrip"_s);
    QCOMPARE(box->count(), int(stored.size()));

    // Gives false both for a record of another type and for one that differs, so the QVERIFY lines
    // below cover type and content at once.
    auto same = [&]<typename R>(const QString& key, const R& expected) {
        const auto read = recordOf<R>(box->get(key));
        if (!read)
            return false;
        return *read == expected;
    };
    QVERIFY(same(u"category"_s, category()));
    QVERIFY(same(u"item"_s, item()));
    QVERIFY(same(u"empty item"_s, ItemModel()));
    QVERIFY(same(u"price"_s, price("1.25", 0.5)));
    QVERIFY(same(u"details"_s, itemDetails()));
    QVERIFY(same(u"empty details"_s, ItemDetailsModel()));
    QVERIFY(same(u"review"_s, review()));
    QVERIFY(same(u"addon"_s, addonItem()));
    QVERIFY(same(u"sub item"_s, subItem()));
    QVERIFY(same(u"user"_s, user()));
    QVERIFY(same(u"cart item"_s, cartItem()));
    QVERIFY(same(u"table"_s, table()));
    QVERIFY(same(u"payment option"_s, paymentOption()));
    QVERIFY(same(u"printer"_s, bluetooth));
    QVERIFY(same(u"merchant"_s, merchantInfo()));
    QVERIFY(same(u"ratings"_s, ratings(u"5"_s, u"1"_s)));
    QVERIFY(same(u"payment list"_s, merchantInfo().payment_list.value()));
    QVERIFY(same(u"opening hour"_s, merchantInfo().opening_hours.first()));
    QVERIFY(same(u"printer type"_s, network));
    // The customer does not come back as it was put: the secret fields are emptied in the expected
    // record first, as the write leaves them out.
    CustomerDetailsModel kept = customer();
    for (const auto& field : CustomerDetailsModel::fields()) {
        if (field.secret)
            kept.*field.member = QString();
    }
    QVERIFY(same(u"customer"_s, kept));

    // The as-sent map keeps its order and its number kinds.
    const auto details = recordOf<ItemDetailsModel>(box->get(u"details"_s));
    const BoxValue::Map& cooking = details->cooking_ref.value();
    QCOMPARE(cooking.at(0).first, BoxValue(u"9"_s));
    QCOMPARE(cooking.at(1).first, BoxValue(u"10"_s));
    QVERIFY(cooking.at(1).second.holds<qint64>());
    QVERIFY(cooking.at(2).second.holds<double>());
}

// Records of every length of text, through the writes compiled for their field lists (and those
// of the price lists inside them), read back after a reopen, in place and read into memory: what
// is read is what was written, but for the customer's secrets, which read empty.
void TestBoxAdapters::randomRecordsSurviveAReopen()
{
    // The seed is fixed, so a run that fails can be repeated with the same records.
    QRandomGenerator random(7);
    QList<QList<ItemModel>> lists;
    QList<CustomerDetailsModel> customers;
    for (int i = 0; i < 300; ++i) {
        QList<ItemModel> list;
        // Gives 0 to 4 items, so empty lists are stored as well.
        for (int k = int(random.bounded(5)); k > 0; --k)
            list.append(randomItem(random));
        lists.append(list);
        customers.append(randomCustomer(random));
    }
    // Lists go under whole numbers and customers under texts, so the two share one box without
    // their keys meeting.
    const auto customerKey = [](int i) { return BoxKey(u"customer %1"_s.arg(i)); };
    {
        auto box = store().openBox(u"Random"_s);
        for (int i = 0; i < lists.size(); ++i) {
            box->put(i, boxfield::recordListValue(lists[i]));
            box->put(customerKey(i), recordValue(customers[i]));
        }
    }
    for (const bool seen : {false, true}) {
        reopen();
        // Sets the file size from which a box is read in place: 0 takes in this file, while no
        // file reaches the maximum, so it is then read into memory. It has to be set between
        // reopen(), which makes a fresh store, and the open it is meant for.
        store().setViewFromBytes(seen ? 0 : std::numeric_limits<qint64>::max());
        auto box = store().openBox(u"Random"_s);
        for (int i = 0; i < lists.size(); ++i) {
            const BoxValue stored = box->get(i);
            const auto& list = stored.get<BoxValue::List>();
            QCOMPARE(list.size(), lists[i].size());
            for (int k = 0; k < list.size(); ++k)
                QVERIFY(*list[k].record<ItemModel>() == lists[i][k]);
            CustomerDetailsModel expected = customers[i];
            for (const auto& field : CustomerDetailsModel::fields()) {
                // The stored customer has its secrets blanked, so the expected copy needs the same
                // before the two can be equal.
                if (field.secret)
                    expected.*(field.member) = QString();
            }
            QVERIFY(*box->get(customerKey(i)).record<CustomerDetailsModel>() == expected);
        }
        box->close();
    }
}

// These tests need no windows, so they run with a plain QCoreApplication and without a display.
QTEST_GUILESS_MAIN(TestBoxAdapters)
#include "tst_box_adapters.moc"
