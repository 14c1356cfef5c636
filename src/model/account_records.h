#pragma once

// Who works at the terminal and with what: the signed-in staff member, the merchant, the
// tables, the customers, the payment options and the saved printers. All are box records;
// a field that may be absent is a std::optional.

#include "box_record_type.h"

#include <QList>
#include <QString>

#include <boost/json/object.hpp>

#include <array>
#include <optional>

// The signed-in staff member, from the sign-in reply. It has no writer: pos_key is a
// secret and must never reach a log line.
struct UserDetailsModel : BoxRecordType<UserDetailsModel, 8>
{
    static constexpr char TypeName[] = "UserDetailsModel";

    QString merchant_id;
    QString name;
    QString type; // the role as sent; compared lower-cased ("cashier", "waiter")
    QString pos_key;
    QString contact_email;
    QString pos_user_id;

    static UserDetailsModel fromJson(const boost::json::object& json);
    friend bool operator==(const UserDetailsModel&, const UserDetailsModel&) = default;
};

// One table of the restaurant; the placeholder "Select a table" has every other field "".
struct TableDetailsModel : BoxRecordType<TableDetailsModel, 11>
{
    static constexpr char TypeName[] = "TableDetailsModel";

    QString id;
    QString m_id;
    QString m_user_id;
    QString name;
    QString date_created;

    static TableDetailsModel fromJson(const boost::json::object& json);
    boost::json::object toJson() const;
    friend bool operator==(const TableDetailsModel&, const TableDetailsModel&) = default;
};

// One way of paying; "windcave" starts the hosted card payment.
struct PaymentOptionModel : BoxRecordType<PaymentOptionModel, 12>
{
    static constexpr char TypeName[] = "PaymentOptionModel";

    std::optional<QString> payment_code;
    std::optional<QString> payment_name;
    std::optional<QString> payment_logo;

    static PaymentOptionModel fromJson(const boost::json::object& json);
    friend bool operator==(const PaymentOptionModel&, const PaymentOptionModel&) = default;
};

// One customer account of the shop. The five secrets (password, lost_password_token, token,
// mobile_verification_code, email_verification_code) are required in the reply but never
// kept: the reader leaves them "", and the box adapter writes them as "". No writer.
struct CustomerDetailsModel : BoxRecordType<CustomerDetailsModel, 10>
{
    static constexpr char TypeName[] = "CustomerDetailsModel";

    QString client_id; // "" in the empty customer that stands for no customer chosen
    QString merchant_id;
    QString social_strategy;
    QString first_name;
    QString last_name;
    QString email_address; // the key in "Customers"
    QString password;
    QString street;
    QString city;
    QString state;
    QString zipcode;
    QString country_code;
    QString location_name;
    QString contact_phone;
    QString lost_password_token;
    QString date_created;
    QString date_modified;
    QString last_login;
    QString ip_address;
    QString status;
    QString token;
    QString mobile_verification_code;
    QString mobile_verification_date;
    QString custom_field1;
    QString custom_field2;
    QString avatar;
    QString email_verification_code;
    QString is_guest;
    QString device_platform;
    QString device_id;
    QString enabled_push;
    QString registration_type;
    QString verify_code_requested;
    QString single_app_merchant_id;
    QString social_id;
    QString payment_customer_id;
    QString single_app_device_uiid;
    QString payment_customer_type;

    // The 38 fields in order (a field's position is its box field index), with their JSON
    // keys; secret marks the five that are never kept.
    struct Field
    {
        const char* key;
        QString CustomerDetailsModel::*member;
        bool secret;
    };
    static const std::array<Field, 38>& fields();

    static CustomerDetailsModel fromJson(const boost::json::object& json);
    friend bool operator==(const CustomerDetailsModel&, const CustomerDetailsModel&) = default;
};

struct Ratings : BoxRecordType<Ratings, 15>
{
    static constexpr char TypeName[] = "Ratings";

    QString ratings;
    QString votes;

    static Ratings fromJson(const boost::json::object& json);
    friend bool operator==(const Ratings&, const Ratings&) = default;
};

struct PaymentList : BoxRecordType<PaymentList, 16>
{
    static constexpr char TypeName[] = "PaymentList";

    QString cod;
    QString poli;
    QString pyr;

    static PaymentList fromJson(const boost::json::object& json);
    friend bool operator==(const PaymentList&, const PaymentList&) = default;
};

struct OpeningHour : BoxRecordType<OpeningHour, 17>
{
    static constexpr char TypeName[] = "OpeningHour";

    QString day;
    QString hours;
    QString open_text;

    static OpeningHour fromJson(const boost::json::object& json);
    friend bool operator==(const OpeningHour&, const OpeningHour&) = default;
};

// The merchant's shop. Read from JSON every field has a value; the record answered when none
// is stored has no ratings and no payment list.
struct MerchantInfo : BoxRecordType<MerchantInfo, 14>
{
    static constexpr char TypeName[] = "MerchantInfo";

    QString merchant_name; // "" until the merchant info has been fetched
    QString contact_phone;
    QString address;
    QString cuisine;
    QString free_delivery;
    std::optional<Ratings> ratings;
    QString rating_text;
    QString background_image;
    QString latitude;
    QString lontitude; // the server spells the key so
    QString merchant_tax_number;
    QList<OpeningHour> opening_hours;
    std::optional<PaymentList> payment_list;
    QString information;

    static MerchantInfo fromJson(const boost::json::object& json);
    friend bool operator==(const MerchantInfo&, const MerchantInfo&) = default;
};

// How a printer is reached. Stored as its own one-byte box record (MyPrinterTypeRecord).
enum class MyPrinterType { bluetooth, usb, network };

// "MyPrinterType.bluetooth", "MyPrinterType.usb", "MyPrinterType.network", for log lines.
QString myPrinterTypeText(MyPrinterType type);

// The box record form of a MyPrinterType, for the store's record values.
struct MyPrinterTypeRecord : BoxRecordType<MyPrinterTypeRecord, 18>
{
    static constexpr char TypeName[] = "MyPrinterType";

    MyPrinterType value = MyPrinterType::bluetooth;

    friend bool operator==(const MyPrinterTypeRecord&, const MyPrinterTypeRecord&) = default;
};

// One printer, as discovery finds it and as it is saved per user. A default record is the
// empty printer: bluetooth, isBle false, every other field absent.
struct PrinterDataModel : BoxRecordType<PrinterDataModel, 13>
{
    static constexpr char TypeName[] = "PrinterDataModel";

    std::optional<qint64> id; // nothing sets it
    std::optional<QString> deviceName; // on Windows and Linux the name a USB printer is reached by
    std::optional<QString> address; // Bluetooth or network address
    std::optional<QString> port; // nothing sets it
    std::optional<QString> vendorId;
    std::optional<QString> productId;
    std::optional<bool> isBle = false;
    MyPrinterType typePrinter = MyPrinterType::bluetooth;
    std::optional<bool> state; // nothing sets it

    // "deviceName", "address", "port", "state", "vendorId", "productId", "typePrinter",
    // "isBle", absent values as null; for log lines.
    boost::json::object toJson() const;
    friend bool operator==(const PrinterDataModel&, const PrinterDataModel&) = default;
};
