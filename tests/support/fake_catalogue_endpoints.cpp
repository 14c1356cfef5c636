// The merchant server's menu: the category list with and without item counts, a category's
// items, one item's details, and the item photos it serves itself. The four menu requests
// are GETs with their parameters in the query string.

#include "support/fake_merchant_server.h"
#include "support/json_writer.h"

#include "model/html_entities.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImage>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Null unless the query carries both pos_keys and merchant_id, the merchant id is this merchant's,
// and userByPosKey finds the key. The callers here only test the result for null, so it serves as
// the sign-in check of the menu requests.
const FakeUser* requester(const FakeMerchant& merchant, const RecordedRequest& request)
{
    const std::optional<QString> posKey = request.queryValue(u"pos_keys"_s);
    const std::optional<QString> merchantId = request.queryValue(u"merchant_id"_s);
    if (!posKey || !merchantId || *merchantId != merchant.merchantId)
        return nullptr;
    return merchant.userByPosKey(*posKey);
}

// A reply without data: the terminal shows its title and subtitle.
FakeReply titled(const QString& title, const QString& subTitle)
{
    // The replies that carry data are written with code 1; code 2 marks this kind. The title goes
    // out twice, as msg and again inside details.
    JsonWriter json;
    json.beginObject()
        .member(u"code", 2)
        .member(u"msg", title)
        .key(u"details")
        .beginObject()
        .member(u"title", title)
        .member(u"sub_title", subTitle)
        .endObject()
        .endObject();
    return FakeReply::json(json.text());
}

// The one answer for whatever made requester return null: a missing parameter, another merchant's
// id or an unknown key all look the same to the terminal.
FakeReply notSignedIn()
{
    return titled(u"Session expired"_s, u"Please sign in again"_s);
}

// Keeps the menu order. The pointers lead into merchant.items, so they hold only until that list
// is changed; the callers here use them up before they return. An unknown category gives an empty
// list.
QList<const FakeItem*> itemsOf(const FakeMerchant& merchant, const QString& categoryId)
{
    QList<const FakeItem*> items;
    for (const FakeItem& item : merchant.items)
        if (item.categoryId == categoryId)
            items.append(&item);
    return items;
}

// Scans the list and takes the first match, so item ids have to be unique. Like the pointers from
// itemsOf, the result is valid only while merchant.items stays unchanged.
const FakeItem* itemById(const FakeMerchant& merchant, const QString& id)
{
    for (const FakeItem& item : merchant.items)
        if (item.id == id)
            return &item;
    return nullptr;
}

// An item without sizes is given one unnamed size with id 0 at the item's own price, so
// writePrices has at least one entry to write. As soon as an item has sizes, its own price no
// longer appears in the prices written here.
QList<FakeSize> sizesOf(const FakeItem& item)
{
    if (!item.sizes.isEmpty())
        return item.sizes;
    return {FakeSize {QString(), 0, item.price}};
}

// Options make the terminal fetch the details before an add.
bool hasOptions(const FakeItem& item)
{
    // A single size is no choice, so it does not count: Diavola has one size and is true only for
    // its crust group, while Marinara, with no sizes, cooking references or add-ons, is false.
    return item.sizes.size() > 1 || !item.cookingRefs.isEmpty() || !item.addonGroups.isEmpty();
}

// The photo's file name as the server keeps it, "" for an item without a photo.
QString photoFile(const FakeItem& item)
{
    // A set photoColor is what gives an item a photo. The name is the item id plus ".png", which
    // photo() takes apart again, so the two have to change together.
    return item.photoColor.isEmpty() ? QString() : item.id + u".png"_s;
}

QString photoUrl(const FakeMerchantServer& server, const FakeItem& item)
{
    // Without this check an item with no photo would get an address ending in "/photos/" with no
    // file name.
    if (item.photoColor.isEmpty())
        return QString();
    // The scheme is put in front here, so baseUrl() has to come without one.
    return u"https://"_s + server.baseUrl() + u"/photos/"_s + photoFile(item);
}

