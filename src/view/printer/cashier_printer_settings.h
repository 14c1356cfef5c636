#pragma once

// "Receipt Print Settings": one Off/On toggle per section of the cashier's receipt, each written to its stored
// switch at once. A list on phone-wide windows, a two-column grid otherwise, chosen again at each resize.

#include <QCoroTask>

#include <QList>
#include <QString>
#include <QWidget>

class ConnectivityProvider;
class QVBoxLayout;
class Ui;

// A receipt section: its label and the key of its stored switch, in the order the page shows them.
struct ReceiptSectionSwitch
{
    QString label;
    QString key;
    bool (*get)();
    QCoro::Task<void> (*save)(bool);
};
const QList<ReceiptSectionSwitch>& receiptSectionSwitches();

// 1 when the switch stored under key is on, 0 when off; an unknown key reads the first section's switch.
int getInitialLabelIndex(const QString& key);
// Plays the button sound and writes the switch: off for index 0, on for any other; an unknown key writes the first
// section's switch.
QCoro::Task<void> getOnToggle(QString key, int index);
// The back arrow of this page and of the default payment method page.
void onBackButtonPressed(Ui& context);

class CashierPrinterSettings : public QWidget
{
    Q_OBJECT
public:
    CashierPrinterSettings(Ui& openerContext, ConnectivityProvider& connectivity, QWidget* parent = nullptr);

    // "ListViewCashierPrinterSettings" or "GridViewCashierPrintSettings".
    QString formName() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();

    Ui& m_context;
    QVBoxLayout* m_layout;
    QWidget* m_form = nullptr;
    bool m_mobileForm = false;
};

// The phone form: one row per section.
class ListViewCashierPrinterSettings : public QWidget
{
    Q_OBJECT
public:
    explicit ListViewCashierPrinterSettings(QWidget* parent = nullptr);
    static QWidget* listViewIconNameRow(QWidget* context, const QString& label);
    static QWidget* listViewToggleWidget(const QString& key);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<QWidget*> m_labelParts;
};

// The wider form: two columns of cells.
class GridViewCashierPrintSettings : public QWidget
{
    Q_OBJECT
public:
    explicit GridViewCashierPrintSettings(QWidget* parent = nullptr);
    static QWidget* gridViewIconNameRow(const QString& label);
    static QWidget* gridViewToggleWidget(const QString& key);
};
