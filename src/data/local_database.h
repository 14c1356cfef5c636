#pragma once

// The one facade over the terminal's box store: it names the fourteen boxes and every key in
// them, and nothing else in the terminal does. Every operation is static and acts on a box
// directly. Its kinds show in the return types:
//   immediate - answers at once from the box's memory;
//   later     - a QCoro::Task with the answer;
//   written   - a QCoro::Task<void> that completes once the frame is in the data file and
//               carries the store's error (BoxError) when the write fails;
//   started   - void: the write is made at once, and a failure is only logged.
// Getters answer copies of what is stored, so a change to an answered record reaches the box
// only through a save. The merchant key and the user's pos_key are stored sealed.

#include "data/item_matches.h"
#include "model/account_records.h"
#include "model/catalogue_records.h"
#include "platform/sealer.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class Box;
class BoxStore;

class LocalDatabase
{
public:
    LocalDatabase() = delete;

    // The fourteen boxes, in the order start-up opens them.
    static const QStringList& boxNames();
    // Start-up, once the boxes are open: the store, and the sealer of the protected values
    // (null when none could be had: those values then read as absent and cannot be saved).
    // Forgets the handles taken from an earlier store.
    static void attach(BoxStore* store, std::shared_ptr<const Sealer> sealer);

    // Connection settings and the user ("UserDetails").
    static QCoro::Task<UserDetailsModel> getUserDetails();
    static UserDetailsModel getUserDetailsWithoutAsync();
    static QCoro::Task<void> saveUserDetails(UserDetailsModel user);
    static QCoro::Task<void> deleteUserDetails();
    static MerchantInfo getMerchantInfoWithoutAsync();
    static QCoro::Task<void> saveMerchantInfo(MerchantInfo info);
    static QCoro::Task<QString> getMerchantKey();
    static QString getMerchantKeyWithoutAsync();
    static QCoro::Task<void> saveMerchantKey(QString merchantKey);
    static QString getBaseUrlWithoutAsync();
    static QCoro::Task<void> saveBaseUrl(QString baseUrl);
    static QCoro::Task<void> saveDeviceId(QString deviceId);
    static QCoro::Task<void> deleteDeviceId();
    static QCoro::Task<void> deleteMerchantId();

    // Paper and printers ("Printer").
    static int getPaperSize();
    static void savePaperSize(int millimetres);
    static QList<PrinterDataModel> getPrintersListForASpecificUser(const QString& userId);
    static QCoro::Task<void> savePrinterForASpecificUser(QString userId, PrinterDataModel printer);
    static QCoro::Task<void> deleteASpecificPrinterForASpecificUser(
        QString userId, QString deviceName, QString vendorId, MyPrinterType type);
    static bool checkIfADeviceIsSaved(const QString& userId, const PrinterDataModel& printer);

    // Terminal settings ("UnDeletable"): modes and the default payment option.
    static bool getIsRetailMode();
    static QCoro::Task<void> saveIsRetailMode(bool value);
    static bool getIsOnMaxHomePage();
    static QCoro::Task<void> saveIsOnMaxHomePage(bool value);
    static bool getIsMaxHomeMode(); // "Click to Add"
    static QCoro::Task<void> saveIsMaxHomeMode(bool value);
    static PaymentOptionModel getDefaultPaymentMethod();
    static QCoro::Task<void> saveDefaultPaymentMethod(PaymentOptionModel option);