// As the merchant servers write them: formatted_price is the bare amount, formatted_discount_price
// carries the currency sign (the terminal takes its sign from it).
void writePrices(JsonWriter& json, const FakeMerchant& merchant, const FakeItem& item)
{
    json.key(u"prices").beginArray();
    for (const FakeSize& size : sizesOf(item)) {
        // An empty discountPrice means the size is not reduced. The Large pizza has price 15.00,
        // discount_price 13.50 and a signed 13.50; the Medium has price 12.50, discount_price 0
        // and a signed 12.50, so the signed field is filled either way.
        const bool discounted = !size.discountPrice.isEmpty();
        // The discount text goes through raw() and not value(), so it has to be a valid JSON
        // number by itself, such as 13.50. The discount member belongs to the item and repeats
        // unchanged for each of its sizes.
        json.beginObject()
            .member(u"price", size.price)
            .member(u"formatted_price", size.price)
            .member(u"discount", item.discount)
            .key(u"discount_price")
            .raw(discounted ? size.discountPrice.toUtf8() : QByteArrayLiteral("0"))
            .member(u"formatted_discount_price", merchant.currency + (discounted ? size.discountPrice : size.price))
            .key(u"size");
        // A size can be sent as JSON null or by its name, which may be empty; sizeNull picks the
        // first form whatever the name holds.
        if (size.sizeNull)
            json.raw(QByteArrayLiteral("null"));
        else
            json.value(size.name);
        json.member(u"size_id", size.sizeId)
            .member(u"size_trans", u"")
            .member(u"variableprice", size.variablePrice)
            .endObject();
    }
    json.endArray();
}

// One entry of a category's item list. Add-on groups and cooking references are left out; the
// terminal learns of them only through the single_item flag at the end.
void writeItem(JsonWriter& json, const FakeMerchantServer& server, const FakeItem& item)
{
    json.beginObject()
        .member(u"item_id", item.id)
        .member(u"cat_id", item.categoryId)
        .member(u"item_name", item.name)
        .member(u"item_description", item.description)
        .member(u"discount", item.discount)
        .member(u"dish", u"")
        // As merchant servers list items: the bare file name beside the address to load it from.
        .member(u"photo", photoFile(item))
        .member(u"item_name_trans", u"")
        .member(u"item_description_trans", u"")
        .member(u"photo_url", photoUrl(server, item));
    writePrices(json, server.merchant(), item);
    // single_item is 1 when the item has options and 0 when it can be added straight away.
    json.member(u"icon_dish", u"")
        .member(u"barcode", item.barcode)
        .member(u"single_item", hasOptions(item) ? 1 : 0)
        .endObject();
}

