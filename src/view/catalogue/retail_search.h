#pragma once

// The retail home's product search. By default a barcode entry: a scanner types the code and presses
// Enter, and the item with that barcode goes into the counter's cart at once, with no dialog. With
// "Search without barcode" ticked it is a text search whose results drop down over the cart; a tap on
// one adds it. The field's text and the results live in RetailSearchProvider, so they outlast the page.

#include "model/catalogue_records.h"

#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <QPointer>

#include <functional>

class MySearchBar;
class QCheckBox;
class QVBoxLayout;
struct CatalogueScreens;

// The "Search without barcode" box over the search field.
class RetailSearchBar : public QWidget
{
    Q_OBJECT

public:
    RetailSearchBar(const CatalogueScreens& screens, std::function<void(const QString&)> onChanged,
        std::function<void(const QString&)> onSubmitted, std::function<void()> onClear, QWidget* parent = nullptr);

    QCheckBox* withoutBarcode() const { return m_withoutBarcode; }
    MySearchBar* field() const { return m_field; }

private:
    QCheckBox* m_withoutBarcode;
    MySearchBar* m_field;
};

// One result row; even rows (the first included) grey, odd rows white.
class SearchListItemCard : public QFrame
{
    Q_OBJECT

public:
    SearchListItemCard(int index, const ItemModel& item, QWidget* parent = nullptr);

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The search bar and the drop-down list of results, over the region where the retail cart goes.
class RetailSearchPane : public QWidget
{
    Q_OBJECT

public:
    static inline const QString productNotFound = QStringLiteral("Product not found");

    explicit RetailSearchPane(const CatalogueScreens& screens, QWidget* parent = nullptr);

    RetailSearchBar* searchBar() const { return m_bar; }
    // The result list: shown while a text search has found something.
    QWidget* resultList() const { return m_results; }
    QList<SearchListItemCard*> resultRows() const { return m_rows; }
    // Where the retail cart goes, under the search bar.
    QWidget* cartRegion() const { return m_cartRegion; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onRetailSearchChanged(const QString& text);
    void onRetailSearchSubmitted(const QString& text);
    void onRetailSearchCleared();
    static QCoro::Task<void> submitBarcode(QPointer<RetailSearchPane> self, QString text);
    void onSearchResultTapped(const ItemModel& item);
    void add(const ItemModel& item);
    void rebuild();
    void placeResults();

    const CatalogueScreens& m_screens;
    RetailSearchBar* m_bar;
    QWidget* m_cartRegion;
    QFrame* m_results;
    QVBoxLayout* m_rowsLayout;
    QList<SearchListItemCard*> m_rows;
};
