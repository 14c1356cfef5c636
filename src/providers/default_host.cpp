/*
 * Turns the build-time QUENDRY_DEFAULT_HOST string literal into a QString.
 */
#include "providers/default_host.h"

QString builtInDefaultHost()
{
    return QStringLiteral(QUENDRY_DEFAULT_HOST);
}