// Writes the complete object for one item, so the caller has to have written its key already.
// Prices come from the same writePrices as the list, which keeps both replies in step, but photo
// holds the full address here, not the bare file name.
void writeDetails(JsonWriter& json, const FakeMerchantServer& server, const FakeItem& item)
{
    const FakeMerchant& merchant = server.merchant();
    json.beginObject()
        .member(u"merchant_id", merchant.merchantId)
        .member(u"item_id", item.id)
        .member(u"item_name", item.name)
        .member(u"item_description", item.description)
        .member(u"item_name_trans", u"")
        .member(u"item_description_trans", u"")
        .member(u"discount", item.discount)
        .member(u"photo", photoUrl(server, item));
    writePrices(json, merchant, item);
    json.key(u"cooking_ref");
    // No cooking references are sent as false, not as an empty object. Otherwise they form an
    // object with keys counted from 1: the Classic Burger gives "1" Rare, "2" Medium and "3" Well
    // done.
    if (item.cookingRefs.isEmpty()) {
        json.value(false);
    } else {
        json.beginObject();
        for (qsizetype i = 0; i < item.cookingRefs.size(); ++i)
            json.member(QString::number(i + 1), item.cookingRefs[i]);
        json.endObject();
    }
    json.member(u"cooking_ref_trans", u"").key(u"addon_item");
    // As with cooking_ref, an item without groups sends false in place of an empty array, so a
    // reader has to accept both types.
    if (item.addonGroups.isEmpty()) {
        json.value(false);
    } else {
        json.beginArray();
        for (const FakeAddonGroup& group : item.addonGroups) {
            // The group's kind, limit and required marker are passed on as stored, empty ones
            // included; nothing here checks them against each other or against the number of
            // choices.
            json.beginObject()
                .member(u"subcat_id", group.id)
                .member(u"subcat_name", group.name)
                .member(u"subcat_name_trans", u"")
                .member(u"multi_option", group.kind)
                .member(u"multi_option_val", group.most)
                .member(u"two_flavor_position", u"")
                .member(u"require_addons", group.required)
                .key(u"sub_item")
                .beginArray();
            for (const FakeAddonChoice& choice : group.choices) {
                // The price goes out bare and again with the currency sign. The currency may be
                // stored as an HTML entity and is decoded for pretty_price: with "&euro;" a choice
                // at 1.50 reads €1.50. writePrices writes the currency as stored.
                json.beginObject()
                    .member(u"sub_item_id", choice.id)
                    .member(u"sub_item_name", choice.name)
                    .member(u"item_description", u"")
                    .member(u"price", choice.price)
                    .member(u"photo", u"")
                    .member(u"sub_item_name_trans", u"")
                    .member(u"item_description_trans", u"")
                    .member(u"pretty_price", decodeHtmlEntities(merchant.currency) + choice.price)
                    .endObject();
            }
            json.endArray().endObject();
        }
        json.endArray();
    }
    // One size with a variablePrice that is neither empty nor "0" is enough. This looks at
    // item.sizes and not sizesOf, so an item without sizes is never variable.
    const bool variable = std::any_of(item.sizes.cbegin(), item.sizes.cend(),
        [](const FakeSize& size) { return size.variablePrice != u"0" && !size.variablePrice.isEmpty(); });
    // In not_available and is_variable_price "2" stands for yes and "1" for no. multiple_price
    // needs at least two sizes: true for Quattro Formaggi, false for Diavola.
    json.member(u"ingredients", false)
        .member(u"spicydish", u"")
        .member(u"dish", u"")
        .member(u"two_flavors", u"")
        .member(u"gallery_photo", u"")
        .member(u"not_available", item.outOfStock ? u"2"_s : u"1"_s)
        .member(u"dish_list", u"")
        .key(u"gallery")
        .beginArray()
        .endArray()
        .member(u"multiple_price", item.sizes.size() > 1)
        .member(u"barcode", item.barcode)
        .member(u"is_variable_price", variable ? u"2"_s : u"1"_s)
        .endObject();
}

// Both category lists: the sign-in check, the menu-less reply, and one entry per category.
template<typename WriteCategory>
FakeReply categoryList(const FakeMerchantServer& server, const RecordedRequest& request, WriteCategory writeCategory)
{
    const FakeMerchant& merchant = server.merchant();
    // Comes before the look at the categories, so a request that is not signed in gets the same
    // reply whether or not there is a menu.
    if (!requester(merchant, request))
        return notSignedIn();
    if (merchant.categories.isEmpty())
        return titled(u"No categories"_s, u"This merchant has no menu yet"_s);
    JsonWriter json;
    json.beginObject().member(u"code", 1).member(u"msg", u"OK").key(u"details").beginObject().key(u"data").beginArray();
    for (const FakeCategory& category : merchant.categories) {
        json.beginObject().member(u"cat_id", category.id).member(u"category_name", category.name);
        // Called while the category's object is open and its id and name are written. The callback
        // may only add further members and has to leave the object open, because the next line
        // closes it.
        writeCategory(json, category);
        json.endObject();
    }
    // Closes data, details and the reply, in the reverse of the order in which they were opened
    // above.
    json.endArray().endObject().endObject();
    return FakeReply::json(json.text());
}

// Adds the description and a set of members that are always blank; a category has no photo here,
// unlike an item.
FakeReply loadCategory(const FakeMerchantServer& server, const RecordedRequest& request)
{
    return categoryList(server, request, [](JsonWriter& json, const FakeCategory& category) {
        json.member(u"category_description", category.description)
            .member(u"photo", u"")
            .member(u"dish", u"")
            .member(u"category_name_trans", u"")
            .member(u"category_description_trans", u"")
            .member(u"photo_url", u"")
            .member(u"dish_list", u"");
    });
}

