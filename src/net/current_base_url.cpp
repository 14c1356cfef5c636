#include "net/current_base_url.h"

namespace {

// Read and written on the one event-loop thread only.
QString& baseUrlStorage()
{
    static QString baseUrl;
    return baseUrl;
}

} // namespace

QString currentBaseUrl()
{
    return baseUrlStorage();
}

void setCurrentBaseUrl(const QString& baseUrl)
{
    baseUrlStorage() = baseUrl;
}
