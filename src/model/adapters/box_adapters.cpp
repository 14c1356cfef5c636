/*
 * Lays out each record type as a table of fields, where a field's position in the table is the
 * index byte stored before its value. The constructors only build these tables; the
 * FieldListAdapter base does the writing and reading from them, looking up the adapters of nested
 * records in the registry while it works. Field names are not stored and serve error texts, so a
 * name may change freely, while moving, inserting or removing an entry changes the meaning of
 * boxes already written. The printer type stands apart with a hand-written body of one byte.
 * registerBoxAdapters has to run before a box is opened.
 */
#include "model/adapters/box_adapters.h"

#include "store/box_store.h"

using namespace boxfield;

// Words the "holds ..." half of a read error: mismatch() and readRecordListStraight put the result
// in Mismatch::found, and failField sets it beside the field's expected kind. A null stored for
// cat_id gives "field 0 (cat_id) holds null, not a text". A missing index has no value to pass
// here, so mismatch() says "nothing" itself.
QString boxfield::kindName(const BoxValue& value)
{
    using Kind = BoxValue::Kind;
    // There is no default case, so a kind without a case of its own falls out of the switch to the
    // last return.
    switch (value.kind()) {
    case Kind::Null:
        return QStringLiteral("null");
    case Kind::Integer:
        return QStringLiteral("an integer");
    case Kind::Double:
        return QStringLiteral("a double");
    case Kind::Bool:
        return QStringLiteral("a bool");
    case Kind::String:
        return QStringLiteral("a text");
    case Kind::Bytes:
        return QStringLiteral("bytes");
    case Kind::IntegerList:
        return QStringLiteral("a list of integers");
    case Kind::DoubleList:
        return QStringLiteral("a list of doubles");
    case Kind::BoolList:
        return QStringLiteral("a list of bools");
    case Kind::StringList:
        return QStringLiteral("a list of texts");
    case Kind::List:
        return QStringLiteral("a list");
    case Kind::Map:
        return QStringLiteral("a map");
    case Kind::ReferenceList:
        return QStringLiteral("a list of references");
    // Both stored forms of a date share one wording, as optionalDateTime accepts either of them.
    case Kind::LocalDateTime:
    case Kind::DateTime:
        return QStringLiteral("a date and time");
    case Kind::BigInteger:
        return QStringLiteral("a big integer");
    case Kind::Record:
        return QStringLiteral("a record");
    }
    return QStringLiteral("an unknown value");
}

// Every field is a required text, at index 0 (cat_id) to 9 (item_count). A body that lacks one of
// them fails to read, so a field added later should be an optional kind at the end if stored
// categories are still to open; a reader with a shorter table skips the extra index.
CategoryModelAdapter::CategoryModelAdapter()
    : FieldListAdapter(fieldList(
        text<&CategoryModel::cat_id>("cat_id"),
        text<&CategoryModel::category_name>("category_name"),
        text<&CategoryModel::category_description>("category_description"),
        text<&CategoryModel::photo>("photo"),
        text<&CategoryModel::dish>("dish"),
        text<&CategoryModel::category_name_trans>("category_name_trans"),
        text<&CategoryModel::category_description_trans>("category_description_trans"),
        text<&CategoryModel::photo_url>("photo_url"),
        text<&CategoryModel::dish_list>("dish_list"),
        text<&CategoryModel::item_count>("item_count")
    ))
{
}

