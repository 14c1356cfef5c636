#pragma once

// The products of the selected category, or the search's results: the grid of cards (three columns,
// two on the phone page) or the max home's list of rows. It follows the catalogue and the search,
// rebuilding once per turn of the event loop however many notifications came. Cards are made only
// for the items in and near view, and given other items as the view scrolls: a menu of thousands
// costs no more to show than a screenful.

#include "data/item_matches.h"
#include "model/catalogue_records.h"

#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class MaxProductRow;
class QScrollArea;
class QTimer;
class QVBoxLayout;
struct CatalogueScreens;

class ProductGrid : public QWidget
{
    Q_OBJECT

public:
    enum class Form { Grid, PhoneGrid, MaxList };

    ProductGrid(const CatalogueScreens& screens, Form form, QWidget* parent = nullptr);

    // The cards or rows of the items in and near view, in the items' order; placeholders not counted.
    QList<QWidget*> products() const { return m_bound.values(); }
    // The place among the shown items of a card from products(); -1 for any other widget.
    int indexOf(const QWidget* product) const;
    // How many items the grid or list shows, in view or not.
    int itemCount() const { return m_count; }
    int placeholderCount() const { return m_placeholders; }
    // Rebuilds at once instead of at the next turn.
    void rebuildNow();

signals:
    void rebuilt();

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void scheduleRebuild();
    // The placeholders or "No items", made whole as they are few.
    void buildStaticPage(bool noItems, int placeholders);
    const ItemModel& itemAt(int index) const;
    bool isHighlighted(const ItemModel& item) const;
    // The list's row heights and tops at the current width: its names' lines as counted so far, an
    // estimate for the others, and the first few of those counted at once.
    void measureRows();
    // The lines of a name at the current width, counted once and then kept.
    int countedLines(const QString& name);
    int estimatedLines(const QString& name) const;
    // Counts the lines of the next rows in order, at most budget names not yet counted; returns the
    // first row whose height changed, or -1.
    int countRows(int budget);
    void countRowsInBackground();
    void placeRows(int from);
    // Rows from `from` on changed height: the scroll range follows, and the view keeps showing the
    // rows it showed (or the end, if it was there).
    void rowHeightsChanged(int from);
    int listRowAt(int y) const;
    QScrollArea* scrollArea() const;
    int contentHeight() const;
    // Binds cards to the items in and near view and places them; force rebinds those kept too.
    void showItemsInView(bool force);
    QWidget* takeCell();
    void bind(QWidget* cell, int index);
    void tapped(int index);

    const CatalogueScreens& m_screens;
    Form m_form;
    QVBoxLayout* m_outer;
    QPointer<QWidget> m_staticPage;
    int m_placeholders = 0;
    bool m_rebuildPending = false;

    // What the cards show: the category's items or the search's matches; not pooled while the
    // placeholders or "No items" show.
    bool m_pooled = false;
    // The grid scrolls or sizes the view itself: the events that follow place nothing.
    bool m_placingView = false;
    bool m_fromSearch = false;
    QList<ItemModel> m_categoryItems;
    ItemMatches m_found;
    int m_count = 0;
    int m_columns = 3;

    // The full height of the cards; the band inside it holds the cards in and near view.
    QWidget* m_content;
    QWidget* m_band;
    QMap<int, QWidget*> m_bound;
    QList<QWidget*> m_free;
    int m_first = 0;
    int m_end = 0;
    int m_bandWidth = -1;
    // After a rebuild, the rows beyond the view wait until the rows in it have been painted.
    bool m_rowsBeyond = true;
    bool m_rowsBeyondPending = false;

    // The max list's rows differ in height (a name takes one or two lines): the lines of each name
    // are counted once per width by a row that is never shown. Counting a long list's names at once
    // would hold up the screen, so a row's lines are estimated from its name's width until they are
    // counted: as the row comes into view, or a few hundred rows a turn in the turns that follow.
    MaxProductRow* m_measure = nullptr;
    QHash<int, QHash<QString, int>> m_lineCounts;
    int m_measuredWidth = -1;
    int m_nameWidth = 0;
    int m_oneLineHeight = 0;
    int m_twoLineHeight = 0;
    std::optional<QFontMetricsF> m_nameMetrics;
    // The advances of the first 256 characters, which most names are written in.
    static constexpr int latinChars = 256;
    std::array<qreal, latinChars> m_latinAdvances {};
    QList<int> m_rowLines;
    QList<int> m_rowTops;
    // The rows before it have their lines counted.
    int m_countedUpTo = 0;
    QTimer* m_countTimer;
};