    // The receipt-section switches, in the order of the sections on the cashier receipt.
    static bool getIsOrderDetailsHeadingToBePrintedForCashier();
    static QCoro::Task<void> saveIsOrderDetailsHeadingToBePrintedForCashier(bool value);
    static bool getIsPaidNotPaidToBePrintedForCashier();
    static QCoro::Task<void> saveIsPaidNotPaidToBePrintedForCashier(bool value);
    static bool getIsTransactionDateToBePrintedForCashier();
    static QCoro::Task<void> saveIsTransactionDateToBePrintedForCashier(bool value);
    static bool getIsOrderIdToBePrintedForCashier();
    static QCoro::Task<void> saveIsOrderIdToBePrintedForCashier(bool value);
    static bool getIsCustomerDetailsToBePrintedForCashier();
    static QCoro::Task<void> saveIsCustomerDetailsToBePrintedForCashier(bool value);
    static bool getIsOrderTypeToBePrintedForCashier();
    static QCoro::Task<void> saveIsOrderTypeToBePrintedForCashier(bool value);
    static bool getIsPaymentTypeToBePrintedForCashier();
    static QCoro::Task<void> saveIsPaymentTypeToBePrintedForCashier(bool value);
    static bool getIsLessVoucherToBePrintedForCashier();
    static QCoro::Task<void> saveIsLessVoucherTotalToBePrintedForCashier(bool value);
    static bool getIsPointsToBePrintedForCashier();
    static QCoro::Task<void> saveIsPointsToBePrintedForCashier(bool value);
    static bool getIsSubTotalToBePrintedForCashier();
    static QCoro::Task<void> saveIsSubTotalToBePrintedForCashier(bool value);
    static bool getIsDeliveryFeeToBePrintedForCashier();
    static QCoro::Task<void> saveIsDeliveryFeeToBePrintedForCashier(bool value);
    static bool getIsPackagingFeeToBePrintedForCashier();
    static QCoro::Task<void> saveIsPackagingFeeToBePrintedForCashier(bool value);
    static bool getIsTaxToBePrintedForCashier();
    static QCoro::Task<void> saveIsTaxToBePrintedForCashier(bool value);
    static bool getIsTotalToBePrintedForCashier();
    static QCoro::Task<void> saveIsTotalToBePrintedForCashier(bool value);
    static bool getIsMerchantDetailsToBePrintedForCashier();
    static QCoro::Task<void> saveIsMerchantDetailsToBePrintedForCashier(bool value);
    static bool getIsThankYouToBePrintedForCashier();
    static QCoro::Task<void> saveIsThankYouToBePrintedForCashier(bool value);

    // Tables ("ActiveTables", "InactiveTables", "Tables").
    static QCoro::Task<void> saveActiveTable(TableDetailsModel table);
    static QCoro::Task<void> saveAllActiveTables(QList<TableDetailsModel> tables);
    static QCoro::Task<void> deleteAllActiveTables();
    static QCoro::Task<void> saveInactiveTable(TableDetailsModel table);
    static QCoro::Task<void> saveAllInactiveTables(QList<TableDetailsModel> tables);
    static QCoro::Task<void> deleteAllInactiveTables();
    static QCoro::Task<void> deleteSpecificInactiveTable(QString tableId);
    static QCoro::Task<void> deleteAllTables();

    // Catalogue ("Categories", "Items", "ItemsDetails").
    static QList<CategoryModel> getCategoriesFromBox();
    static QList<CategoryModel> getCategoriesFromBoxWithoutAsync();
    static QCoro::Task<void> saveCategories(QList<CategoryModel> categories);
    static QCoro::Task<void> updateCategoriesItemCount(QList<CategoryWithItemCount> counts);
    static void deleteCategories();
    static QList<ItemModel> getItemsFromBoxWithoutAsync(const QString& categoryId);
    static QCoro::Task<int> getAllItemsLengthFromBox();
    static QCoro::Task<void> saveItems(QString categoryId, QList<ItemModel> items);
    static void deleteItems();
    // The stored records themselves, not copies.
    static QCoro::Task<ItemMatches> getFilteredItemsFromBox(QString query, bool isBarcode);
    static ItemModel getSpecificItemsByIdFromBox(const QString& itemId);
    static QCoro::Task<ItemDetailsModel> getItemDetailsFromBox(QString itemId);
    static QCoro::Task<void> saveItemDetails(ItemDetailsModel details);
    static QCoro::Task<void> deleteAllItemDetails();

    // Other caches.
    static QCoro::Task<void> saveCustomer(CustomerDetailsModel customer);
    static QCoro::Task<void> deleteAllCustomers();
    static QCoro::Task<void> savePaymentOptions(QList<PaymentOptionModel> options);
    static QCoro::Task<void> deleteWholeCart();
    static QCoro::Task<void> deleteAllOrders();
    static void deleteReviewList();

    // Drops the user, the device identifier and the catalogue, customer, cart and order
    // caches; keeps the merchant key, base url, merchant info, settings, printers, table
    // copies and payment options. Stops at the first step that fails.
    static QCoro::Task<void> signOut();

private:
    static Box& itemBox();
    static Box& ordersBox();
    static Box& cartItemsBox();
    static Box& customersBox();
    static Box& categoryBox();
    static Box& reviewListBox();
    static Box& itemDetailsBox();
    static Box& userDetailsBox();
    static Box& tablesBox();
    static Box& activeTablesBox();
    static Box& inactiveTablesBox();
    static Box& paymentOptionsBox();
    static Box& printerBox();
    static Box& unDeletableBox();
};