// All fields are optional, so a body with no pairs at all still reads. prices, at index 10, keeps
// absent and empty apart: an absent list is written as null, an empty one as a list with count 0.
// Its elements are written and read through the registered PriceAdapter.
ItemModelAdapter::ItemModelAdapter()
    : FieldListAdapter(fieldList(
        optionalText<&ItemModel::item_id>("item_id"),
        optionalText<&ItemModel::cat_id>("cat_id"),
        optionalText<&ItemModel::item_name>("item_name"),
        optionalText<&ItemModel::item_description>("item_description"),
        optionalText<&ItemModel::discount>("discount"),
        optionalText<&ItemModel::dish>("dish"),
        optionalText<&ItemModel::photo>("photo"),
        optionalText<&ItemModel::item_name_trans>("item_name_trans"),
        optionalText<&ItemModel::item_description_trans>("item_description_trans"),
        optionalText<&ItemModel::photo_url>("photo_url"),
        optionalRecordList<&ItemModel::prices>("prices"),
        optionalText<&ItemModel::icon_dish>("icon_dish"),
        optionalText<&ItemModel::barcode>("barcode"),
        optionalInteger<&ItemModel::single_item>("single_item")
    ))
{
}

// Numbers take ten bytes here: the index, a type byte and eight bytes of a double. A
// discount_price of 2.5 is index 3, type 2, then 2.5; a size_id of 7 is index 6, type 1, then 7.0,
// so integers are exact up to 2^53.
PriceAdapter::PriceAdapter()
    : FieldListAdapter(fieldList(
        optionalText<&Price::price>("price"),
        optionalText<&Price::formatted_price>("formatted_price"),
        optionalText<&Price::discount>("discount"),
        optionalReal<&Price::discount_price>("discount_price"),
        optionalText<&Price::formatted_discount_price>("formatted_discount_price"),
        optionalText<&Price::size>("size"),
        optionalInteger<&Price::size_id>("size_id"),
        optionalText<&Price::size_trans>("size_trans"),
        optionalText<&Price::variableprice>("variableprice")
    ))
{
}

// Entries given a member pointer as an ordinary argument (the maps and plain lists) have no
// compiled write: writeBody hands the cursor back to the writer, goes through writeField and takes
// the cursor again. The maps must have text keys, and one other key makes the whole field a
// mismatch. The plain lists put no condition on their elements.
ItemDetailsModelAdapter::ItemDetailsModelAdapter()
    : FieldListAdapter(fieldList(
        optionalText<&ItemDetailsModel::merchant_id>("merchant_id"),
        optionalText<&ItemDetailsModel::catId>("catId"),
        optionalText<&ItemDetailsModel::item_id>("item_id"),
        optionalText<&ItemDetailsModel::item_name>("item_name"),
        optionalText<&ItemDetailsModel::item_description>("item_description"),
        optionalText<&ItemDetailsModel::item_name_trans>("item_name_trans"),
        optionalText<&ItemDetailsModel::item_description_trans>("item_description_trans"),
        optionalText<&ItemDetailsModel::discount>("discount"),
        optionalText<&ItemDetailsModel::photo>("photo"),
        optionalRecordList<&ItemDetailsModel::prices>("prices"),
        optionalMap("cooking_ref", &ItemDetailsModel::cooking_ref),
        optionalText<&ItemDetailsModel::cooking_ref_trans>("cooking_ref_trans"),
        optionalRecordList<&ItemDetailsModel::addon_item>("addon_item"),
        optionalMap("ingredients", &ItemDetailsModel::ingredients),
        optionalText<&ItemDetailsModel::spicydish>("spicydish"),
        optionalText<&ItemDetailsModel::dish>("dish"),
        optionalText<&ItemDetailsModel::two_flavors>("two_flavors"),
        optionalText<&ItemDetailsModel::gallery_photo>("gallery_photo"),
        optionalText<&ItemDetailsModel::not_available>("not_available"),
        optionalList("dish_list", &ItemDetailsModel::dish_list),
        optionalList("gallery", &ItemDetailsModel::gallery),
        optionalBool<&ItemDetailsModel::multiple_price>("multiple_price"),
        optionalText<&ItemDetailsModel::barcode>("barcode"),
        optionalText<&ItemDetailsModel::is_variable_price>("is_variable_price")
    ))
{
}

