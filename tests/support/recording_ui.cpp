/*
 * Turns each request to the screen into an event line and keeps enough state for a test to act on
 * it later: bars, open popups, the page stack and the callbacks of error dialogs. Popups of all
 * kinds draw their ids from one counter and bars from another, both starting at 1. Nothing closes
 * by itself; a test or the code it drives must pass the handle back. The sound recorder can write
 * to the same event list, which puts sounds in order with the rest.
 */
#include "recording_ui.h"

#include "providers/audio_feedback.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

QString RecordingUi::colorName(const QColor& color)
{
    if (color.rgba() == messageBarRed)
        return u"red"_s;
    if (color.rgba() == messageBarGreen)
        return u"green"_s;
    return color.name(QColor::HexArgb);
}

BarHandle RecordingUi::doShowMsg(const QString& message, const QColor& bgColor, std::chrono::milliseconds time)
{
    const BarHandle handle(++m_lastBar);
    bars.append({{}, message, bgColor, time, handle});
    // The message is filled in last, so a "%1" inside it stays as text instead of being taken for
    // a placeholder.
    events << u"bar %1 %2ms: %3"_s.arg(colorName(bgColor)).arg(time.count()).arg(message);
    return handle;
}

void RecordingUi::closeMsg(BarHandle handle)
{
    for (Bar& bar : bars) {
        // A null or unknown handle, or a bar already closed, records nothing, whereas closePopup
        // notes a popup that is not open. The closed bar stays in the list with its flag set.
        if (!handle.isNull() && bar.handle == handle && !bar.closed) {
            bar.closed = true;
            events << u"bar closed: "_s + bar.message;
            return;
        }
    }
}

void RecordingUi::doShowTitledMsg(const QString& title, const QString& message)
{
    const QColor red = QColor::fromRgba(messageBarRed);
    bars.append({title, message, red, messageBarTime, BarHandle(++m_lastBar)});
    // Title and message go in together in one pass, so a placeholder inside the title is not
    // filled with the message. The caller gets no handle; it can be read from bars.
    events << u"bar red %1ms: %2 | %3"_s.arg(messageBarTime.count()).arg(title, message);
}

PopupHandle RecordingUi::loadingPopup()
{
    const PopupHandle handle(++m_lastPopup);
    openPopups.insert(handle.id());
    events << u"popup %1 open"_s.arg(handle.id());
    return handle;
}

void RecordingUi::closePopup(PopupHandle handle)
{
    // remove() tells whether the id was open, so closing popup 1 twice gives "popup 1 closed" and
    // then "popup 1 not open".
    if (openPopups.remove(handle.id()))
        events << u"popup %1 closed"_s.arg(handle.id());
    else
        events << u"popup %1 not open"_s.arg(handle.id());
}

void RecordingUi::closeProductDetails()
{
    events << u"close product details"_s;
}

PopupHandle RecordingUi::selectTablePopup()
{
    const PopupHandle handle(++m_lastPopup);
    openPopups.insert(handle.id());
    events << u"popup %1 open: select table"_s.arg(handle.id());
    return handle;
}

PopupHandle RecordingUi::openRecorded(const QString& what)
{
    const PopupHandle handle(++m_lastPopup);
    openPopups.insert(handle.id());
    events << u"popup %1 open: %2"_s.arg(handle.id()).arg(what);
    return handle;
}

PopupHandle RecordingUi::createPaymentPopup()
{
    return openRecorded(u"payment"_s);
}

PopupHandle RecordingUi::createPaymentPopupMobile()
{
    return openRecorded(u"payment mobile"_s);
}

void RecordingUi::closePaymentDialog()
{
    // Only the request is noted: the payment popup's id stays in openPopups until closePopup
    // receives its handle.
    events << u"close payment dialog"_s;
}

PopupHandle RecordingUi::orderSuccessPopup()
{
    return openRecorded(u"order placed"_s);
}

PopupHandle RecordingUi::orderSuccessPopupMobile()
{
    return openRecorded(u"order placed mobile"_s);
}

PopupHandle RecordingUi::paymentErrorPopup(
    const QString& message, std::function<void()> onRetry, std::function<void()> onClose)
{
    const PopupHandle handle = openRecorded(u"payment error: "_s + message);
    // The callbacks are kept, not run; the tap methods call them. Entries are not removed, so a
    // second tap acts on the same last dialog again.
    errorDialogs.append({handle, message, std::move(onRetry), std::move(onClose)});
    return handle;
}

void RecordingUi::tapRetryPayment()
{
    if (errorDialogs.isEmpty())
        return;
    // A copy, because onRetry may open another error dialog, and appending to errorDialogs could
    // invalidate a reference while its callback is still running.
    const ErrorDialog dialog = errorDialogs.last();
    events << u"tap Retry Payment"_s;
    AudioFeedback::playButtonSound();
    closePopup(dialog.handle);
    if (dialog.onRetry)
        dialog.onRetry();
}

void RecordingUi::tapErrorClose()
{
    if (errorDialogs.isEmpty())
        return;
    const ErrorDialog dialog = errorDialogs.last();
    events << u"tap error close"_s;
    // Unlike the retry, this does not close the popup: it stays in openPopups unless onClose
    // closes it.
    if (dialog.onClose)
        dialog.onClose();
}

void RecordingUi::push(const Route& route)
{
    pages.append(route);
    events << u"push "_s + routeText(route);
}

void RecordingUi::replace(const Route& route)
{
    // With no page yet, a replace acts as the first push.
    if (pages.isEmpty())
        pages.append(route);
    else
        pages.last() = route;
    events << u"replace "_s + routeText(route);
}

void RecordingUi::pop()
{
    // The first page is never removed, but the pop is recorded even when it changes nothing.
    if (pages.size() > 1)
        pages.removeLast();
    events << u"pop"_s;
}

RecordingSoundPlayer* RecordingSoundPlayer::install(QStringList* events)
{
    auto player = std::make_unique<RecordingSoundPlayer>(events);
    // Taken before the move, which empties player. The pointer is good only while AudioFeedback
    // holds this recorder, and events must live as long as the recorder does.
    auto* held = player.get();
    AudioFeedback::setAudioPlayer(std::move(player));
    return held;
}

void RecordingSoundPlayer::stop()
{
    calls << u"stop"_s;
    playing.clear();
}

void RecordingSoundPlayer::play(const QUrl& source)
{
    // The file name without its last suffix: a path ending in button-16.wav gives "button-16".
    const QString sound = QFileInfo(source.path()).completeBaseName();
    calls << u"play "_s + sound;
    playing = sound;
    if (m_events)
        *m_events << u"sound "_s + sound;
}
