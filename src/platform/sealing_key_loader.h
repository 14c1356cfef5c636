#pragma once

// Finds the secret that seals the merchant key and pos_key, once at start-up, so that
// LocalDatabase can then seal and unseal at once. On Linux the 256-bit key lives in the
// user's keyring (Secret Service through QtKeychain); only when no keyring answers is it kept
// in a key file that only the user can read. On Windows the user's data protection (DPAPI)
// seals directly and no key is kept by us. There is never a clear-text fallback.

#include "platform/sealer.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>

struct SealingKeyOptions
{
    QString keychainService; // the keyring entry's service name
    QString keychainKey; // the keyring entry's key
    QString keyFilePath; // where the key is kept when no keyring answers
    // How long one keyring request may take. A keyring that does not answer by then (one started
    // on demand that waits for an unlock no one can give) stops the load: the key file would be
    // another key, and what the keyring's key sealed would silently become unreadable.
    std::chrono::milliseconds keyringTimeout {30000};

    // The terminal's own entry and, for the key file, its configuration folder.
    static SealingKeyOptions defaults();
};

class SealingKeyLoader
{
public:
    enum class Source {
        None, // no key could be had: nothing can be sealed or unsealed
        Keyring, // the user's keyring keeps the key
        KeyFile, // no keyring answered: the user-only key file keeps it
        DataProtection, // Windows data protection seals without a key of ours
    };

    struct Result
    {
        std::shared_ptr<const Sealer> sealer; // null with Source::None
        Source source = Source::None;
        // Why start-up cannot go on, for the user; empty when it can (with or without a sealer).
        QString failure {};
    };

    static QCoro::Task<Result> load(SealingKeyOptions options);
};
