#pragma once

// The category tiles of the hospitality home: a horizontal strip above the grid, or the max home's
// vertical column. Made, it asks the catalogue for its categories (placeholders meanwhile) and, when
// they arrive, selects the first one; a later change of the catalogue only moves the selected mark,
// so neither a resize nor a notification takes the user back to the first category.

#include "model/catalogue_records.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class CatItemProvider;
class QAbstractButton;
class QBoxLayout;
class QScrollArea;
class SearchProvider;
class Ui;

class CategoriesWidget : public QWidget
{
    Q_OBJECT

public:
    enum class Form { Strip, Column };

    CategoriesWidget(
        Form form, CatItemProvider& catalogue, SearchProvider& search, Ui& context, QWidget* parent = nullptr);

    bool isLoaded() const { return m_loaded; }
    // The tiles made, in the categories' order: those in and near view.
    QList<QAbstractButton*> tiles() const { return m_tiles; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void loaded();

private:
    void load();
    void show(const QList<CategoryModel>& categories);
    void showTilesInView();
    void restyle();
    void tapped(int index);

    Form m_form;
    QPointer<CatItemProvider> m_catalogue;
    QPointer<SearchProvider> m_search;
    Ui& m_context;
    QScrollArea* m_scroll;
    QWidget* m_content;
    QBoxLayout* m_layout;
    QList<CategoryModel> m_categories;
    QStringList m_names; // decoded, one per category
    QList<int> m_starts; // where each tile begins along the strip or column
    QList<int> m_lengths;
    QList<QAbstractButton*> m_tiles;
    QList<QAbstractButton*> m_spareTiles; // hidden, for the next categories that come into view
    bool m_loaded = false;
};
