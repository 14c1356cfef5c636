#pragma once

// Steps the order engine's operations share, in the files that define OrderProvider.

#include "net/api_client.h"
#include "net/api_request.h"
#include "providers/table_provider.h"

#include <QCoroTask>
#include <QLoggingCategory>
#include <QPointer>
#include <QString>

#include <optional>
#include <stdexcept>

Q_DECLARE_LOGGING_CATEGORY(orderLog)

namespace orderstep {

inline const QString addFailed
    = QStringLiteral("Something went wrong while adding item to cart. Please check internet connectivity & try again.");

// A failure of an operation's own making (no price of the chosen size, say), handled like a
// reply that cannot be read.
class OrderError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A name that is a table: neither the placeholder's nor empty.
inline bool isTableName(const QString& name)
{
    return name != TableProvider::noTableName && !name.isEmpty();
}

// A missing part of a price or add-on text is written as the word null.
inline QString partText(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("null");
}
inline QString partText(const std::optional<qint64>& number)
{
    return number ? QString::number(*number) : QStringLiteral("null");
}

// Appends key unless the form already has it: the first value of a key stands.
inline void appendFirst(ParamPairs& form, const QString& key, const QString& value)
{
    for (const auto& pair : form)
        if (pair.first == key)
            return;
    form.append({key, value});
}

inline QCoro::Task<ApiReply> post(QPointer<ApiClient> api, ApiRequest request)
{
    if (!api)
        co_return ApiReply::failed(QStringLiteral("no server connection is set up"));
    ApiReply reply = co_await api->send(std::move(request));
    co_return reply;
}

} // namespace orderstep
