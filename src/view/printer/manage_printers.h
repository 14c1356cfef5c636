#pragma once

// "Saved Printers": the signed-in user's saved printers, each with a button that deletes it at once.

#include <QList>
#include <QPointer>
#include <QWidget>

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
};
