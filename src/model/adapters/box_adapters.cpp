#include "model/adapters/box_adapters.h"

#include "store/box_store.h"

using namespace boxfield;

QString boxfield::kindName(const BoxValue& value)
{
    using Kind = BoxValue::Kind;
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

CategoryModelAdapter::CategoryModelAdapter()
    : FieldListAdapter({
        text("cat_id", &CategoryModel::cat_id),
        text("category_name", &CategoryModel::category_name),
        text("category_description", &CategoryModel::category_description),
        text("photo", &CategoryModel::photo),
        text("dish", &CategoryModel::dish),
        text("category_name_trans", &CategoryModel::category_name_trans),
        text("category_description_trans", &CategoryModel::category_description_trans),
        text("photo_url", &CategoryModel::photo_url),
        text("dish_list", &CategoryModel::dish_list),
        text("item_count", &CategoryModel::item_count),
    })
{
}

ItemModelAdapter::ItemModelAdapter()
    : FieldListAdapter({
        optionalText("item_id", &ItemModel::item_id),
        optionalText("cat_id", &ItemModel::cat_id),
        optionalText("item_name", &ItemModel::item_name),
        optionalText("item_description", &ItemModel::item_description),
        optionalText("discount", &ItemModel::discount),
        optionalText("dish", &ItemModel::dish),
        optionalText("photo", &ItemModel::photo),
        optionalText("item_name_trans", &ItemModel::item_name_trans),
        optionalText("item_description_trans", &ItemModel::item_description_trans),
        optionalText("photo_url", &ItemModel::photo_url),
        optionalRecordList("prices", &ItemModel::prices),
        optionalText("icon_dish", &ItemModel::icon_dish),
        optionalText("barcode", &ItemModel::barcode),
        optionalInteger("single_item", &ItemModel::single_item),
    })
{
}

PriceAdapter::PriceAdapter()
    : FieldListAdapter({
        optionalText("price", &Price::price),
        optionalText("formatted_price", &Price::formatted_price),
        optionalText("discount", &Price::discount),
        optionalReal("discount_price", &Price::discount_price),
        optionalText("formatted_discount_price", &Price::formatted_discount_price),
        optionalText("size", &Price::size),
        optionalInteger("size_id", &Price::size_id),
        optionalText("size_trans", &Price::size_trans),
        optionalText("variableprice", &Price::variableprice),
    })
{
}

ItemDetailsModelAdapter::ItemDetailsModelAdapter()
    : FieldListAdapter({
        optionalText("merchant_id", &ItemDetailsModel::merchant_id),
        optionalText("catId", &ItemDetailsModel::catId),
        optionalText("item_id", &ItemDetailsModel::item_id),
        optionalText("item_name", &ItemDetailsModel::item_name),
        optionalText("item_description", &ItemDetailsModel::item_description),
        optionalText("item_name_trans", &ItemDetailsModel::item_name_trans),
        optionalText("item_description_trans", &ItemDetailsModel::item_description_trans),
        optionalText("discount", &ItemDetailsModel::discount),
        optionalText("photo", &ItemDetailsModel::photo),
        optionalRecordList("prices", &ItemDetailsModel::prices),
        optionalMap("cooking_ref", &ItemDetailsModel::cooking_ref),
        optionalText("cooking_ref_trans", &ItemDetailsModel::cooking_ref_trans),
        optionalRecordList("addon_item", &ItemDetailsModel::addon_item),
        optionalMap("ingredients", &ItemDetailsModel::ingredients),
        optionalText("spicydish", &ItemDetailsModel::spicydish),
        optionalText("dish", &ItemDetailsModel::dish),
        optionalText("two_flavors", &ItemDetailsModel::two_flavors),
        optionalText("gallery_photo", &ItemDetailsModel::gallery_photo),
        optionalText("not_available", &ItemDetailsModel::not_available),
        optionalList("dish_list", &ItemDetailsModel::dish_list),
        optionalList("gallery", &ItemDetailsModel::gallery),
        optionalBool("multiple_price", &ItemDetailsModel::multiple_price),
        optionalText("barcode", &ItemDetailsModel::barcode),
        optionalText("is_variable_price", &ItemDetailsModel::is_variable_price),
    })
{
}

ReviewListModelAdapter::ReviewListModelAdapter()
    : FieldListAdapter({
        optionalText("id", &ReviewListModel::id),
        optionalText("merchant_id", &ReviewListModel::merchant_id),
        optionalText("client_id", &ReviewListModel::client_id),
        optionalText("review", &ReviewListModel::review),
        optionalText("rating", &ReviewListModel::rating),
        optionalText("as_anonymous", &ReviewListModel::as_anonymous),
        optionalDateTime("date_created", &ReviewListModel::date_created),
        optionalText("customer_name", &ReviewListModel::customer_name),
        optionalText("avatar", &ReviewListModel::avatar),
        optionalText("date_posted", &ReviewListModel::date_posted),
        optionalList("reply", &ReviewListModel::reply),
    })
{
}

AddonItemAdapter::AddonItemAdapter()
    : FieldListAdapter({
        optionalText("subcat_id", &AddonItem::subcat_id),
        optionalText("subcat_name", &AddonItem::subcat_name),
        optionalText("subcat_name_trans", &AddonItem::subcat_name_trans),
        optionalText("multi_option", &AddonItem::multi_option),
        optionalText("multi_option_val", &AddonItem::multi_option_val),
        optionalText("two_flavor_position", &AddonItem::two_flavor_position),
        optionalText("require_addons", &AddonItem::require_addons),
        optionalRecordList("sub_item", &AddonItem::sub_item),
    })
{
}

SubItemAdapter::SubItemAdapter()
    : FieldListAdapter({
        optionalText("sub_item_id", &SubItem::sub_item_id),
        optionalText("sub_item_name", &SubItem::sub_item_name),
        optionalText("item_description", &SubItem::item_description),
        optionalText("price", &SubItem::price),
        optionalText("photo", &SubItem::photo),
        optionalText("sub_item_name_trans", &SubItem::sub_item_name_trans),
        optionalText("item_description_trans", &SubItem::item_description_trans),
        optionalText("pretty_price", &SubItem::pretty_price),
    })
{
}

UserDetailsModelAdapter::UserDetailsModelAdapter()
    : FieldListAdapter({
        text("merchant_id", &UserDetailsModel::merchant_id),
        text("name", &UserDetailsModel::name),
        text("type", &UserDetailsModel::type),
        text("pos_key", &UserDetailsModel::pos_key),
        text("contact_email", &UserDetailsModel::contact_email),
        text("pos_user_id", &UserDetailsModel::pos_user_id),
    })
{
}

CartItemAdapter::CartItemAdapter()
    : FieldListAdapter({
        text("category_id", &CartItem::category_id),
        text("item_id", &CartItem::item_id),
        text("item_name", &CartItem::item_name),
        text("photo", &CartItem::photo),
        text("price", &CartItem::price),
        text("qty", &CartItem::qty),
        text("row", &CartItem::row),
        text("table_number", &CartItem::table_number),
        text("notes", &CartItem::notes),
        text("total_price", &CartItem::total_price),
        text("discount", &CartItem::discount),
        optionalMap("sub_item", &CartItem::sub_item),
        optionalMap("addon_qty", &CartItem::addon_qty),
        optionalText("variable_price", &CartItem::variable_price),
    })
{
}

namespace {

std::vector<Field<CustomerDetailsModel>> customerFields()
{
    std::vector<Field<CustomerDetailsModel>> fields;
    for (const auto& field : CustomerDetailsModel::fields())
        fields.push_back(field.secret ? secretText(field.key, field.member) : text(field.key, field.member));
    return fields;
}

} // namespace

CustomerDetailsModelAdapter::CustomerDetailsModelAdapter()
    : FieldListAdapter(customerFields())
{
}

TableDetailsModelAdapter::TableDetailsModelAdapter()
    : FieldListAdapter({
        text("id", &TableDetailsModel::id),
        text("m_id", &TableDetailsModel::m_id),
        text("m_user_id", &TableDetailsModel::m_user_id),
        text("name", &TableDetailsModel::name),
        text("date_created", &TableDetailsModel::date_created),
    })
{
}

PaymentOptionModelAdapter::PaymentOptionModelAdapter()
    : FieldListAdapter({
        optionalText("payment_code", &PaymentOptionModel::payment_code),
        optionalText("payment_name", &PaymentOptionModel::payment_name),
        optionalText("payment_logo", &PaymentOptionModel::payment_logo),
    })
{
}

PrinterDataModelAdapter::PrinterDataModelAdapter()
    : FieldListAdapter({
        optionalInteger("id", &PrinterDataModel::id),
        optionalText("deviceName", &PrinterDataModel::deviceName),
        optionalText("address", &PrinterDataModel::address),
        optionalText("port", &PrinterDataModel::port),
        optionalText("vendorId", &PrinterDataModel::vendorId),
        optionalText("productId", &PrinterDataModel::productId),
        optionalBool("isBle", &PrinterDataModel::isBle),
        printerType("typePrinter", &PrinterDataModel::typePrinter),
        optionalBool("state", &PrinterDataModel::state),
    })
{
}

MerchantInfoAdapter::MerchantInfoAdapter()
    : FieldListAdapter({
        text("merchant_name", &MerchantInfo::merchant_name),
        text("contact_phone", &MerchantInfo::contact_phone),
        text("address", &MerchantInfo::address),
        text("cuisine", &MerchantInfo::cuisine),
        text("free_delivery", &MerchantInfo::free_delivery),
        optionalRecord("ratings", &MerchantInfo::ratings),
        text("rating_text", &MerchantInfo::rating_text),
        text("background_image", &MerchantInfo::background_image),
        text("latitude", &MerchantInfo::latitude),
        text("lontitude", &MerchantInfo::lontitude),
        text("merchant_tax_number", &MerchantInfo::merchant_tax_number),
        recordList("opening_hours", &MerchantInfo::opening_hours),
        optionalRecord("payment_list", &MerchantInfo::payment_list),
        text("information", &MerchantInfo::information),
    })
{
}

RatingsAdapter::RatingsAdapter()
    : FieldListAdapter({
        text("ratings", &Ratings::ratings),
        text("votes", &Ratings::votes),
    })
{
}

PaymentListAdapter::PaymentListAdapter()
    : FieldListAdapter({
        text("cod", &PaymentList::cod),
        text("poli", &PaymentList::poli),
        text("pyr", &PaymentList::pyr),
    })
{
}

OpeningHourAdapter::OpeningHourAdapter()
    : FieldListAdapter({
        text("day", &OpeningHour::day),
        text("hours", &OpeningHour::hours),
        text("open_text", &OpeningHour::open_text),
    })
{
}

void MyPrinterTypeAdapter::write(BoxWriter& writer, const BoxRecord& record) const
{
    writer.writeByte(quint8(static_cast<const MyPrinterTypeRecord&>(record).value));
}

bool MyPrinterTypeAdapter::check(BoxReader& reader) const
{
    // Every byte reads.
    reader.readByte();
    return true;
}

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
    default:
        record->value = MyPrinterType::bluetooth;
        break;
    }
    return record;
}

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
