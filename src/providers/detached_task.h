#pragma once

// Operations that the spec starts "without waiting": the task runs on to its end with no one
// holding it, and a failure that escapes it is logged rather than lost.

#include <QCoroTask>
#include <QLoggingCategory>
#include <QString>

void startDetached(QCoro::Task<void> task, const QString& what);
