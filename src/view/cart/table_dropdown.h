#pragma once

// The waiter's picker of a free table for the cart being built: "Table", then the free tables in a
// dropdown (a spinner while they are fetched, "No Tables" when there are none). A choice makes the table
// the cart's and reloads its cart; choosing the table already shown reloads it again. The picker follows
// the table provider and keeps nothing of its own.

#include "model/account_records.h"

#include <QComboBox>
#include <QWidget>

class OrderProvider;
class QVBoxLayout;
class TableProvider;
class Ui;

// The rounded down-arrow of the cart's dropdowns, centred in a box arrowBox wide at the widget's right end.
inline constexpr int dropdownArrowBox = 36;
void paintDropdownArrow(QWidget* widget);

// A dropdown drawn as a light grey box with a rounded down-arrow at its right end.
class TableChoiceBox : public QComboBox
{
    Q_OBJECT

public:
    explicit TableChoiceBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TableDropdown : public QWidget
{
    Q_OBJECT

public:
    // isActiveOrdersDropdown changes nothing the picker shows or does.
    TableDropdown(bool isActiveOrdersDropdown, Ui& context, TableProvider& tables, OrderProvider& order,
        QWidget* parent = nullptr);

    const bool isActiveOrdersDropdown;
    // The dropdown now shown; nullptr while the spinner or "No Tables" shows.
    QComboBox* selector() const;
    // Makes the table picked the cart's and reloads its cart.
    void onTableChosen(const TableDetailsModel& table);

private:
    void refresh();

    Ui& m_context;
    TableProvider& m_tables;
    OrderProvider& m_order;
    QVBoxLayout* m_slot = nullptr;
};