// The count is sent as text and is "0" for a category without items; the demo menu gives "4" for
// Pizza and "6" for Drinks. Capturing the merchant by reference is fine because categoryList calls
// the lambda before it returns.
FakeReply getAllCategory(const FakeMerchantServer& server, const RecordedRequest& request)
{
    const FakeMerchant& merchant = server.merchant();
    return categoryList(server, request, [&merchant](JsonWriter& json, const FakeCategory& category) {
        json.member(u"item_count", QString::number(itemsOf(merchant, category.id).size()));
    });
}

FakeReply loadItemByCategory(const FakeMerchantServer& server, const RecordedRequest& request)
{
    const FakeMerchant& merchant = server.merchant();
    if (!requester(merchant, request))
        return notSignedIn();
    // A missing cat_id turns into an empty string and normally matches nothing, so it ends in the
    // same "No items found" reply as an unknown or an empty category.
    const QString categoryId = request.queryValue(u"cat_id"_s).value_or(QString());
    const QList<const FakeItem*> items = itemsOf(merchant, categoryId);
    if (items.isEmpty())
        return titled(u"No items found"_s, u"This category has no items"_s);
    JsonWriter json;
    json.beginObject().member(u"code", 1).member(u"msg", u"OK").key(u"details").beginObject().key(u"data").beginArray();
    for (const FakeItem* item : items)
        writeItem(json, server, *item);
    // The category id is echoed beside data, inside details, so it can only be written once the
    // array is closed.
    json.endArray().member(u"cat_id", categoryId).endObject().endObject();
    return FakeReply::json(json.text());
}

FakeReply loadItemDetails(const FakeMerchantServer& server, const RecordedRequest& request)
{
    const FakeMerchant& merchant = server.merchant();
    if (!requester(merchant, request))
        return notSignedIn();
    // The item is found by item_id alone; cat_id plays no part in the search. A missing item_id
    // becomes an empty string and ends in the "Item not found" reply.
    const FakeItem* item = itemById(merchant, request.queryValue(u"item_id"_s).value_or(QString()));
    if (!item)
        return titled(u"Item not found"_s, u"This item is no longer on the menu"_s);
    JsonWriter json;
    json.beginObject().member(u"code", 1).member(u"msg", u"OK").key(u"details").beginObject().key(u"data");
    writeDetails(json, server, *item);
    // Echoes the cat_id of the request even if the item belongs to another category, and falls
    // back to the item's own category when the request names none.
    json.member(u"cat_id", request.queryValue(u"cat_id"_s).value_or(item->categoryId)).endObject().endObject();
    return FakeReply::json(json.text());
}

// A 320 x 200 picture in the item's colour, lighter towards the top.
QByteArray photoBytes(const QColor& color)
{
    // Format_RGB32 keeps each pixel as one 32-bit value, which is what lets the loop treat a scan
    // line as an array of QRgb.
    QImage image(320, 200, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // The factor falls from 140 in the top row to 100, the plain colour, at the bottom: row
        // 100 gives 100 + 100 * 40 / 200 = 120. The multiplication has to come first, since in
        // whole numbers 100 / 200 would already be 0.
        const QRgb rgb = color.lighter(100 + (image.height() - y) * 40 / image.height()).rgb();
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(line, line + image.width(), rgb);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // A buffer has no file name to take the format from, so it is named here.
    image.save(&buffer, "PNG");
    return buffer.data();
}

// The addresses made by photoUrl carry no query parameters, so a photo is answered from the path
// alone. An unknown item, an item without a photo and a name that does not end in ".png" all give
// 404.
FakeReply photo(const FakeMerchant& merchant, const RecordedRequest& request, QHash<QString, QByteArray>& cache)
{
    // Takes what follows the last slash, so any prefix before it does not matter:
    // "/photos/101.png" gives "101.png", and cutting four characters below leaves the item id 101.
    QString name = request.path.mid(request.path.lastIndexOf(u'/') + 1);
    if (!name.endsWith(u".png"))
        return {404, "Not Found", "text/plain"};
    name.chop(4);
    const FakeItem* item = itemById(merchant, name);
    if (!item || item->photoColor.isEmpty())
        return {404, "Not Found", "text/plain"};
    // A picture is drawn at the first request and then kept under the item id, so a photoColor
    // changed after that does not show.
    if (!cache.contains(item->id))
        cache.insert(item->id, photoBytes(QColor(item->photoColor)));
    return {200, cache.value(item->id), "image/png"};
}

} // namespace

