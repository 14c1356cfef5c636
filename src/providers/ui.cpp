#include "providers/ui.h"

#include <QStringList>

using namespace Qt::StringLiterals;

QString routeText(const Route& route)
{
    QStringList fields;
    for (auto it = route.args.cbegin(); it != route.args.cend(); ++it)
        fields << it.key() + u'=' + it.value().toString();
    return route.name + u'{' + fields.join(u',') + u'}';
}