// date_created, at index 6, is stored as milliseconds since the epoch and a UTC flag. A time in
// another zone or with a fixed offset keeps its instant but reads back as local time.
ReviewListModelAdapter::ReviewListModelAdapter()
    : FieldListAdapter(fieldList(
        optionalText<&ReviewListModel::id>("id"),
        optionalText<&ReviewListModel::merchant_id>("merchant_id"),
        optionalText<&ReviewListModel::client_id>("client_id"),
        optionalText<&ReviewListModel::review>("review"),
        optionalText<&ReviewListModel::rating>("rating"),
        optionalText<&ReviewListModel::as_anonymous>("as_anonymous"),
        optionalDateTime("date_created", &ReviewListModel::date_created),
        optionalText<&ReviewListModel::customer_name>("customer_name"),
        optionalText<&ReviewListModel::avatar>("avatar"),
        optionalText<&ReviewListModel::date_posted>("date_posted"),
        optionalList("reply", &ReviewListModel::reply)
    ))
{
}

// sub_item nests a further list inside what is already an element of ItemDetailsModel's
// addon_item. Each such list adds two levels of depth, one for the list and one for its record,
// which counts against maxBoxValueDepth.
AddonItemAdapter::AddonItemAdapter()
    : FieldListAdapter(fieldList(
        optionalText<&AddonItem::subcat_id>("subcat_id"),
        optionalText<&AddonItem::subcat_name>("subcat_name"),
        optionalText<&AddonItem::subcat_name_trans>("subcat_name_trans"),
        optionalText<&AddonItem::multi_option>("multi_option"),
        optionalText<&AddonItem::multi_option_val>("multi_option_val"),
        optionalText<&AddonItem::two_flavor_position>("two_flavor_position"),
        optionalText<&AddonItem::require_addons>("require_addons"),
        optionalRecordList<&AddonItem::sub_item>("sub_item")
    ))
{
}

SubItemAdapter::SubItemAdapter()
    : FieldListAdapter(fieldList(
        optionalText<&SubItem::sub_item_id>("sub_item_id"),
        optionalText<&SubItem::sub_item_name>("sub_item_name"),
        optionalText<&SubItem::item_description>("item_description"),
        optionalText<&SubItem::price>("price"),
        optionalText<&SubItem::photo>("photo"),
        optionalText<&SubItem::sub_item_name_trans>("sub_item_name_trans"),
        optionalText<&SubItem::item_description_trans>("item_description_trans"),
        optionalText<&SubItem::pretty_price>("pretty_price")
    ))
{
}

// pos_key uses text, not secretText: secretText would store "" and the sealed key would be lost on
// the next read.
UserDetailsModelAdapter::UserDetailsModelAdapter()
    : FieldListAdapter(fieldList(
        text<&UserDetailsModel::merchant_id>("merchant_id"),
        text<&UserDetailsModel::name>("name"),
        text<&UserDetailsModel::type>("type"),
        text<&UserDetailsModel::pos_key>("pos_key"),
        text<&UserDetailsModel::contact_email>("contact_email"),
        text<&UserDetailsModel::pos_user_id>("pos_user_id")
    ))
{
}

// The first eleven fields are required and the last three optional, so a body that ends after
// discount, at index 10, still reads, with sub_item, addon_qty and variable_price absent.
CartItemAdapter::CartItemAdapter()
    : FieldListAdapter(fieldList(
        text<&CartItem::category_id>("category_id"),
        text<&CartItem::item_id>("item_id"),
        text<&CartItem::item_name>("item_name"),
        text<&CartItem::photo>("photo"),
        text<&CartItem::price>("price"),
        text<&CartItem::qty>("qty"),
        text<&CartItem::row>("row"),
        text<&CartItem::table_number>("table_number"),
        text<&CartItem::notes>("notes"),
        text<&CartItem::total_price>("total_price"),
        text<&CartItem::discount>("discount"),
        optionalMap("sub_item", &CartItem::sub_item),
        optionalMap("addon_qty", &CartItem::addon_qty),
        optionalText<&CartItem::variable_price>("variable_price")
    ))
{
}