// Ties the handlers above to their paths. Each handler reads the merchant when a request arrives,
// so a menu filled or changed after this call is still served.
void registerCatalogueEndpoints(FakeMerchantServer& server)
{
    // The handlers keep this pointer, so the server has to stay at the same address for as long as
    // they can be called.
    FakeMerchantServer* s = &server;
    server.addEndpoint("GET", u"/loadCategory"_s, [s](const RecordedRequest& r) { return loadCategory(*s, r); });
    server.addEndpoint("GET", u"/getAllCategory"_s, [s](const RecordedRequest& r) { return getAllCategory(*s, r); });
    server.addEndpoint(
        "GET", u"/loadItemByCategory"_s, [s](const RecordedRequest& r) { return loadItemByCategory(*s, r); });
    server.addEndpoint(
        "GET", u"/loadItemDetails"_s, [s](const RecordedRequest& r) { return loadItemDetails(*s, r); });
    // The cache has to outlive this function and be one and the same for all copies of the
    // handler, hence the shared pointer. It also lets the handler add pictures, which a hash
    // captured by value would not allow in a lambda that is not mutable.
    auto cache = std::make_shared<QHash<QString, QByteArray>>();
    server.addRoute("GET", u"/photos/*"_s,
        [s, cache](const RecordedRequest& r) { return photo(s->merchant(), r, *cache); });
}

