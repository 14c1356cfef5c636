#pragma once

#include <QColor>
#include <QRgb>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>

// A page to show: its class name and its fields by name, e.g. {u"Homepage"_s, {{u"fetchOnOpen"_s, true}}}.
struct Route
{
    QString name;
    QVariantMap args;

    friend bool operator==(const Route&, const Route&) = default;
};

// "Homepage{fetchOnOpen=true}", for log lines and test records; a key, password, token or secret
// field with a value shows as "***".
QString routeText(const Route& route);

// Names one open popup or dialog. Closing a handle closes exactly that one, wherever it sits, never a
// message bar or another dialog in its place; a handle that is already closed closes nothing.
class PopupHandle
{
public:
    PopupHandle() = default;
    explicit PopupHandle(quint64 id)
        : m_id(id)
    {
    }

    quint64 id() const { return m_id; }
    bool isNull() const { return m_id == 0; }

    friend bool operator==(PopupHandle, PopupHandle) = default;

private:
    quint64 m_id = 0;
};

// Names one message bar, so that whoever put it up can take it down before its time; a bar that has already
// gone closes nothing.
class BarHandle
{
public:
    BarHandle() = default;
    explicit BarHandle(quint64 id)
        : m_id(id)
    {
    }

    quint64 id() const { return m_id; }
    bool isNull() const { return m_id == 0; }

    friend bool operator==(BarHandle, BarHandle) = default;

private:
    quint64 m_id = 0;
};

// What operations need of the screen they run for. The main window implements it; tests record with a fake.
// Message bars are overlays, never routes: a pop never removes one, and each closes on its own after its time.
// Further dialogs that operations open join this interface, each returning a handle.
class Ui
{
public:
    // The default bar and the one every caller passes for success.
    static constexpr QRgb messageBarRed = 0xFFED2C23;
    static constexpr QRgb messageBarGreen = 0xFF4CAF50;
    static constexpr std::chrono::milliseconds messageBarTime {1000};

    virtual ~Ui() = default;

    // A passing bar at the top of the screen with message in white on bgColor, shown for time.
    BarHandle showMsg(const QString& message, const QColor& bgColor = QColor::fromRgba(messageBarRed),
        std::chrono::milliseconds time = messageBarTime)
    {
        return doShowMsg(message, bgColor, time);
    }
    // Takes the bar down before its time, for a bar that tells of a wait that is over.
    virtual void closeMsg(BarHandle bar) = 0;
    // The red bar with a bold title line above the message, for one second.
    void showTitledMsg(const QString& title, const QString& message) { doShowTitledMsg(title, message); }

    // Puts up the modal loading popup, which nothing but closePopup with its handle takes down.
    virtual PopupHandle loadingPopup() = 0;
    virtual void closePopup(PopupHandle handle) = 0;

    virtual void push(const Route& route) = 0;
    // Puts route in place of the top page.
    virtual void replace(const Route& route) = 0;
    // Removes the top page; popups and bars stay.
    virtual void pop() = 0;

    // Closes the product details of the item being added, the dialog or the phone page, when they are
    // open; never a message bar or another dialog in their place.
    virtual void closeProductDetails() = 0;
    // Opens the "Select a table" dialog with the free-table picker; its "Ok" closes it.
    virtual PopupHandle selectTablePopup() = 0;

    // The payment dialog ("Create payment") with the options, the amounts and "Confirm", in its desktop or
    // phone form; its "Confirm" places the order.
    virtual PopupHandle createPaymentPopup() = 0;
    virtual PopupHandle createPaymentPopupMobile() = 0;
    // Closes the payment dialog when it is open; never a message bar or another dialog in its place.
    virtual void closePaymentDialog() = 0;
    // The dialog "Order placed successfully!" with "Close" and "Print", in its desktop or phone form.
    virtual PopupHandle orderSuccessPopup() = 0;
    virtual PopupHandle orderSuccessPopupMobile() = 0;
    // A dialog with the message and "Retry Payment", which closes the dialog and then runs onRetry. Its
    // close control runs onClose and leaves the closing to it; a tap outside does nothing.
    virtual PopupHandle paymentErrorPopup(
        const QString& message, std::function<void()> onRetry, std::function<void()> onClose) = 0;

    // The window is phone-wide (Responsive.isMobile).
    virtual bool isMobile() const = 0;

protected:
    virtual BarHandle doShowMsg(const QString& message, const QColor& bgColor, std::chrono::milliseconds time) = 0;
    virtual void doShowTitledMsg(const QString& title, const QString& message) = 0;
};

namespace barcolors {
// The bar an operation reports its success with.
inline const QColor green = QColor::fromRgba(Ui::messageBarGreen);
} // namespace barcolors
