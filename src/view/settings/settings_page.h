#pragma once

// The terminal's local settings: "Click to Add", the receipt paper size, the deactivation link, the three printer
// pages and, for cashiers, the default payment method. Every change is stored at once.

#include "model/account_records.h"

#include <QUrl>
#include <QWidget>

#include <functional>

class ConnectivityProvider;
class MainWindow;
class PrinterProvider;
class SegmentedToggle;

// What the page starts in providers it does not hold itself.
struct SettingsHooks
{
    // Reads the items of the category selected before again, when the page is left.
    std::function<void()> reloadSelectedCategory;
    // Marks the stored default among the loaded payment options, before the default payment method page opens.
    std::function<void(const PaymentOptionModel& stored)> preselectDefaultPaymentOption;
};

class Settings : public QWidget
{
    Q_OBJECT
public:
    // Opens an address in the platform's default way; false when it could not. Tests put their own here.
    static std::function<bool(const QUrl&)> urlLauncher;

    Settings(MainWindow& context, ConnectivityProvider& connectivity, PrinterProvider& printerProvider,
        SettingsHooks hooks = {}, QWidget* parent = nullptr);

    MainWindow& context;

    SegmentedToggle* clickToAddToggle() const { return m_clickToAdd; }
    SegmentedToggle* paperSizeToggle() const { return m_paper; }
    // The entry texts in order.
    QStringList entries() const;

    // The address "Deactivate" opens; empty when the current host makes no valid address.
    static QUrl deactivateUrl();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void addEntry(const QString& text, const QString& icon, QWidget* trailing, std::function<void()> onTap);
    void onClickToAdd(int index);
    void onPaperSize(int index);
    void deactivate();
    void openDefaultPaymentMethod();
    void leaveByArrow();
    void leaveByPlatformBack();

    PrinterProvider& m_printer;
    SettingsHooks m_hooks;
    QWidget* m_list;
    SegmentedToggle* m_clickToAdd = nullptr;
    SegmentedToggle* m_paper = nullptr;
    QStringList m_entries;
};
