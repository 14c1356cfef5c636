#pragma once

// Placed orders as the server sends them: one order in full (the reply of order placing
// and of the order details) and the rows of today's orders. The readers are strict: one
// bad value anywhere fails the whole order.

#include "model/cart_records.h"
#include "store/box_value.h"

#include <boost/json/object.hpp>

#include <QList>
#include <QString>

#include <optional>

// The order's header as display texts.
struct OrderData
{
    QString order_id;
    QString order_number;
    QString merchant_name;
    QString merchant_contact_phone;
    QString merchant_address;
    QString request_cancel;
    QString customer_name;
    QString date_created;
    QString payment_type_raw;
    QString payment_type;
    QString trans_type;
    QString trans_type_raw;
    QString status;
    QString status_raw;
    QString estimated_time;
    QString estimated_date_time;
    QString car_park_enable;
    QString number_plate;
    QString sub_total;
    QString total;
    QString delivery_address;
    QString location_lat;
    QString location_lng;
    QString contact_phone;
    QString delivery_date;
    QString delivery_time;
    QString pre_order;
    QString pre_order_msg;
    QString delivery_asap;
    QString delivery_instruction;
    QString location_name;
    QString order_change_raw;
    QString order_change;
    QString payment_gateway_ref;
    QString dinein_number_of_guest;
    QString dinein_special_instruction;
    QString dinein_table_number;
    QString opt_contact_delivery;

    static OrderData fromJson(const boost::json::object& json);
    boost::json::object toJson() const;
    friend bool operator==(const OrderData&, const OrderData&) = default;
};

// One add-on of an ordered item.
struct AddonSubItem
{
    QString name;
    QString qty;
    QString price;
    QString sub_item_total;

    static AddonSubItem fromJson(const boost::json::object& json);
    friend bool operator==(const AddonSubItem&, const AddonSubItem&) = default;
};

// One add-on group of an ordered item.
struct OrderSubItem
{
    QString addon_category;
    QList<AddonSubItem> item;

    static OrderSubItem fromJson(const boost::json::object& json);
    friend bool operator==(const OrderSubItem&, const OrderSubItem&) = default;
};

struct OrderDetailItem
{
    QString name;
    QString qty;
    QString price;
    QString discount;
    QString price_after_discount;
    QString item_total_price;
    QString variable_price;
    QString cooking_ref;
    QString order_notes;
    BoxValue::List ingredients;
    QString promo_id;
    QList<OrderSubItem> sub_item;

    static OrderDetailItem fromJson(const boost::json::object& json);
    boost::json::object toJson() const;
    friend bool operator==(const OrderDetailItem&, const OrderDetailItem&) = default;
};

// One category's items of an order.
struct OrderDetail
{
    QString category_name;
    QList<OrderDetailItem> item;

    static OrderDetail fromJson(const boost::json::object& json);
    boost::json::object toJson() const;
    friend bool operator==(const OrderDetail&, const OrderDetail&) = default;
};

struct TaxModel
{
    QString taxable_total;
    QString tax_label;

    static TaxModel fromJson(const boost::json::object& json);
    friend bool operator==(const TaxModel&, const TaxModel&) = default;
};

// The order's totals as texts, the currency sign first. The amounts are decoded from
// HTML character references for display; `raw_total` and `raw_subtotal` keep the
// server's text, from which the receipt takes the currency sign.
struct TotalDetails
{
    QString apply_food_tax;
    TaxModel tax;
    QString subtotal;
    QString delivery_charges;
    QString packaging_charge;
    QString total;
    QString less_voucher;
    QString raw_total;
    QString raw_subtotal;

    static TotalDetails fromJson(const boost::json::object& json);
    boost::json::object toJson() const;
    friend bool operator==(const TotalDetails&, const TotalDetails&) = default;
};

// The placed order's row as the server stores it; `json_details` holds its lines.
// Build one field by field with designated initializers; a field left out is "" (the
// lines: none).
struct OrderRawData
{
    QString order_id;
    QString table_number;
    QString merchant_id;
    QString client_id;
    QString created_by;
    QString created_name;
    QString cash_received_by;
    QList<CartItem> json_details;
    QString trans_type;
    QString payment_type;
    QString sub_total;
    QString tax;
    QString taxable_total;
    QString total_w_tax;
    QString status;
    QString stats_id;
    QString viewed;
    QString delivery_charge;
    QString delivery_date;
    QString delivery_time;
    QString delivery_asap;
    QString delivery_instruction;
    QString voucher_code;
    QString voucher_amount;
    QString voucher_type;
    QString cc_id;
    QString date_created;
    QString date_modified;
    QString ip_address;
    QString order_change;
    QString payment_provider_name;
    QString discounted_amount;
    QString discount_percentage;
    QString percent_commision;
    QString total_commission;
    QString commision_ontop;
    QString merchant_earnings;
    QString packaging;
    QString cart_tip_percentage;
    QString cart_tip_value;
    QString card_fee;
    QString donot_apply_tax_delivery;
    QString order_locked;
    QString request_from;
    QString mobile_cart_details;
    QString points_discount;
    QString apply_food_tax;
    QString order_id_token;
    QString admin_viewed;
    QString merchantapp_viewed;
    QString dinein_number_of_guest;
    QString dinein_special_instruction;
    QString critical;
    QString commision_type;
    QString calculation_method;
    QString request_cancel;
    QString request_cancel_viewed;
    QString request_cancel_status;
    QString sofort_trans_id;
    QString dinein_table_number;
    QString payment_gateway_ref;
    QString is_sop;
    QString cancel_reason;
    QString distance;
    QString auto_print;
    QString car_park_enable;
    QString number_plate;
    QString pos_user_id;
    QString full_name;
    QString location_name;
    QString full_address;
    QString contact_phone;
    QString customer_phone;
    QString opt_contact_delivery;
    QString email_address;
    QString customer_email;
    QString merchant_name;
    QString merchant_contact_phone;
    QString merchant_tax_number;

    static OrderRawData fromJson(const boost::json::object& json);
    // Leaves out `order_id_token`, which must not reach a log line.
    boost::json::object toJson() const;
    friend bool operator==(const OrderRawData&, const OrderRawData&) = default;
};

// One placed order in full. A new record holds no parts, no details and timezone "".
struct OrderDataModel
{
    std::optional<OrderData> order_data;
    QList<OrderDetail> order_details;
    std::optional<TotalDetails> total_details;
    std::optional<OrderRawData> data;
    QString timezone;

    static OrderDataModel fromJson(const boost::json::object& json);
    boost::json::object toJson() const;
    friend bool operator==(const OrderDataModel&, const OrderDataModel&) = default;
};

// One row of today's orders.
struct OrdersModel
{
    QString order_id;
    QString order_number;
    QString customer;
    QString date_created;
    QString merchant_name;
    QString status;
    QString total_w_tax;
    qint64 total_qty = 0;

    static OrdersModel fromJson(const boost::json::object& json);
    friend bool operator==(const OrdersModel&, const OrdersModel&) = default;
};
