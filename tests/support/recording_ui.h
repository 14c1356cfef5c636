#pragma once

#include "platform/sound_player.h"
#include "providers/ui.h"

#include <QList>
#include <QSet>
#include <QStringList>

// A Ui that records what operations ask of the screen, in order, as readable lines:
//   "bar red 1000ms: text", "bar green 20000ms: text", "bar red 1000ms: title | text", "bar closed: text",
//   "popup 1 open", "popup 1 closed", "push Homepage{fetchOnOpen=true}", "replace ...", "pop",
//   "close product details", "popup 2 open: select table", "popup 3 open: payment", "close payment dialog",
//   "popup 4 open: order placed", "popup 5 open: payment error: text" (the phone forms add " mobile").
// A RecordingSoundPlayer given the same list adds "sound button-16", "sound success", "sound failure".
class RecordingUi : public Ui
{
public:
    struct Bar
    {
        QString title;
        QString message;
        QColor color;
        std::chrono::milliseconds time;
        BarHandle handle;
        // Taken down by closeMsg; bars here never run out of time.
        bool closed = false;
    };

    QStringList events;
    QList<Bar> bars;
    // The pages as a stack, the first one at the front.
    QList<Route> pages;
    QSet<quint64> openPopups;
    // What isMobile answers.
    bool mobile = false;

    PopupHandle loadingPopup() override;
    void closePopup(PopupHandle handle) override;
    void push(const Route& route) override;
    void replace(const Route& route) override;
    void pop() override;
    bool isMobile() const override { return mobile; }
    void closeMsg(BarHandle bar) override;
    void closeProductDetails() override;
    PopupHandle selectTablePopup() override;
    PopupHandle createPaymentPopup() override;
    PopupHandle createPaymentPopupMobile() override;
    void closePaymentDialog() override;
    PopupHandle orderSuccessPopup() override;
    PopupHandle orderSuccessPopupMobile() override;
    PopupHandle paymentErrorPopup(
        const QString& message, std::function<void()> onRetry, std::function<void()> onClose) override;

    // The payment error dialogs opened so far, oldest first.
    struct ErrorDialog
    {
        PopupHandle handle;
        QString message;
        std::function<void()> onRetry;
        std::function<void()> onClose;
    };
    QList<ErrorDialog> errorDialogs;
    // The user's side of the last error dialog: "Retry Payment" (the button sound, the dialog closes,
    // then the retry action) and the close control (its action only). Each records "tap ...".
    void tapRetryPayment();
    void tapErrorClose();

    // "red", "green" or "#aarrggbb".
    static QString colorName(const QColor& color);

protected:
    BarHandle doShowMsg(const QString& message, const QColor& bgColor, std::chrono::milliseconds time) override;
    void doShowTitledMsg(const QString& title, const QString& message) override;

private:
    PopupHandle openRecorded(const QString& what);

    quint64 m_lastPopup = 0;
    quint64 m_lastBar = 0;
};

// A sound player that records its calls ("stop", "play success") and, when given an event list, the sounds
// started ("sound success"), so tests see them in order with the bars and popups.
class RecordingSoundPlayer : public SoundPlayer
{
public:
    explicit RecordingSoundPlayer(QStringList* events = nullptr)
        : m_events(events)
    {
    }

    // Makes a recorder the app's player and returns it; AudioFeedback owns it.
    static RecordingSoundPlayer* install(QStringList* events = nullptr);

    QStringList calls;
    // The sound started last and not stopped since, by file stem; empty when none.
    QString playing;

    void stop() override;
    void play(const QUrl& source) override;

private:
    QStringList* m_events;
};
