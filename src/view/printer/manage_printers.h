#pragma once

// "Saved Printers": the signed-in user's saved printers, each with a button that deletes it at once.

#include "model/account_records.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>

class ConnectivityProvider;
class PrinterProvider;
class QVBoxLayout;
class Ui;

class ManagePrinters : public QWidget
{
    Q_OBJECT
public:
    ManagePrinters(Ui& openerContext, ConnectivityProvider& connectivity, PrinterProvider& printerProvider,
        QWidget* parent = nullptr);

    // Set after the first frame.
    PrinterProvider* printerProvider = nullptr;

    QList<QWidget*> rows() const;

private:
    void refresh();

    PrinterProvider& m_provider;
    QVBoxLayout* m_body;
    QList<QPointer<QWidget>> m_shown;
    // What the rows were built from: a change notice that changes none of it keeps the rows (and a tap
    // on one of them) as they are.
    std::optional<std::pair<QList<PrinterDataModel>, MyPrinterType>> m_builtFrom;
};
