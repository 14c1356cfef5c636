#pragma once

// The whole start of the terminal process, from the arguments to the first screen, kept out of
// main() so that it can be driven from a test.

#include <QString>
#include <QStringList>

class QWidget;

// Runs the terminal (or, for a title-bar start, only logs it) in the application object that
// exists already; answers the process's exit code.
int runTerminal(const QStringList& args);

// The window that tells why the terminal cannot start. Closing it ends the event loop with exit
// code 1. The window owns itself.
QWidget* showStartUpError(const QString& text);
