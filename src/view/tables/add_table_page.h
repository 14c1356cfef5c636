#pragma once

// The merchant's tables, those with an open order first: a cashier deletes a free table and adds a table by
// name; anyone else sees the list and "A waiter cannot add or delete tables.". The page keeps nothing: the
// tables, their loading state and the typed name live in the table provider, which also talks to the server.

#include "view/tables/table_screens.h"

class QVBoxLayout;

class AddTablePage : public SystemBackPage
{
    Q_OBJECT

public:
    explicit AddTablePage(const TableScreens& screens, QWidget* parent = nullptr);

    // "Add table": a blank name is refused here, any other is sent trimmed.
    void onAddTablePressed();
    // The delete icon of a free table's row.
    void onDeleteTablePressed(const QString& tableId);
    // The back arrow: the page closes, nothing more.
    void onBackPressed();

protected:
    // The system back: the table lists are refreshed for the opener, and the page closes.
    bool onWillPop() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshList();
    void fitColumn();
    // The name field (or the waiter's notice) and "Add table", in the phone's or the wider form.
    QWidget* controls(bool phone);

    TableScreens m_screens;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_columnLayout = nullptr;
    QWidget* m_controls = nullptr;
    bool m_phoneForm = false;
    QWidget* m_topGap = nullptr;
    QVBoxLayout* m_list = nullptr;
};
