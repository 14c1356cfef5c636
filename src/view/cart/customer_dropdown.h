#pragma once

// The customer selector of the cart panels: "Customer" with "Clear Customer", then a searchable field
// showing the chosen customer and the add-person button that opens the add-customer form. The field's menu
// asks the server for every search: once on opening, then one second after the last change of its search
// text.

#include "model/account_records.h"

#include "view/cart/cart_screens.h"
#include <QCoroTask>

#include <QFrame>
#include <QIcon>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QTimer;

// A white person with a plus, for the buttons that open the add-customer form.
QIcon addPersonIcon();

// The menu below the field: a search box over the results.
class CustomerSearchMenu : public QFrame
{
    Q_OBJECT

public:
    static constexpr int searchDelayMs = 1000;
    static constexpr int maxHeight = 350;

    CustomerSearchMenu(const CartScreens& screens, QWidget* parent = nullptr);

    QLineEdit* searchBox() const { return m_search; }
    QListWidget* results() const { return m_results; }
    // What the menu shows: "spinner", "results", "empty".
    QString state() const;

    // Asks the server for the search text now.
    void search();

signals:
    void chosen(const CustomerDetailsModel& customer);

private:
    static QCoro::Task<void> runSearch(
        QPointer<CustomerSearchMenu> self, CartScreens screens, QString text, quint64 number);
    void showCustomers(const QList<CustomerDetailsModel>& customers);

    CartScreens m_screens;
    QLineEdit* m_search = nullptr;
    QStackedWidget* m_stack = nullptr;
    QListWidget* m_results = nullptr;
    QTimer* m_delay = nullptr;
    QList<CustomerDetailsModel> m_customers;
    // Searches are numbered; only the newest one's answer is shown.
    quint64 m_searches = 0;
};

// The searchable field: the chosen customer's label, cut with an ellipsis before the down-arrow; a tap
// opens the search menu below it, and a row chosen there runs onChosen. It shows the provider's selected
// customer and follows its notifications without closing an open menu.
class CustomerChoiceField : public QPushButton
{
    Q_OBJECT

public:
    using OnChosen = std::function<void(const CustomerDetailsModel&)>;

    CustomerChoiceField(const CartScreens& screens, OnChosen onChosen, QWidget* parent = nullptr);

    CustomerSearchMenu* menu() const { return m_menu; }
    void openMenu();
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CartScreens m_screens;
    OnChosen m_onChosen;
    QPointer<CustomerSearchMenu> m_menu;
};

class CustomerDropdown : public QWidget
{
    Q_OBJECT

public:
    CustomerDropdown(const CartScreens& screens, QWidget* parent = nullptr);

    CustomerChoiceField* field() const { return m_field; }
    CustomerSearchMenu* menu() const { return m_field->menu(); }
    void openMenu() { m_field->openMenu(); }

protected:
    explicit CustomerDropdown(const CartScreens& screens, bool phone, QWidget* parent);

private:
    CartScreens m_screens;
    bool m_phone;
    CustomerChoiceField* m_field = nullptr;
};

class CustomerDropdownMobile : public CustomerDropdown
{
    Q_OBJECT

public:
    explicit CustomerDropdownMobile(const CartScreens& screens, QWidget* parent = nullptr);
};
