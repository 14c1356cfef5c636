#pragma once

// The tables with an open order as a grid, and the cart of one of them: its lines, its totals, "Change Table"
// and "Proceed", which takes the table's cart back to the cart panel. ActiveOrdersPage is the desktop and
// tablet form, ActiveOrdersPageMobile the phone form. The page keeps nothing of its own: which view shows, the
// tables and the cart come from the table and order providers, and the body is built again whenever either
// notifies.

#include "model/account_records.h"
#include "view/tables/table_screens.h"

class QScrollArea;
class QVBoxLayout;
class TableGridView;

class ActiveOrdersPage : public SystemBackPage
{
    Q_OBJECT

public:
    explicit ActiveOrdersPage(const TableScreens& screens, QWidget* parent = nullptr);

    bool isPhoneForm() const { return m_phone; }
    // The body now shown: the grid view or the cart view.
    QWidget* content() const { return m_content; }
    TableGridView* grid() const;

    void onActiveTableTap(const TableDetailsModel& table);
    void onFreeTableTap(const TableDetailsModel& table);
    void onRefreshTablesPressed();
    void onChangeTablePressed();
    // Desktop: the page closes onto the home, whose cart panel now holds the table's cart. Phone: the phone
    // frame opens on its "Cart" tab.
    void onActiveOrdersProceedPressed();
    // The back arrow: from the cart view back to the grid; from the grid the page closes and the tables are
    // refreshed once the next frame is drawn.
    void onActiveOrdersBackPressed();

protected:
    ActiveOrdersPage(const TableScreens& screens, bool phone, QWidget* parent);
    // The system back: from the cart view back to the grid, refusing to close; from the grid it closes, and
    // the tables are refreshed once the next frame is drawn.
    bool onWillPop() override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void queueRebuild();
    void rebuild();
    QWidget* gridView();
    QWidget* cartView();
    void refreshTablesAfterTheFrame(bool clearSelectedTable);
    void fitBox();

    TableScreens m_screens;
    bool m_phone;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_box = nullptr;
    QVBoxLayout* m_boxLayout = nullptr;
    QWidget* m_content = nullptr;
    bool m_rebuildQueued = false;
};

class ActiveOrdersPageMobile : public ActiveOrdersPage
{
    Q_OBJECT

public:
    explicit ActiveOrdersPageMobile(const TableScreens& screens, QWidget* parent = nullptr);
};
