#pragma once

// The menu, offline first: the categories and their items come from the box store, which is
// filled from the server once (the first start after a sign-in); an item's details are asked
// of the server at each tap while online. Also the selected category and its items, the item
// being configured with the quantity of a variable-priced item, and the highlighted row of the
// one-tap list.

#include "model/catalogue_records.h"
#include "providers/text_controller.h"
#include "providers/ui_ref.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class ApiClient;
class ConnectivityProvider;
class Ui;

class CatItemProvider : public QObject
{
    Q_OBJECT

public:
    static inline const QString categoriesFailed = QStringLiteral(
        "Something went wrong while fetching categories. Please check internet connectivity & try again.");
    static inline const QString itemCountFailed = QStringLiteral("Something went wrong while updating categories "
                                                                 "item count. Please check internet connectivity & "
                                                                 "try again.");
    static inline const QString itemDetailsFailed = QStringLiteral(
        "Something went wrong while fetching item details. Please check internet connectivity & try again.");
    static inline const QString noItemsFound = QStringLiteral("No items found");

    explicit CatItemProvider(QObject* parent = nullptr);

    // The server the downloads go to and the connectivity the details fetch reads; the provider
    // tree sets them once both are made. Without a server every download fails.
    void attach(ApiClient* api, ConnectivityProvider* connectivity);

    // Fields, in their declared order.
    // The categories whose items the background download fetches.
    QList<CategoryModel> categoryList;
    // The items of the selected category, in stored order.
    QList<ItemModel> itemsList;
    QString itemCurrencySign;
    // The item whose row the one-tap list highlights; "" for none.
    QString selectedItemIdForColor;
    // The item whose details are open; the empty record (item id "") while nothing is loaded.
    ItemDetailsModel itemDetails = emptyItemDetails();
    TextController variablePriceQuantityController;
    // The quantity of a variable-priced item that the configured price includes.
    double variablePriceQuantity = 0;
    // The selected category is known to have no items: the screens stop showing placeholders.
    bool isItemListEmpty = false;
    int selectedCategoryIndex = 0;
    QString selectedCategoryId;

    void notifyListeners() { emit changed(); }

    // The stored categories; when none are stored, downloads them, stores them, starts the item
    // download and waits for the item counts. Answered from the store it neither asks the server
    // nor notifies.
    QCoro::Task<QList<CategoryModel>> getCategories(Ui& context);
    QCoro::Task<void> updateCategoriesItemCount(Ui& context);
    // Downloads every category's items, one category after another, when the store holds fewer
    // item lists than there are categories. Shows nothing itself; a category selected before its
    // items were stored is shown once the download has been through it.
    QCoro::Task<void> getAllItemsAndSaveThem();
    // The stored items of catId into itemsList; "No items found" when there are none. While the
    // running download has yet to reach catId, nothing is said and the list stays loading.
    QCoro::Task<QList<ItemModel>> getItems(QString catId, Ui& context);
    void selectCategory(int index, const QString& catId);
    QCoro::Task<void> selectCategoryAndFetchItems(Ui& context, int index, QString catId);
    // Empties itemDetails at once, then fills it (from the store offline, else from the server).
    QCoro::Task<void> selectItem(Ui& context, QString catId, QString itemId, bool shouldGetItemDetails = true);
    QCoro::Task<void> getItemDetails(QString catId, Ui& context, bool isOnline, QString itemId);
    void changeSelectedItemIdForColor(const QString& itemId);
    // Forgets the menu state of the user who signs out; does not notify.
    void logout();

signals:
    void changed();

private:
    QCoro::Task<void> downloadItemsOf(QPointer<CatItemProvider> self, quint64 session, QString catId);
    // The download has been through catId: a selection waiting for it is read from the store again.
    void itemsDownloaded(const QString& catId);

    QPointer<ApiClient> m_api;
    QPointer<ConnectivityProvider> m_connectivity;
    // Numbers the details fetches, so that only the reply of the latest tap fills itemDetails.
    quint64 m_detailsRequests = 0;
    // Counts sign-outs, so that a download started for the previous user stores nothing more.
    quint64 m_session = 0;
    // The categories the running item download has yet to store, and the selected category that
    // waits for it with the screen that selected it.
    QStringList m_itemsAwaited;
    QString m_waitingCategory;
    std::optional<UiRef> m_waitingScreen;
};
