#pragma once

// The restaurant's tables as the cart sees them: the free table the cart belongs to and the
// active table whose cart the active-orders page shows. "Select a table" as a name means none.

#include "model/account_records.h"

#include <QObject>
#include <QString>

class TableProvider : public QObject
{
    Q_OBJECT

public:
    // The name that stands for no table, both for the cart's free table and the active-orders page's table.
    static inline const QString noTableName = QStringLiteral("Select a table");

    using QObject::QObject;

    QString selectedInactiveTableName = noTableName;
    QString selectedActiveTableName = noTableName;
    // The empty table record (every field "") until a table is chosen.
    TableDetailsModel selectedInactiveTable;
    TableDetailsModel selectedActiveTable;

    void notifyListeners() { emit changed(); }

signals:
    void changed();
};
