#include "providers/ui.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// Route fields such as the login page's merchant key are secrets: their values never reach a log line.
bool holdsSecret(const QString& field)
{
    const QString name = field.toLower();
    return name.contains(u"key"_s) || name.contains(u"password"_s) || name.contains(u"token"_s)
        || name.contains(u"secret"_s);
}

} // namespace

QString routeText(const Route& route)
{
    QStringList fields;
    for (auto it = route.args.cbegin(); it != route.args.cend(); ++it)
        fields << it.key() + u'='
                + (holdsSecret(it.key()) && !it.value().toString().isEmpty() ? u"***"_s : it.value().toString());
    return route.name + u'{' + fields.join(u',') + u'}';
}
