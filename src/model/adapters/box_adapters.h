#pragma once

// The adapters of the eighteen record types kept in boxes, one per type id, and their
// registration with the box store at start-up.

#include "model/account_records.h"
#include "model/adapters/field_list_adapter.h"
#include "model/cart_records.h"
#include "model/catalogue_records.h"

class BoxStore;

class CategoryModelAdapter final : public FieldListAdapter<CategoryModel>
{
public:
    CategoryModelAdapter();
};

class ItemModelAdapter final : public FieldListAdapter<ItemModel>
{
public:
    ItemModelAdapter();
};

class PriceAdapter final : public FieldListAdapter<Price>
{
public:
    PriceAdapter();
};

class ItemDetailsModelAdapter final : public FieldListAdapter<ItemDetailsModel>
{
public:
    ItemDetailsModelAdapter();
};

class ReviewListModelAdapter final : public FieldListAdapter<ReviewListModel>
{
public:
    ReviewListModelAdapter();
};

class AddonItemAdapter final : public FieldListAdapter<AddonItem>
{
public:
    AddonItemAdapter();
};

class SubItemAdapter final : public FieldListAdapter<SubItem>
{
public:
    SubItemAdapter();
};

// pos_key is written as the record holds it: LocalDatabase hands over a record whose
// pos_key is already sealed.
class UserDetailsModelAdapter final : public FieldListAdapter<UserDetailsModel>
{
public:
    UserDetailsModelAdapter();
};

class CartItemAdapter final : public FieldListAdapter<CartItem>
{
public:
    CartItemAdapter();
};

// The five secrets of a customer are written as "" whatever the record holds.
class CustomerDetailsModelAdapter final : public FieldListAdapter<CustomerDetailsModel>
{
public:
    CustomerDetailsModelAdapter();
};

class TableDetailsModelAdapter final : public FieldListAdapter<TableDetailsModel>
{
public:
    TableDetailsModelAdapter();
};

class PaymentOptionModelAdapter final : public FieldListAdapter<PaymentOptionModel>
{
public:
    PaymentOptionModelAdapter();
};

class PrinterDataModelAdapter final : public FieldListAdapter<PrinterDataModel>
{
public:
    PrinterDataModelAdapter();
};

class MerchantInfoAdapter final : public FieldListAdapter<MerchantInfo>
{
public:
    MerchantInfoAdapter();
};

class RatingsAdapter final : public FieldListAdapter<Ratings>
{
public:
    RatingsAdapter();
};

class PaymentListAdapter final : public FieldListAdapter<PaymentList>
{
public:
    PaymentListAdapter();
};

class OpeningHourAdapter final : public FieldListAdapter<OpeningHour>
{
public:
    OpeningHourAdapter();
};

// One byte, no field list: 0 bluetooth, 1 usb, 2 network; any other byte reads as bluetooth.
class MyPrinterTypeAdapter final : public BoxAdapter
{
public:
    int typeId() const override { return MyPrinterTypeRecord::TypeId; }
    void write(BoxWriter& writer, const BoxRecord& record) const override;
    std::shared_ptr<BoxRecord> read(BoxReader& reader) const override;
    bool check(BoxReader& reader) const override;
};

// Registers one adapter of each type, before the first box is opened.
void registerBoxAdapters(BoxStore& store);
