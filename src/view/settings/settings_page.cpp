/*
 * Builds a scrolling list of entries through addEntry, each either holding a toggle or running an
 * action on tap. Toggle changes arrive by signal, are written to the local database and confirmed
 * with a message. The action entries push another page or open the deactivation address in the
 * platform's handler. Both ways out run the reload hook first and then pop the page. The hooks may
 * be empty, so each is tested before its call.
 */
#include "view/settings/settings_page.h"

#include "data/local_database.h"
#include "net/current_base_url.h"
#include "providers/audio_feedback.h"
#include "providers/printer_provider.h"
#include "providers/started_task.h"
#include "view/checkout/cart_helper.h"
#include "view/common_helper.h"
#include "view/main_window.h"
#include "view/responsive.h"
#include "view/segmented_toggle.h"
#include "view/settings/tap_area.h"
#include "view/styles.h"
#include "view/text_label.h"

#include <QDebug>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

std::function<bool(const QUrl&)> Settings::urlLauncher = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

Settings::Settings(MainWindow& window, ConnectivityProvider& connectivity, PrinterProvider& printerProvider,
    SettingsHooks hooks, QWidget* parent)
    : QWidget(parent)
    , context(window)
    , m_printer(printerProvider)
    , m_hooks(std::move(hooks))
{
    setObjectName(u"Settings"_s);
    setBackgroundColor(this, Qt::white);
    // A plain QWidget takes no focus by default. With this the page can get it by click or Tab,
    // and keyPressEvent then receives Escape.
    setFocusPolicy(Qt::StrongFocus);
    const CommonHelper helper;
    const bool mobile = context.isMobile();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(helper.appbarCommon(u"Settings"_s, context, connectivity, [this] { leaveByArrow(); }));

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* area = new QWidget;
    setBackgroundColor(area, Qt::white);
    auto* outer = new QHBoxLayout(area);
    m_list = new QWidget;
    m_list->setObjectName(u"settingsList"_s);
    m_list->setMaximumWidth(400);
    // addEntry casts this layout back from m_list, so it has to exist before the first entry is
    // added.
    auto* list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 10, 0, 10);
    list->setSpacing(0);
    outer->addWidget(m_list, 0, Qt::AlignTop);
    scroll->setWidget(area);
    layout->addWidget(scroll, 1);

    const QSize segment = mobile ? QSize(50, 30) : QSize(72, 40);
    // Index 0 is off and 1 is on; onClickToAdd reads the index back the same way. The starting
    // index is set before the connection, so opening the page saves nothing.
    m_clickToAdd = new SegmentedToggle({u"Off"_s, u"On"_s}, LocalDatabase::getIsMaxHomeMode() ? 1 : 0, segment);
    m_clickToAdd->setObjectName(u"clickToAddToggle"_s);
    connect(m_clickToAdd, &SegmentedToggle::toggled, this, &Settings::onClickToAdd);
    addEntry(u"Click to Add"_s, u":/assets/icons/click.svg"_s, m_clickToAdd, {});

    m_paper = new SegmentedToggle(
        {u"58mm"_s, u"80mm"_s}, LocalDatabase::getPaperSize() == 80 ? 1 : 0, mobile ? QSize(60, 30) : segment);
    m_paper->setObjectName(u"paperSizeToggle"_s);
    connect(m_paper, &SegmentedToggle::toggled, this, &Settings::onPaperSize);
    // Follows a size changed elsewhere. setIndex emits no toggled, so this cannot run onPaperSize
    // again. The toggle is the context, which ends the connection with it.
    connect(&m_printer, &PrinterProvider::changed, m_paper,
        [this] { m_paper->setIndex(LocalDatabase::getPaperSize() == 80 ? 1 : 0); });
    addEntry(u"Printer paper size"_s, u":/assets/icons/printer.svg"_s, m_paper, {});

    addEntry(u"Deactivate"_s, u":/assets/icons/close.svg"_s, nullptr, [this] { deactivate(); });
    // Makes one tap handler per page. The inner lambda copies the page name, because the argument
    // is gone by the time of the tap.
    auto pushWithSound = [this](const QString& page) {
        return [this, page] {
            AudioFeedback::playButtonSound();
            context.push({page, {}});
        };
    };
    addEntry(u"Add Printer"_s, u":/assets/icons/printer.svg"_s, nullptr, pushWithSound(u"PrinterAttach"_s));
    addEntry(u"Manage Saved Printers"_s, u":/assets/icons/printer.svg"_s, nullptr, pushWithSound(u"ManagePrinters"_s));
    addEntry(u"Receipt Print Settings"_s, u":/assets/icons/printer.svg"_s, nullptr,
        pushWithSound(u"CashierPrinterSettings"_s));
    // Compared in lower case, so "Cashier" and "CASHIER" match too. The type is read while the
    // page is built, and the entry list stays as it is afterwards.
    if (LocalDatabase::getUserDetailsWithoutAsync().type.toLower() == u"cashier"_s)
        addEntry(u"Default Payment Method"_s, u":/assets/icons/payment.svg"_s, nullptr,
            [this] { openDefaultPaymentMethod(); });
}

QStringList Settings::entries() const
{
    return m_entries;
}

