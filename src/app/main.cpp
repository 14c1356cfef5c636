/*
 * Names the application before the terminal runs, since Qt derives its standard folders from these
 * names.
 */
#include "app/terminal.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quendry"));
    QApplication::setApplicationName(QStringLiteral("Quendry POS"));
    return runTerminal(QApplication::arguments().mid(1));
}
