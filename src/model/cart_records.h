#pragma once

// The server's cart as the terminal reads it: the line an add-to-cart reply returns,
// the lines, header and totals of a cart load, and a points redemption. The writers
// render a record for debug log lines only; no request, file or screen uses them.

#include "model/box_record_type.h"
#include "store/box_value.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One cart line: the `post` of an add-to-cart reply, and each line of a placed order's
// `json_details`. It is also a box record, though nothing stores one today.
struct CartItem : BoxRecordType<CartItem, 9>
{
    static constexpr char TypeName[] = "CartItem";

    QString category_id;
    QString item_id;
    QString item_name;
    QString photo;
    QString price;
    QString qty;
    QString row;
    QString table_number;
    QString notes;
    QString total_price;
    QString discount;
    // The add-on choices and their counts, exactly as the server sent them. A stored
    // line may hold no value here; one read from the server always holds an object.
    std::optional<BoxValue::Map> sub_item = BoxValue::Map {};
    std::optional<BoxValue::Map> addon_qty = BoxValue::Map {};
    std::optional<QString> variable_price = QString {};

    static CartItem fromJson(const boost::json::object& json);
    boost::json::object toJson() const;
    friend bool operator==(const CartItem&, const CartItem&) = default;
};

// One add-on choice on a server cart line.
struct OnlineCartSubItem
{
    QString addon_name;
    QString addon_category;
    QString addon_qty;
    QString addon_price;
    QString sub_item_id;
    qint64 subcat_id = 0;

    static OnlineCartSubItem fromJson(const boost::json::object& json);
    boost::json::object toJson() const;
    friend bool operator==(const OnlineCartSubItem&, const OnlineCartSubItem&) = default;
};

// One line of the server cart.
struct OnlineCartItem
{
    QString item_id;
    QString row_id;
    QString item_name;
    QString size_words;
    qint64 size_id = 0;
    qint64 qty = 0;
    qint64 is_printed = 0;
    QString is_printed_already;
    QString variable_price;
    double normal_price = 0;
    double discounted_price = 0;
    QString discount;
    BoxValue promo_id;
    QString order_notes;
    QString cooking_ref;
    QString ingredients;
    QString non_taxable;
    QString category_id;
    QString category_name;
    QString size_name_trans;
    QString cooking_name_trans;
    QList<OnlineCartSubItem> sub_item;

    static OnlineCartItem fromJson(const boost::json::object& json);
    boost::json::object toJson() const;

    // The lines of a loaded cart (`details.data.item`), each with its row id: an array
    // numbers its lines by position, replacing what they carry; an object gives its
    // key to each line that carries no `row_id`, in the server's key order.
    static QList<OnlineCartItem> linesFromJson(const boost::json::value& items);
    friend bool operator==(const OnlineCartItem&, const OnlineCartItem&) = default;
};

// The totals of a cart, every field with a value.
struct OnlineCartTotal
{
    double subtotal = 0;
    double taxable_total = 0;
    double delivery_charges = 0;
    double total = 0;
    QString tax;
    QString tax_label;
    QString tax_amt;
    QString curr;
    QString mid;
    double discounted_amount = 0;
    double merchant_discount_amount = 0;
    double merchant_packaging_charge = 0;
    double less_voucher = 0;
    QString voucher_type;
    QString tips;
    QString tips_percent;
    QString cart_tip_percentage;
    double pts_redeem_amt = 0;
    QString voucher_value;
    QString voucher_types;
    qint64 calculation_method = 0;
    double pts_redeem_amt_orig = 0;
    double less_voucher_orig = 0;
    double service_fee = 0;

    static OnlineCartTotal fromJson(const boost::json::object& json);
    boost::json::object toJson() const;
    friend bool operator==(const OnlineCartTotal&, const OnlineCartTotal&) = default;
};