namespace {

// Builds the table at run time from the model's own field list, whose order therefore fixes the
// stored indexes. Field keeps the key as a bare pointer, so the key's characters must outlive the
// adapter.
std::vector<Field<CustomerDetailsModel>> customerFields()
{
    std::vector<Field<CustomerDetailsModel>> fields;
    // A secret field gets no straight member, so writeField falls back to its write function,
    // which ignores the record and gives "". A straight member there would put the real value in
    // the box. Reading is the same for both kinds.
    for (const auto& field : CustomerDetailsModel::fields())
        fields.push_back(field.secret ? secretText(field.key, field.member) : text(field.key, field.member));
    return fields;
}

} // namespace

// Passing a plain vector selects the constructor that leaves m_writeBody null, so write takes
// these records field by field through writeField.
CustomerDetailsModelAdapter::CustomerDetailsModelAdapter()
    : FieldListAdapter(customerFields())
{
}

// date_created is a required text here, unlike the date value of the same name in ReviewListModel,
// so it is stored exactly as the record holds it.
TableDetailsModelAdapter::TableDetailsModelAdapter()
    : FieldListAdapter(fieldList(
        text<&TableDetailsModel::id>("id"),
        text<&TableDetailsModel::m_id>("m_id"),
        text<&TableDetailsModel::m_user_id>("m_user_id"),
        text<&TableDetailsModel::name>("name"),
        text<&TableDetailsModel::date_created>("date_created")
    ))
{
}

// An absent field still takes its place in the body: with all three absent, it is the count 3
// followed by the pairs 0 0, 1 0, 2 0, each an index and a null.
PaymentOptionModelAdapter::PaymentOptionModelAdapter()
    : FieldListAdapter(fieldList(
        optionalText<&PaymentOptionModel::payment_code>("payment_code"),
        optionalText<&PaymentOptionModel::payment_name>("payment_name"),
        optionalText<&PaymentOptionModel::payment_logo>("payment_logo")
    ))
{
}

// typePrinter, at index 7, is the one required field: a null or missing value there fails the read
// although all the others may be absent. It is stored as a nested record, which is why
// MyPrinterTypeAdapter is registered as well.
PrinterDataModelAdapter::PrinterDataModelAdapter()
    : FieldListAdapter(fieldList(
        optionalInteger<&PrinterDataModel::id>("id"),
        optionalText<&PrinterDataModel::deviceName>("deviceName"),
        optionalText<&PrinterDataModel::address>("address"),
        optionalText<&PrinterDataModel::port>("port"),
        optionalText<&PrinterDataModel::vendorId>("vendorId"),
        optionalText<&PrinterDataModel::productId>("productId"),
        optionalBool<&PrinterDataModel::isBle>("isBle"),
        printerType("typePrinter", &PrinterDataModel::typePrinter),
        optionalBool<&PrinterDataModel::state>("state")
    ))
{
}

// ratings and payment_list may be null or missing, but opening_hours may not: a merchant without
// hours needs an empty list.
MerchantInfoAdapter::MerchantInfoAdapter()
    : FieldListAdapter(fieldList(
        text<&MerchantInfo::merchant_name>("merchant_name"),
        text<&MerchantInfo::contact_phone>("contact_phone"),
        text<&MerchantInfo::address>("address"),
        text<&MerchantInfo::cuisine>("cuisine"),
        text<&MerchantInfo::free_delivery>("free_delivery"),
        optionalRecord("ratings", &MerchantInfo::ratings),
        text<&MerchantInfo::rating_text>("rating_text"),
        text<&MerchantInfo::background_image>("background_image"),
        text<&MerchantInfo::latitude>("latitude"),
        text<&MerchantInfo::lontitude>("lontitude"),
        text<&MerchantInfo::merchant_tax_number>("merchant_tax_number"),
        recordList<&MerchantInfo::opening_hours>("opening_hours"),
        optionalRecord("payment_list", &MerchantInfo::payment_list),
        text<&MerchantInfo::information>("information")
    ))
{
}

