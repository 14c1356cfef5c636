#pragma once

// Today's orders of the signed-in staff member: their count and the day's sales total, one row per order
// with an arrow that opens it, and a pull that reloads the list. AllOrdersPage is the desktop form,
// AllOrdersPageMobile the phone form. Both show what AllOrdersProvider holds and rebuild when it notifies.

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AllOrdersProvider;
class ConnectivityProvider;
class MainWindow;
class PullToRefresh;
class QLabel;
class QVBoxLayout;

class AllOrdersPage : public QWidget
{
    Q_OBJECT
public:
    AllOrdersPage(
        MainWindow& context, AllOrdersProvider& orders, ConnectivityProvider& connectivity, QWidget* parent = nullptr);

    bool isPhoneForm() const { return m_phone; }
    PullToRefresh* list() const { return m_list; }
    QString totalSalesText() const;
    QString totalAmountText() const;

    // The arrow of the order at row index: loads it, then opens its details once it has loaded.
    void openOrderDetails(int index);
    // The pull's step: a second's wait, then today's orders again.
    QCoro::Task<void> refreshTodaysOrders();

protected:
    AllOrdersPage(MainWindow& context, AllOrdersProvider& orders, ConnectivityProvider& connectivity, bool phone,
        QWidget* parent);
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void rebuild();
    void fitPanel();

    MainWindow& m_context;
    QPointer<AllOrdersProvider> m_orders;
    bool m_phone;
    QLabel* m_totalSales = nullptr;
    QLabel* m_totalAmount = nullptr;
    PullToRefresh* m_list = nullptr;
    QWidget* m_panel = nullptr;
    QVBoxLayout* m_rows = nullptr;
};

class AllOrdersPageMobile : public AllOrdersPage
{
    Q_OBJECT
public:
    AllOrdersPageMobile(
        MainWindow& context, AllOrdersProvider& orders, ConnectivityProvider& connectivity, QWidget* parent = nullptr);
};
