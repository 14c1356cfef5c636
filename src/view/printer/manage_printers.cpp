/*
 * Lists the saved printers that PrinterProvider holds, each with a delete button. The constructor
 * shows what the provider has at that moment and asks it to load the saved printers on the next
 * turn of the event loop; from then on the provider's changed signal leads to refresh. That method
 * compares the provider's state with a copy taken at the last build and rebuilds the rows only
 * when they differ. A delete click first starts the database deletion and then tells the provider.
 */
#include "view/printer/manage_printers.h"

#include "data/local_database.h"
#include "platform/platform_profile.h"
#include "providers/printer_provider.h"
#include "providers/started_task.h"
#include "view/common_helper.h"
#include "view/printer/printer_attach.h"
#include "view/printer/printer_row.h"
#include "view/segmented_toggle.h"
#include "view/styles.h"
#include "view/text_label.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ManagePrinters::ManagePrinters(
    Ui& openerContext, ConnectivityProvider& connectivity, PrinterProvider& provider, QWidget* parent)
    : QWidget(parent)
    , m_provider(provider)
{
    setObjectName(u"ManagePrinters"_s);
    setBackgroundColor(this, Qt::white);
    const CommonHelper helper;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(helper.appbarCommon(
        u"Saved Printers"_s, openerContext, connectivity, [&openerContext] { popWithButtonSound(openerContext); }));

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* area = new QWidget;
    setBackgroundColor(area, Qt::white);
    auto* outer = new QHBoxLayout(area);
    auto* column = new QWidget;
    column->setMaximumWidth(400);
    outer->addWidget(column);
    m_body = new QVBoxLayout(column);
    m_body->setContentsMargins(0, 10, 0, 10);
    m_body->setSpacing(0);
    scroll->setWidget(area);
    layout->addWidget(scroll, 1);

    connect(&m_provider, &PrinterProvider::changed, this, &ManagePrinters::refresh);
    refresh();
    // Runs once control is back in the event loop, so printerProvider is null until then. Passing
    // this as context cancels the call if the page is destroyed first.
    QTimer::singleShot(0, this, [this] {
        printerProvider = &m_provider;
        printerProvider->getAllSavedPrinters();
    });
}

QList<QWidget*> ManagePrinters::rows() const
{
    // The list of shown widgets can also hold the empty-list label, which the cast to PrinterRow
    // leaves out.
    QList<QWidget*> shown;
    for (const auto& row : m_shown)
        if (row && qobject_cast<PrinterRow*>(row))
            shown << row;
    return shown;
}

void ManagePrinters::refresh()
{
    // The printer type belongs to the comparison because the subtitles depend on it. Before the
    // first build m_builtFrom has no value and equals nothing, so the first call always builds.
    auto builtFrom = std::make_pair(m_provider.savedPrinters, m_provider.defaultPrinterType);
    if (m_builtFrom == builtFrom)
        return;
    m_builtFrom = std::move(builtFrom);
    // The delete button rebuilds the list from inside its own click.
    for (const auto& widget : std::as_const(m_shown))
        if (widget) {
            // Hidden at once, because deleteLater leaves the widget alive until the event loop
            // runs and it would otherwise show among the new rows.
            widget->hide();
            widget->deleteLater();
        }
    m_shown.clear();
    // Removes the layout items, including the stretches. Deleting an item doesn't delete its
    // widget, so the rows waiting for deletion aren't freed twice.
    while (m_body->count() > 0)
        delete m_body->takeAt(0);

    if (m_provider.savedPrinters.isEmpty()) {
        auto* empty = textOf(u"No saved printers found"_s, 16, 400, Qt::black);
        empty->setObjectName(u"noSavedPrinters"_s);
        empty->setAlignment(Qt::AlignCenter);
        m_body->addStretch(1);
        m_body->addWidget(empty);
        m_body->addStretch(1);
        m_shown << empty;
        return;
    }
    const PlatformProfile platform = currentPlatformProfile();
    for (const PrinterDataModel& printer : std::as_const(m_provider.savedPrinters)) {
        auto* row = new PrinterRow(tintedIcon(u":/assets/icons/printer.svg"_s, QColor::fromRgba(0xFF9E9E9E), 24),
            printer.deviceName.value_or(QString()), printerSubtitle(printer, m_provider.defaultPrinterType, platform));
        auto* remove = new QPushButton(u"Delete Printer"_s);
        remove->setObjectName(u"deletePrinter"_s);
        remove->setStyleSheet(u"QPushButton { border: 1px solid #BDBDBD; border-radius: 4px; padding: 6px 10px;"
                              " color: #F44336; background: white; }"_s);
        // Captures the printer by value: the loop variable refers into the provider's list, which
        // may have changed by the time of the click.
        connect(remove, &QPushButton::clicked, this, [this, printer] {
            startAndLogFailure(
                LocalDatabase::deleteASpecificPrinterForASpecificUser(
                    LocalDatabase::getUserDetailsWithoutAsync().pos_user_id, printer.deviceName.value_or(QString()),
                    printer.vendorId.value_or(QString()), printer.typePrinter),
                u"deleting a saved printer"_s);
            m_provider.deleteAPrinter(printer);
        });
        row->setTrailing(remove);
        m_body->addWidget(row);
        m_shown << row;
    }
    m_body->addStretch(1);
}
