#pragma once

// The request layer's free-text debug lines; no line ever carries a secret (see log_redaction.h).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(netLog)