// Replaces the merchant's categories and items as a whole; whatever was there before is lost.
void addDemoCatalogue(FakeMerchant& merchant)
{
    // The items below refer to these ids by their second argument; an item with an id not in this
    // list would be counted and listed under no category shown here.
    merchant.categories = {
        {u"1"_s, u"Pizza"_s, u"Stone-baked, 30 cm"_s},
        {u"2"_s, u"Burgers"_s, u"With fries"_s},
        {u"3"_s, u"Salads"_s},
        {u"4"_s, u"Drinks"_s},
        {u"5"_s, u"Desserts"_s},
        {u"6"_s, u"Deli"_s, u"Sold by weight"_s},
    };

    // The groups are constants that get copied into several items, so an edit here changes each
    // item that uses the group.
    const FakeAddonGroup toppings {u"11"_s, u"Extra toppings"_s, u"multiple"_s, {}, {},
        {{u"111"_s, u"Mozzarella"_s, u"1.50"_s}, {u"112"_s, u"Mushrooms"_s, u"1.00"_s},
            {u"113"_s, u"Olives"_s, u"0.80"_s}, {u"114"_s, u"Jalapenos"_s, u"0.70"_s}}};
    const FakeAddonGroup crust {u"12"_s, u"Crust"_s, u"one"_s, {}, u"2"_s,
        {{u"121"_s, u"Classic"_s, u"0.00"_s}, {u"122"_s, u"Thin & crispy"_s, u"0.00"_s},
            {u"123"_s, u"Stuffed crust"_s, u"2.00"_s}}};
    const FakeAddonGroup sauces {u"13"_s, u"Dips"_s, u"custom"_s, u"2"_s, {},
        {{u"131"_s, u"Garlic mayo"_s, u"0.50"_s}, {u"132"_s, u"BBQ"_s, u"0.50"_s}, {u"133"_s, u"Chilli"_s, u"0.50"_s},
            {u"134"_s, u"Ranch"_s, u"0.50"_s}}};
    const FakeAddonGroup sides {u"21"_s, u"Side"_s, u"custom"_s, u"1"_s, u"2"_s,
        {{u"211"_s, u"Fries"_s, u"0.00"_s}, {u"212"_s, u"Sweet potato fries"_s, u"1.00"_s},
            {u"213"_s, u"Side salad"_s, u"0.50"_s}}};
    const FakeAddonGroup extras {u"22"_s, u"Extras"_s, u""_s, {}, {},
        {{u"221"_s, u"Bacon"_s, u"1.20"_s}, {u"222"_s, u"Cheddar"_s, u"0.90"_s}, {u"223"_s, u"Fried egg"_s, u"1.00"_s}}};
    const FakeAddonGroup dressing {u"31"_s, u"Dressing"_s, u"one"_s, {}, {},
        {{u"311"_s, u"Vinaigrette"_s, u"0.00"_s}, {u"312"_s, u"Caesar"_s, u"0.40"_s}}};
    const QStringList doneness {u"Rare"_s, u"Medium"_s, u"Well done"_s};
    // Only Large has a fourth value, the reduced price, which makes the pizzas with this list show
    // reduced and plain sizes side by side.
    const QList<FakeSize> pizzaSizes {{u"Small"_s, 1, u"9.50"_s}, {u"Medium"_s, 2, u"12.50"_s},
        {u"Large"_s, 3, u"15.00"_s, u"13.50"_s}};

    // Sets the four basics and leaves the rest at the defaults of FakeItem. The price matters for
    // the menu replies only while sizes stays empty; see sizesOf.
    auto item = [](QString id, QString category, QString name, QString price) {
        FakeItem item;
        item.id = std::move(id);
        item.categoryId = std::move(category);
        item.name = std::move(name);
        item.price = std::move(price);
        return item;
    };
    QList<FakeItem> items;

    FakeItem margherita = item(u"101"_s, u"1"_s, u"Margherita"_s, u"12.50"_s);
    margherita.description = u"Tomato, mozzarella, basil"_s;
    margherita.sizes = pizzaSizes;
    margherita.addonGroups = {crust, toppings, sauces};
    margherita.barcode = u"4006381333931"_s;
    margherita.photoColor = u"#d84315"_s;
    items.append(margherita);
    FakeItem formaggi = item(u"102"_s, u"1"_s, u"Quattro Formaggi"_s, u"14.00"_s);
    formaggi.description = u"Four cheeses"_s;
    formaggi.sizes = {{u"Medium"_s, 2, u"14.00"_s}, {u"Large"_s, 3, u"17.00"_s}};
    formaggi.addonGroups = {crust, toppings};
    formaggi.barcode = u"4006381333948"_s;
    formaggi.photoColor = u"#f9a825"_s;
    items.append(formaggi);
    FakeItem diavola = item(u"103"_s, u"1"_s, u"Diavola"_s, u"13.50"_s);
    // One size, reduced from 13.50 to 12.00. The discount of 1.5 on the next line is that
    // difference, entered by hand: nothing computes one from the other, so they have to be changed
    // together.
    diavola.sizes = {{u"Medium"_s, 2, u"13.50"_s, u"12.00"_s}};
    diavola.discount = u"1.5"_s;
    diavola.addonGroups = {crust};
    diavola.photoColor = u"#b71c1c"_s;
    items.append(diavola);
    // The plainest kind of item: no sizes and no options, so it is listed with one unnamed price
    // of 9.00 and single_item 0.
    FakeItem marinara = item(u"104"_s, u"1"_s, u"Marinara"_s, u"9.00"_s);
    marinara.photoColor = u"#e57373"_s;
    items.append(marinara);

    FakeItem burger = item(u"201"_s, u"2"_s, u"Classic Burger"_s, u"11.00"_s);
    burger.description = u"Beef patty, lettuce, tomato"_s;
    burger.cookingRefs = doneness;
    burger.addonGroups = {sides, extras};
    burger.barcode = u"5012345678900"_s;
    burger.photoColor = u"#6d4c41"_s;
    items.append(burger);
    FakeItem chicken = item(u"202"_s, u"2"_s, u"Chicken Burger"_s, u"10.50"_s);
    chicken.addonGroups = {sides};
    chicken.photoColor = u"#ffb74d"_s;
    items.append(chicken);
    FakeItem veggie = item(u"203"_s, u"2"_s, u"Veggie Burger"_s, u"10.00"_s);
    // An item out of stock still appears in the list and in the count of its category; of the menu
    // replies only the details tell, with not_available "2".
    veggie.outOfStock = true;
    veggie.photoColor = u"#7cb342"_s;
    items.append(veggie);

    FakeItem caesar = item(u"301"_s, u"3"_s, u"Caesar Salad"_s, u"8.50"_s);
    caesar.sizes = {{u"Starter"_s, 4, u"6.00"_s}, {u"Main"_s, 5, u"8.50"_s}};
    caesar.addonGroups = {dressing};
    caesar.photoColor = u"#9ccc65"_s;
    items.append(caesar);
    FakeItem greek = item(u"302"_s, u"3"_s, u"Greek Salad"_s, u"7.90"_s);
    greek.photoColor = u"#43a047"_s;
    items.append(greek);

    const QList<std::pair<QString, QString>> drinks {{u"Lemonade"_s, u"3.50"_s}, {u"Espresso"_s, u"2.20"_s},
        {u"Cappuccino"_s, u"3.10"_s}, {u"Sparkling Water"_s, u"2.00"_s}, {u"Orange Juice"_s, u"3.80"_s},
        {u"Iced Tea"_s, u"3.20"_s}};
    // The index gives the ids 401 to 406 and barcodes ending in 10 to 15; starting at 10 keeps the
    // ending at two digits and the barcode at 13.
    for (qsizetype i = 0; i < drinks.size(); ++i) {
        FakeItem drink = item(QString::number(401 + i), u"4"_s, drinks[i].first, drinks[i].second);
        drink.barcode = u"87100000000"_s + QString::number(10 + i);
        // Steps the hue by 25 from 180, so the six drinks run from 180 to 305; the remainder
        // matters only from a ninth drink on, where 380 becomes 20. name() gives the "#rrggbb"
        // text that photo() turns back into a colour.
        drink.photoColor = QColor::fromHsv(int(180 + i * 25) % 360, 160, 200).name();
        items.append(drink);
    }
    FakeItem tiramisu = item(u"501"_s, u"5"_s, u"Tiramisu"_s, u"6.50"_s);
    tiramisu.photoColor = u"#8d6e63"_s;
    items.append(tiramisu);
    FakeItem sundae = item(u"502"_s, u"5"_s, u"Ice Cream Sundae"_s, u"5.50"_s);
    sundae.addonGroups = {FakeAddonGroup {u"51"_s, u"Scoops"_s, u"custom"_s, u"3"_s, u"2"_s,
        {{u"511"_s, u"Vanilla"_s, u"0.00"_s}, {u"512"_s, u"Chocolate"_s, u"0.00"_s},
            {u"513"_s, u"Strawberry"_s, u"0.00"_s}, {u"514"_s, u"Pistachio"_s, u"0.50"_s}}}};
    sundae.photoColor = u"#f48fb1"_s;
    items.append(sundae);

    FakeItem olives = item(u"601"_s, u"6"_s, u"Marinated Olives"_s, u"18.00"_s);
    olives.description = u"Priced per kilogram"_s;
    // The last value is the variablePrice, which makes is_variable_price "2". With a single size
    // and no add-ons the item still counts as having no options. The ham below works the same way,
    // with "100".
    olives.sizes = {{u"kg"_s, 7, u"18.00"_s, {}, u"1"_s}};
    olives.barcode = u"2000000006010"_s;
    olives.photoColor = u"#558b2f"_s;
    items.append(olives);
    FakeItem ham = item(u"602"_s, u"6"_s, u"Parma Ham"_s, u"4.20"_s);
    ham.sizes = {{u"g"_s, 8, u"4.20"_s, {}, u"100"_s}};
    ham.photoColor = u"#ef9a9a"_s;
    items.append(ham);

    // The list is handed over only when complete, so the merchant never holds a part of the new
    // items.
    merchant.items = items;
}
