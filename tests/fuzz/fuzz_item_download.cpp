// The item download's two readers on arbitrary reply text: straight into records, and
// through a tree of the whole reply. Whatever the text, both must read the same records or
// throw the same text of the same kind, now or when the download checks the data.

#include "fuzz_entry.h"

#include "model/json.h"
#include "net/item_download_reply.h"
#include "net/reply_envelope.h"

#include <QByteArray>

#include <string>

namespace {

struct Outcome
{
    std::string thrown;
    std::string deferred;
    ItemDownloadReply reply;
};

template<typename Read> std::string failureOf(Read read)
{
    try {
        read();
    } catch (const JsonReadError& error) {
        return "JsonReadError: " + std::string(error.what());
    } catch (const ItemDownloadError& error) {
        return "ItemDownloadError: " + std::string(error.what());
    }
    return {};
}

template<typename Read> Outcome outcomeOf(Read read)
{
    Outcome outcome;
    outcome.thrown = failureOf([&] { outcome.reply = read(); });
    outcome.deferred = failureOf([&] { outcome.reply.throwIfBroken(); });
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const Outcome streamed = outcomeOf([&] { return ItemDownloadReply::fromBody(body); });
    const Outcome tree = outcomeOf([&] { return ItemDownloadReply::fromEnvelope(ReplyEnvelope::fromBody(body)); });
    if (streamed.thrown != tree.thrown)
        fuzzFault("the readers throw differently");
    if (streamed.deferred != tree.deferred)
        fuzzFault("the readers find different faults in the data");
    if (!(streamed.reply == tree.reply))
        fuzzFault("the readers read different records");
    return 0;
}