// The same totals as the cart panels show them; a new record has no value anywhere and
// stands for no totals.
struct OrderTotalModel
{
    std::optional<double> subtotal;
    std::optional<double> taxable_total;
    std::optional<double> delivery_charges;
    std::optional<double> total;
    std::optional<QString> tax;
    std::optional<QString> tax_label;
    std::optional<QString> tax_amt;
    std::optional<QString> curr;
    std::optional<QString> mid;
    std::optional<double> discounted_amount;
    std::optional<double> merchant_discount_amount;
    std::optional<double> merchant_packaging_charge;
    std::optional<double> less_voucher;
    std::optional<QString> voucher_type;
    std::optional<QString> tips;
    std::optional<QString> tips_percent;
    std::optional<QString> cart_tip_percentage;
    std::optional<double> pts_redeem_amt;
    std::optional<QString> voucher_value;
    std::optional<QString> voucher_types;
    std::optional<qint64> calculation_method;
    std::optional<double> pts_redeem_amt_orig;
    std::optional<double> less_voucher_orig;
    std::optional<double> service_fee;

    static OrderTotalModel fromJson(const boost::json::object& json);
    friend bool operator==(const OrderTotalModel&, const OrderTotalModel&) = default;
};

struct CheckoutStats
{
    std::optional<qint64> code;
    std::optional<QString> msg;
    std::optional<QString> button;
    std::optional<qint64> holiday;
    std::optional<qint64> is_pre_order;

    static CheckoutStats fromJson(const boost::json::object& json);
    friend bool operator==(const CheckoutStats&, const CheckoutStats&) = default;
};

struct Services
{
    std::optional<QString> delivery;
    std::optional<QString> pickup;
    std::optional<QString> dinein;

    static Services fromJson(const boost::json::object& json);
    friend bool operator==(const Services&, const Services&) = default;
};

// `details.data` of a cart load; its lines are read apart (OnlineCartItem::linesFromJson).
struct LoadCartData
{
    std::optional<OnlineCartTotal> total;

    static LoadCartData fromJson(const boost::json::object& json);
    friend bool operator==(const LoadCartData&, const LoadCartData&) = default;
};

// The header of a server cart. A new record has every text "" and `tips` 0.
struct OnlineCartDetails
{
    BoxValue created_by;
    QString created_id;
    QString table_number;
    QString table_name;
    QString device_platform;
    QString cart_count;
    BoxValue voucher_details;
    QString street;
    QString city;
    QString state;
    QString zipcode;
    QString delivery_instruction;
    QString location_name;
    QString contact_phone;
    QString date_modified;
    qint64 tips = 0;
    QString points_earn;
    QString points_apply;
    QString points_amount;
    QString country_code;
    QString delivery_fee;
    QString min_delivery_order;
    QString delivery_lat;
    QString delivery_long;
    QString save_address;
    QString distance;
    QString distance_unit;
    QString state_id;
    QString city_id;
    QString area_id;
    QString cart_subtotal;
    QString remove_tip;
    QString merchant_id;

    static OnlineCartDetails fromJson(const boost::json::object& json);
    friend bool operator==(const OnlineCartDetails&, const OnlineCartDetails&) = default;
};

// The `details` of a cart load. A new record has no value anywhere and an empty
// `cart_error`.
struct LoadCartDetailsModel
{
    std::optional<qint64> is_apply_tax;
    std::optional<CheckoutStats> checkout_stats;
    std::optional<qint64> has_addressbook;
    std::optional<Services> services;
    std::optional<QString> transaction_type;
    std::optional<QDateTime> default_delivery_date;
    std::optional<QString> default_delivery_date_pretty;
    std::optional<QString> required_delivery_time;
    std::optional<LoadCartData> data;
    std::optional<OnlineCartDetails> cart_details;
    BoxValue::List cart_error;
    std::optional<QString> points_enabled;
    std::optional<qint64> points_earn;
    std::optional<QString> pts_label_earn;
    std::optional<qint64> available_points;
    std::optional<QString> available_points_label;
    std::optional<QString> pts_disabled_redeem;
    std::optional<QString> opt_contact_delivery;
    BoxValue table_name;

    static LoadCartDetailsModel fromJson(const boost::json::object& json);
    friend bool operator==(const LoadCartDetailsModel&, const LoadCartDetailsModel&) = default;
};

// The `details` of a points redemption.
struct RedeemPointsModel
{
    std::optional<QString> points_apply;
    std::optional<double> points_amount;
    std::optional<QString> pretty_points_amount;

    static RedeemPointsModel fromJson(const boost::json::object& json);
    friend bool operator==(const RedeemPointsModel&, const RedeemPointsModel&) = default;
};
