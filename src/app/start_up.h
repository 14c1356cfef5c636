#pragma once

// The steps of start-up that come before the first screen: the title-bar test, the box store with
// its adapters and boxes, and what stops the terminal from starting.

#include "app/start_arguments.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

class BoxStore;

// Writes "args: " and the arguments to the log, then tests for a title-bar start. The test comes
// before any box is opened: a title-bar start runs beside a running terminal, whose boxes it must
// not try to lock.
std::optional<TitleBarStart> logArgumentsAndTestTitleBar(const QStringList& args);

// The box store in folder: the eighteen record adapters registered, then the fourteen boxes opened
// one after the other, in LocalDatabase's order. On the first box that cannot be opened the
// remaining ones are not tried, and the answer is a text for the user naming the box and the cause.
std::variant<std::unique_ptr<BoxStore>, QString> openLocalStore(const std::optional<QString>& folder);

// The text shown when the preferences file holds something that is not JSON.
QString preferencesErrorText(const QString& filePath, const QString& loadError);
