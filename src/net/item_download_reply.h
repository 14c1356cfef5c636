#pragma once

// The reply of one category's item download (status 200): the items under details.data as
// ItemModel records, and details.cat_id. A reply that breaks the rules throws, with the
// same text whichever reader found it, and the download logs it and goes on.

#include "model/catalogue_records.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

class ReplyEnvelope;

// A reply whose envelope is sound but whose details or data are not what the download reads.
class ItemDownloadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct ItemDownloadReply
{
    // details has a "data" key; without one the category has no items.
    bool hasData = false;
    // details.cat_id, when the reply names the category.
    std::optional<QString> catId;
    // As the server lists them; their cat_id is the one they were sent with.
    QList<ItemModel> items;
    // The first of the rules of data, cat_id and the items that the reply breaks: the
    // download checks them only once it knows the user is still signed in.
    std::optional<QString> error;
    // The error is a record's (a JsonReadError), not the shape of details (ItemDownloadError).
    bool errorIsRecord = false;

    // Parses the body straight into records, without a tree of the whole reply: a catalogue
    // of thousands of items is read several times as fast. Reads exactly as fromEnvelope
    // over ReplyEnvelope::fromBody, and throws what they throw.
    static ItemDownloadReply fromBody(const QByteArray& body);
    // Reads the parsed reply: details must be an object (else this throws), data (when
    // present) a list of objects, each an ItemModel, and cat_id (when present) a text. The
    // yardstick that fromBody is held against (tests, fuzzing, the catalogue bench); the
    // download itself reads with fromBody.
    static ItemDownloadReply fromEnvelope(const ReplyEnvelope& envelope);

    // Throws the error, if any.
    void throwIfBroken() const;

    friend bool operator==(const ItemDownloadReply&, const ItemDownloadReply&) = default;
};