void Settings::addEntry(const QString& text, const QString& icon, QWidget* trailing, std::function<void()> onTap)
{
    // A tap anywhere outside its toggle.
    auto* row = new TapArea;
    row->setObjectName(u"entry "_s + text);
    row->onTap = std::move(onTap);
    // Tests the row's own copy, since the parameter has been moved from. Entries with a toggle
    // pass an empty function and keep the normal cursor.
    if (row->onTap)
        row->setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(16);
    auto* image = new QLabel;
    image->setPixmap(tintedIcon(icon, QColor::fromRgba(CommonHelper().cc.primaryColor), 24));
    layout->addWidget(image);
    layout->addWidget(textOf(text, 17, 400, Qt::black), 1, Qt::AlignVCenter);
    // The trailing widget sits inside the row, after the text that takes the spare width.
    if (trailing)
        layout->addWidget(trailing);
    auto* list = static_cast<QVBoxLayout*>(m_list->layout());
    list->addWidget(row);
    list->addWidget(dividerCommon());
    m_entries << text;
}

void Settings::onClickToAdd(int index)
{
    qDebug().noquote() << u"switched to: "_s + QString::number(index);
    AudioFeedback::playButtonSound();
    // The coroutine lambda captures nothing and takes its data as parameters. Parameters are
    // copied into the coroutine's frame, while captures would live in the temporary lambda and be
    // gone when it resumes after the save.
    startAndLogFailure(
        [](QPointer<Settings> self, bool on) -> QCoro::Task<void> {
            co_await LocalDatabase::saveIsMaxHomeMode(on);
            // The page may have been deleted during the save. The QPointer is null then, and the
            // message is left out although the mode was saved.
            if (!self)
                co_return;
            if (on)
                self->context.showMsg(u"Click to Add mode Turned on."_s, QColor::fromRgba(Ui::messageBarGreen));
            else
                self->context.showMsg(u"Click to Add mode Turned off."_s);
        }(this, index != 0),
        u"saving the Click to Add mode"_s);
}

void Settings::onPaperSize(int index)
{
    qDebug().noquote() << u"switched to: "_s + QString::number(index);
    qDebug().noquote() << u"switched to: "_s + QString::number(index);
    AudioFeedback::playButtonSound();
    // The toggle's order is 58mm, then 80mm: index 0 sets Mm58 and stores 58, and any other index
    // sets Mm80 and stores 80.
    const bool narrow = index == 0;
    // The provider and the database are both set, as the toggle's index is read from the database
    // whenever the provider reports a change.
    m_printer.paperSize = narrow ? escpos::Paper::Mm58 : escpos::Paper::Mm80;
    LocalDatabase::savePaperSize(narrow ? 58 : 80);
    context.showMsg(
        narrow ? u"Paper size set to 58mm."_s : u"Paper size set to 80mm."_s, QColor::fromRgba(Ui::messageBarGreen));
}

QUrl Settings::deactivateUrl()
{
    // Built from the host as an authority, so a stored host cannot add a path, a query or another scheme.
    QUrl url;
    url.setScheme(u"https"_s);
    // Strict parsing refuses malformed text instead of repairing it, which makes the address
    // invalid for the test below.
    url.setAuthority(currentBaseUrl(), QUrl::StrictMode);
    url.setPath(u"/deactivate"_s);
    // An authority such as "user@host" parses as valid, so user info needs its own test. The empty
    // address returned here tells deactivate that there is nothing to open.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return {};
    return url;
}

void Settings::deactivate()
{
    AudioFeedback::playButtonSound();
    const QUrl url = deactivateUrl();
    // The launcher is not called for an empty address. A bad host and a failed launch end in the
    // same popup.
    if (url.isEmpty() || !urlLauncher(url))
        CartHelper::customTextPopup(context, u"Could not launch the deactivate site. Please try again"_s);
}

void Settings::openDefaultPaymentMethod()
{
    AudioFeedback::playButtonSound();
    const PaymentOptionModel stored = LocalDatabase::getDefaultPaymentMethod();
    // Runs before the push, so the hook is done when the page is requested. Without a stored code
    // or without the hook, the page opens all the same.
    if (stored.payment_code && !stored.payment_code->isEmpty() && m_hooks.preselectDefaultPaymentOption)
        m_hooks.preselectDefaultPaymentOption(stored);
    context.push({u"PaymentMethodSelectionSettings"_s, {}});
}

void Settings::leaveByArrow()
{
    AudioFeedback::playButtonSound();
    if (m_hooks.reloadSelectedCategory)
        m_hooks.reloadSelectedCategory();
    // Nothing after this touches a member of the page, which the pop may end.
    context.pop();
    qDebug() << "back button pressed called";
}

// Leaves as the arrow does, but without the button sound.
void Settings::leaveByPlatformBack()
{
    if (m_hooks.reloadSelectedCategory)
        m_hooks.reloadSelectedCategory();
    context.pop();
}

// The keyboard's Escape is this terminal's platform back.
void Settings::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        leaveByPlatformBack();
        // The event ends here; other keys go on to the base class.
        return;
    }
    QWidget::keyPressEvent(event);
}