// Both texts are required, so while a merchant may have no ratings record, one that is present
// must be complete.
RatingsAdapter::RatingsAdapter()
    : FieldListAdapter(fieldList(
        text<&Ratings::ratings>("ratings"),
        text<&Ratings::votes>("votes")
    ))
{
}

PaymentListAdapter::PaymentListAdapter()
    : FieldListAdapter(fieldList(
        text<&PaymentList::cod>("cod"),
        text<&PaymentList::poli>("poli"),
        text<&PaymentList::pyr>("pyr")
    ))
{
}

// Each element of opening_hours must hold all three texts; one bad element fails the whole list,
// as no partial list is kept.
OpeningHourAdapter::OpeningHourAdapter()
    : FieldListAdapter(fieldList(
        text<&OpeningHour::day>("day"),
        text<&OpeningHour::hours>("hours"),
        text<&OpeningHour::open_text>("open_text")
    ))
{
}

// The cast is unchecked, so the caller must pass a MyPrinterTypeRecord. The enumerator's number
// itself is stored, which ties the numbering of MyPrinterType to the cases in read.
void MyPrinterTypeAdapter::write(BoxWriter& writer, const BoxRecord& record) const
{
    writer.writeByte(quint8(static_cast<const MyPrinterTypeRecord&>(record).value));
}

// Must consume exactly what read consumes, one byte, or the reader would stand at the wrong place
// for the value that follows.
bool MyPrinterTypeAdapter::check(BoxReader& reader) const
{
    // Every byte reads.
    reader.readByte();
    return true;
}

// Maps the byte case by case instead of casting it, so the result is always a named enumerator. A
// stored 7 becomes bluetooth, and writing that record again replaces the 7 with bluetooth's own
// number.
std::shared_ptr<BoxRecord> MyPrinterTypeAdapter::read(BoxReader& reader) const
{
    auto record = std::make_shared<MyPrinterTypeRecord>();
    switch (reader.readByte()) {
    case 1:
        record->value = MyPrinterType::usb;
        break;
    case 2:
        record->value = MyPrinterType::network;
        break;
    // Takes byte 0 as well as unknown ones; check can accept every byte because of this case.
    default:
        record->value = MyPrinterType::bluetooth;
        break;
    }
    return record;
}

// The order of the calls does not matter to nested records, since adapters find each other by type
// id when they read or write, not when they are built. A new record type needs its own line here.
void registerBoxAdapters(BoxStore& store)
{
    store.registerAdapter(std::make_shared<PriceAdapter>());
    store.registerAdapter(std::make_shared<RatingsAdapter>());
    store.registerAdapter(std::make_shared<SubItemAdapter>());
    store.registerAdapter(std::make_shared<CartItemAdapter>());
    store.registerAdapter(std::make_shared<AddonItemAdapter>());
    store.registerAdapter(std::make_shared<ItemModelAdapter>());
    store.registerAdapter(std::make_shared<CategoryModelAdapter>());
    store.registerAdapter(std::make_shared<ReviewListModelAdapter>());
    store.registerAdapter(std::make_shared<UserDetailsModelAdapter>());
    store.registerAdapter(std::make_shared<ItemDetailsModelAdapter>());
    store.registerAdapter(std::make_shared<TableDetailsModelAdapter>());
    store.registerAdapter(std::make_shared<PaymentOptionModelAdapter>());
    store.registerAdapter(std::make_shared<CustomerDetailsModelAdapter>());
    store.registerAdapter(std::make_shared<PrinterDataModelAdapter>());
    store.registerAdapter(std::make_shared<MerchantInfoAdapter>());
    store.registerAdapter(std::make_shared<OpeningHourAdapter>());
    store.registerAdapter(std::make_shared<PaymentListAdapter>());
    store.registerAdapter(std::make_shared<MyPrinterTypeAdapter>());
}
