#include "store/box.h"

#include "store/box_store.h"

#include <QDebug>
#include <QDir>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <xmmintrin.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Compaction moves frames through buffers of this size.
constexpr qint64 compactionBufferSize = 64000;

// An open on several threads reads its data file in about this many pieces per thread, each
// checked as soon as it is read: a thread that starts late (the machine is busy at start-up)
// leaves its pieces to the others. Where the file reads at any offset from several threads at
// once, those threads read the pieces too: in a process just started, reading into memory
// never touched before costs a page fault per page, and most of a large box's open was those
// faults taken one after another.
constexpr qint64 piecesPerThread = 4;
// ...and in pieces of at most this size, so that the checks start early and find the bytes
// still in the cache.
constexpr qint64 maxPieceSize = 128 * 1024;
// While the frames are bounded, the bytes this far ahead of the walk are asked for (see below),
// a cache line at a time.
constexpr qint64 boundingLookahead = 2048;
constexpr qint64 cacheLine = 64;

// A hint that the cache line at p is read soon; it changes nothing else.
inline void prefetchLine(const char* p)
{
#if defined(__GNUC__)
    __builtin_prefetch(p);
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
    _mm_prefetch(p, _MM_HINT_T0);
#else
    (void)p;
#endif
}

// A frame that would pass the room set aside for the data file sets more aside: as much again
// as the file will then hold, within these bounds. Finding room for each append was a good part
// of a put's time.
constexpr qint64 minReserveStep = 64 * 1024;
constexpr qint64 maxReserveStep = 1024 * 1024;

// A frame of the data file as an open notes it while its bytes are at hand, as plain data.
struct Frame
{
    qint64 start = 0;
    quint32 length = 0;
    qint64 valueAt = -1; // -1: a removal
    // Up to the CRC; for a value that checked, its own bytes.
    quint32 valueSize = 0;
    // A value that checked is decoded when first asked for; any other at open, into
    // decodedValues[decodedValue].
    bool checked = false;
    quint32 decodedValue = 0;
};

// Each key's frames in file order: a put replaces what came before it and a removal
// removes it; each frame that replaces or removes a live value leaves one dead frame.
// While every key is an integer or ASCII (whose bytes order as its UTF-16 units do),
// frames are ordered by their key's bytes in the file, the first sixteen of them held
// as two numbers: most comparisons end there, without reaching the texts.
struct Order
{
    quint64 high;
    quint64 low;
    const char* bytes; // of a text key
    quint32 frame;
    quint8 size; // of a text key
    bool text;
};

// The text of an ASCII key. A key of up to sixteen bytes is made from the two numbers that hold
// them, not from the file's bytes, which were read long before and are no longer in the cache.
QString textKey(const Order& o)
{
    if (o.size > 16)
        return QString::fromLatin1(o.bytes, o.size);
    char prefix[16];
    qToBigEndian(o.high, prefix);
    qToBigEndian(o.low, prefix + 8);
    return QString::fromLatin1(prefix, o.size);
}

// What checking a piece's frames found.
struct CheckedFrames
{
    // The piece's first frame that fails, if one does: its CRC ends the live data, or error
    // (a key that does not decode) fails the open.
    std::optional<size_t> failed;
    std::optional<BoxError> error;
    // Some key is neither an integer nor ASCII text.
    bool otherKeys = false;
};

// The frames that end in one piece of the data file as it is read, from frame firstFrame on.
struct Piece
{
    size_t firstFrame = 0;
    std::vector<Frame> frames;
    std::vector<Order> order;
    CheckedFrames checked;
};

// Frames by their key's bytes, then in file order (for keys that are all integers or ASCII).
bool orderedByBytes(const Order& a, const Order& b)
{
    if (a.text != b.text)
        return b.text;
    if (a.high != b.high)
        return a.high < b.high;
    if (a.low != b.low)
        return a.low < b.low;
    const int common = std::min(a.size, b.size);
    if (common > 16) {
        if (const int c = std::memcmp(a.bytes + 16, b.bytes + 16, static_cast<size_t>(common - 16)); c != 0)
            return c < 0;
    }
    if (a.size != b.size)
        return a.size < b.size;
    return a.frame < b.frame;
}

// Checks the frames of one piece, whose lengths were found to fit, and notes each one's key and
// value up to the first that fails. Writes only that piece's notes, so that pieces can be
// checked on threads of their own. A value that does not check is left to be decoded in file
// order afterwards: the values decoded at open share one text cache.
CheckedFrames checkFrames(const BoxAdapterRegistry& adapters, const char* data, Piece& piece)
{
    CheckedFrames checked;
    const size_t count = piece.frames.size();
    piece.order.resize(count);
    for (size_t i = 0; i < count; ++i) {
        Frame& read = piece.frames[i];
        const char* frame = data + read.start;
        if (boxCrc32(frame, read.length - 4) != qFromLittleEndian<quint32>(frame + read.length - 4)) {
            checked.failed = piece.firstFrame + i;
            return checked;
        }

        // A frame whose checksum holds but whose contents do not decode fails the open and
        // leaves the file as it is. A key of an integer or of ASCII text is taken from its
        // bytes as they are; any other goes through the reader, which fails as it should.
        const qsizetype body = read.length - 8;
        const char* key = frame + 4;
        Order& o = piece.order[i];
        o = Order {0, 0, nullptr, static_cast<quint32>(piece.firstFrame + i), 0, false};
        qsizetype keySize = 0;
        if (body >= 5 && key[0] == 0) {
            o.low = qFromLittleEndian<quint32>(key + 1);
            keySize = 5;
        } else if (body >= 2 && key[0] == 1 && body - 2 >= static_cast<quint8>(key[1])
            && boxIsAscii(key + 2, static_cast<quint8>(key[1]))) {
            o.text = true;
            o.size = static_cast<quint8>(key[1]);
            o.bytes = key + 2;
            char prefix[16] = {};
            std::memcpy(prefix, o.bytes, std::min<size_t>(o.size, 16));
            o.high = qFromBigEndian<quint64>(prefix);
            o.low = qFromBigEndian<quint64>(prefix + 8);
            keySize = 2 + o.size;
        } else {
            try {
                BoxReader reader(adapters, key, body);
                reader.readKey();
                keySize = reader.position() - key;
            } catch (const BoxError& e) {
                checked.failed = piece.firstFrame + i;
                checked.error = e;
                return checked;
            }
            checked.otherKeys = true;
        }
        if (keySize == body)
            continue;

        read.valueAt = key + keySize - data;
        read.valueSize = static_cast<quint32>(body - keySize);
        BoxReader reader(adapters, key + keySize, read.valueSize);
        // The decoder has the last word: a value whose check fails is decoded at open.
        try {
            read.checked = reader.checkValue();
        } catch (const BoxError&) {
        }
        if (read.checked)
            read.valueSize = static_cast<quint32>(reader.position() - (key + keySize));
    }
    return checked;
}

} // namespace

Box::Box(BoxStore* store, const BoxAdapterRegistry& adapters, std::shared_ptr<BoxFileSystem> fileSystem,
    const QString& folder, const QString& name)
    : m_store(store)
    , m_adapters(adapters)
    , m_fileSystem(std::move(fileSystem))
    , m_name(name)
    , m_writer(adapters)
{
    const QString stem = folder + QDir::separator() + name;
    m_dataPath = stem + u".box"_s;
    m_compactionPath = stem + u".boxc"_s;
    m_lockPath = stem + u".lock"_s;
}

Box::~Box()
{
    closeFiles();
}

void Box::open()
{
    const QString folder = QDir::toNativeSeparators(m_store->folder());
    if (!m_fileSystem->makeFolder(m_store->folder()))
        throw BoxError(u"Cannot open box \"%1\": the folder %2 cannot be created."_s.arg(m_name, folder));

    // The lock comes first, so an opener that is refused never touches the files of a box
    // that another process holds open (its compaction file included).
    QString error;
    if (!m_lock.acquire(m_lockPath, &error))
        throw BoxError(u"Cannot open box \"%1\": %2."_s.arg(m_name, error));

    // A compaction file beside the data file is an unfinished compaction: the data file is
    // whole. Alone, it is a finished compaction whose rename did not happen.
    if (m_fileSystem->exists(m_compactionPath)) {
        if (m_fileSystem->exists(m_dataPath)) {
            m_fileSystem->remove(m_compactionPath);
        } else {
            qDebug().noquote() << u"Restoring compacted file."_s;
            if (!m_fileSystem->rename(m_compactionPath, m_dataPath, &error))
                throw BoxError(u"Cannot open box \"%1\": %2"_s.arg(m_name, error));
        }
    }

    m_file = m_fileSystem->open(m_dataPath, BoxFileSystem::OpenMode::ReadWrite, &error);
    if (!m_file)
        throw BoxError(u"Cannot open box \"%1\": %2"_s.arg(m_name, error));
    const qint64 size = m_file->size();
    if (size < 0)
        throw BoxError(u"Cannot open box \"%1\": %2"_s.arg(m_name, m_file->errorString()));
    decode(size);
    if (m_writeOffset < size) {
        // The end was cut short or damaged (a crash during a write): drop it and all after it.
        qDebug().noquote() << u"Recovering corrupted box."_s;
        if (!m_file->truncate(m_writeOffset))
            throw BoxError(
                u"Cannot open box \"%1\": its damaged end cannot be cut off: %2"_s.arg(m_name, m_file->errorString()));
    }
    m_open = true;
}

void Box::decode(qint64 size)
{
    if (size > std::numeric_limits<qsizetype>::max() / 2)
        throw BoxError(u"Cannot open box \"%1\": its data file is too large to be read."_s.arg(m_name));
    // A large file is seen in place where it can be; any other is read into memory of its own.
    std::unique_ptr<BoxFileView> view = size > 0 && size >= m_store->viewFromBytes() ? m_file->view(size) : nullptr;
    QByteArray bytes = view ? QByteArray::fromRawData(view->data(), static_cast<qsizetype>(size))
                            : QByteArray(static_cast<qsizetype>(size), Qt::Uninitialized);
    char* const buffer = view ? nullptr : bytes.data();
    const char* const data = view ? view->data() : buffer;

    // The file is read in pieces, and each piece's frames are bounded from their length fields
    // alone as soon as it is in (the first length that does not fit ends the live data); the
    // pieces are then checked while the next ones are read, on several threads for a large
    // file. Each piece's keys are sorted where they are checked, and the key index is built
    // from them in one pass, in key order: a tree search and insert per frame would be most of
    // an open's time. A key is only made for the frames that end up live.
    const size_t threads = size < m_store->openThreadsFromBytes() ? 1 : static_cast<size_t>(m_store->openThreads());
    const qint64 pieceSize = threads == 1
        ? std::max<qint64>(size, 1)
        : std::clamp<qint64>(size / (qint64(threads) * piecesPerThread), 1, maxPieceSize);
    std::vector<Piece> pieces(static_cast<size_t>((size + pieceSize - 1) / pieceSize));
    // Pieces [0, piecesRead) are read and bounded; all of them once reading has stopped.
    std::atomic<size_t> piecesRead = 0;
    qint64 framesEnd = 0;
    {
        // With reads in parallel, any thread takes the next piece not yet taken, and the opener
        // bounds the pieces in file order as they come in.
        const bool parallelReads = !view && threads > 1 && pieces.size() > 1 && m_file->readsInParallel();
        enum ReadState : quint8 { NotRead, Read, ReadFailed };
        // A failed read's error, or what it threw, is the piece's own: the opener reports the
        // first failure in file order, as a read in order would.
        struct PieceRead
        {
            std::atomic<quint8> state = NotRead;
            std::exception_ptr thrown;
            QString error;
        };
        const std::unique_ptr<PieceRead[]> pieceReads(parallelReads ? new PieceRead[pieces.size()] : nullptr);
        std::atomic<size_t> nextToRead = 0;
        const auto readPiece = [&](size_t piece) {
            PieceRead& read = pieceReads[piece];
            const qint64 at = static_cast<qint64>(piece) * pieceSize;
            const qint64 want = std::min(pieceSize, size - at);
            bool whole = false;
            try {
                whole = m_file->readAt(at, buffer + at, want) == want;
                if (!whole)
                    read.error = m_file->errorString();
            } catch (...) {
                read.thrown = std::current_exception();
            }
            // Written before the state, read after it.
            read.state.store(whole ? Read : ReadFailed, std::memory_order_release);
            read.state.notify_all();
        };
        const auto readPieces = [&] {
            for (size_t piece; (piece = nextToRead++) < pieces.size();)
                readPiece(piece);
        };

        std::atomic<size_t> nextPiece = 0;
        const auto checkPieces = [&] {
            for (size_t next; (next = nextPiece++) < pieces.size();) {
                for (size_t read = piecesRead.load(); read <= next; read = piecesRead.load())
                    piecesRead.wait(read);
                Piece& piece = pieces[next];
                piece.checked = checkFrames(m_adapters, data, piece);
                if (!piece.checked.otherKeys) {
                    const auto checked = piece.order.begin()
                        + static_cast<std::ptrdiff_t>(
                            piece.checked.failed ? *piece.checked.failed - piece.firstFrame : piece.order.size());
                    if (!std::is_sorted(piece.order.begin(), checked, orderedByBytes))
                        std::sort(piece.order.begin(), checked, orderedByBytes);
                }
            }
        };
        // Reserved, so that only the making of a thread can fail here, and then those there are
        // do the work: an escape from this block before the reading starts would leave the
        // helpers made so far waiting for a piece, and their join for ever.
        std::vector<std::jthread> helpers;
        helpers.reserve(std::min(threads, pieces.size()));
        for (size_t i = 1; i < std::min(threads, pieces.size()); ++i) {
            try {
                if (parallelReads) {
                    helpers.emplace_back([&] {
                        readPieces();
                        checkPieces();
                    });
                } else {
                    helpers.emplace_back(checkPieces);
                }
            } catch (...) {
                break; // no more threads to be had (or no memory for one)
            }
        }

        // Once reading ends, failed or not, the pieces not read have no frames: the helpers
        // pass them by rather than wait for them.
        const auto releasePieces = [&] {
            nextToRead.store(pieces.size()); // no more reads are started
            piecesRead.store(pieces.size());
            piecesRead.notify_all();
        };
        std::optional<QString> readError;
        try {
            qint64 readEnd = 0;
            bool framesEnded = false;
            qint64 prefetchedTo = 0;
            size_t frameCount = 0;
            for (size_t next = 0; next < pieces.size(); ++next) {
                Piece& piece = pieces[next];
                const qint64 want = std::min(pieceSize, size - readEnd);
                if (parallelReads) {
                    // While the next piece in order is read elsewhere, this thread reads others.
                    PieceRead& read = pieceReads[next];
                    quint8 state = NotRead;
                    while ((state = read.state.load(std::memory_order_acquire)) == NotRead) {
                        if (const size_t other = nextToRead++; other < pieces.size())
                            readPiece(other);
                        else
                            read.state.wait(NotRead, std::memory_order_acquire);
                    }
                    if (read.thrown)
                        std::rethrow_exception(read.thrown);
                    if (state == ReadFailed) {
                        readError = read.error;
                        break;
                    }
                } else if (!view && m_file->readAt(readEnd, buffer + readEnd, want) != want) {
                    readError = m_file->errorString();
                    break;
                }
                readEnd += want;
                piece.firstFrame = frameCount;
                while (!framesEnded && readEnd - framesEnd >= 4) {
                    const quint32 length = qFromLittleEndian<quint32>(data + framesEnd);
                    if (length < 8 || length > size - framesEnd) {
                        framesEnded = true;
                        break;
                    }
                    if (length > readEnd - framesEnd)
                        break; // it ends in a later piece
                    piece.frames.push_back(Frame {framesEnd, length});
                    framesEnd += length;
                    // Each length is found only once the frame before it is bounded, so in a file
                    // that is not in the cache the walk would wait on memory frame after frame: the
                    // lines just ahead of it are asked for as it goes (past a long frame's middle).
                    prefetchedTo = std::max(prefetchedTo, framesEnd);
                    for (const qint64 until = std::min(framesEnd + boundingLookahead, readEnd); prefetchedTo < until;
                         prefetchedTo += cacheLine)
                        prefetchLine(data + prefetchedTo);
                }
                frameCount += piece.frames.size();
                piecesRead.store(next + 1);
                piecesRead.notify_all();
            }
        } catch (...) {
            releasePieces(); // or the helpers would never be joined
            throw;
        }
        releasePieces();
        checkPieces();
        helpers.clear(); // they join here
        if (readError)
            throw BoxError(u"Cannot open box \"%1\": %2"_s.arg(m_name, *readError));
    }

    // As a walk through the frames in file order meets them: the first frame that fails ends
    // the live data or fails the open, and before it every value that did not check is
    // decoded, failing the open with the decoder's own error if it does not decode. The
    // frames and their keys' order come together from the pieces: the order's runs, each
    // sorted, start at orderRuns.
    std::vector<Frame> frames;
    std::vector<Order> order;
    std::vector<size_t> orderRuns;
    size_t liveFrames = std::numeric_limits<size_t>::max();
    const BoxError* failure = nullptr;
    bool otherKeys = false;
    {
        size_t frameCount = 0;
        for (const Piece& piece : pieces)
            frameCount += piece.frames.size();
        frames.reserve(frameCount);
        order.reserve(frameCount);
    }
    for (const Piece& piece : pieces) {
        frames.insert(frames.end(), piece.frames.begin(), piece.frames.end());
        if (liveFrames < frames.size())
            continue;
        otherKeys = otherKeys || piece.checked.otherKeys;
        const size_t checked = piece.checked.failed ? *piece.checked.failed - piece.firstFrame : piece.order.size();
        orderRuns.push_back(order.size());
        order.insert(order.end(), piece.order.begin(), piece.order.begin() + static_cast<std::ptrdiff_t>(checked));
        if (piece.checked.failed) {
            liveFrames = *piece.checked.failed;
            failure = piece.checked.error ? &*piece.checked.error : nullptr;
        }
    }
    liveFrames = std::min(liveFrames, frames.size());
    orderRuns.push_back(order.size());
    m_texts = std::make_unique<BoxTextCache>();
    std::vector<BoxValue> decodedValues;
    for (size_t i = 0; i < liveFrames; ++i) {
        Frame& frame = frames[i];
        if (frame.valueAt >= 0 && !frame.checked) {
            BoxReader reader(m_adapters, data + frame.valueAt, frame.valueSize, m_texts.get());
            frame.decodedValue = static_cast<quint32>(decodedValues.size());
            reader.readValueInto(decodedValues.emplace_back());
        }
    }
    if (failure)
        throw *failure;
    const qint64 liveEnd = liveFrames < frames.size() ? frames[liveFrames].start : framesEnd;
    frames.resize(liveFrames);

    // Once a key is neither an integer nor ASCII: every frame's key, in file order.
    std::vector<BoxKey> keys;
    if (otherKeys) {
        keys.reserve(frames.size());
        for (const Frame& frame : frames) {
            BoxReader reader(m_adapters, data + frame.start + 4, frame.length - 8);
            keys.push_back(reader.readKey());
        }
    }

    const bool allAscii = keys.empty();
    const auto sameKey = [&](const Order& a, const Order& b) {
        if (!allAscii)
            return keys[a.frame] == keys[b.frame];
        if (a.text != b.text || a.high != b.high || a.low != b.low || a.size != b.size)
            return false;
        return !a.text || a.size <= 16 || std::memcmp(a.bytes + 16, b.bytes + 16, a.size - 16u) == 0;
    };
    const auto byKeys = [&keys](const Order& a, const Order& b) {
        if (const auto c = keys[a.frame] <=> keys[b.frame]; c != 0)
            return c < 0;
        return a.frame < b.frame;
    };
    if (allAscii) {
        // Each piece's run is sorted already: merged pairwise, runs that follow each other in
        // order (keys written in ascending order, ids most often) cost one comparison.
        for (size_t width = 1; width + 1 < orderRuns.size(); width *= 2) {
            for (size_t run = 0; run + width + 1 < orderRuns.size(); run += 2 * width) {
                const auto first = order.begin() + static_cast<std::ptrdiff_t>(orderRuns[run]);
                const auto middle = order.begin() + static_cast<std::ptrdiff_t>(orderRuns[run + width]);
                const auto last = order.begin()
                    + static_cast<std::ptrdiff_t>(orderRuns[std::min(run + 2 * width, orderRuns.size() - 1)]);
                if (first != middle && middle != last && orderedByBytes(*middle, *(middle - 1)))
                    std::inplace_merge(first, middle, last, orderedByBytes);
            }
        }
    } else if (!std::is_sorted(order.begin(), order.end(), byKeys)) {
        std::sort(order.begin(), order.end(), byKeys);
    }
    for (size_t i = 0; i < order.size();) {
        size_t end = i + 1;
        while (end < order.size() && sameKey(order[end], order[i]))
            ++end;
        const Order* live = nullptr;
        for (size_t j = i; j < end; ++j) {
            if (live)
                ++m_deadFrames;
            live = frames[order[j].frame].valueAt < 0 ? nullptr : &order[j];
        }
        if (live) {
            Frame& kept = frames[live->frame];
            Entry entry;
            entry.offset = kept.start;
            entry.length = kept.length;
            if (kept.checked) {
                entry.undecodedAt = kept.valueAt;
                entry.undecodedSize = kept.valueSize;
                ++m_undecoded;
            } else {
                entry.value = std::move(decodedValues[kept.decodedValue]);
            }
            BoxKey key = !allAscii ? std::move(keys[live->frame])
                : live->text       ? BoxKey(textKey(*live))
                                   : BoxKey(qint64(live->low));
            m_entries.emplace_hint(m_entries.end(), std::move(key), std::move(entry));
        }
        i = end;
    }

    m_writeOffset = liveEnd;
    if (m_undecoded > 0) {
        m_undecodedBytes = std::move(bytes);
        m_undecodedView = std::move(view);
    } else {
        m_texts.reset();
    }
}

const BoxValue& Box::decoded(const Entry& entry) const
{
    if (entry.undecodedAt >= 0) {
        // Checked at open: this decodes.
        BoxReader reader(
            m_adapters, m_undecodedBytes.constData() + entry.undecodedAt, entry.undecodedSize, m_texts.get());
        reader.readValueInto(entry.value);
        entry.undecodedAt = -1;
        if (--m_undecoded == 0)
            releaseUndecoded();
    }
    return entry.value;
}

void Box::decodeAll() const
{
    if (m_undecoded == 0)
        return;
    // In the order of their bytes, which are then read front to back.
    std::vector<const Entry*> pending;
    pending.reserve(static_cast<size_t>(m_undecoded));
    for (const auto& [key, entry] : m_entries) {
        if (entry.undecodedAt >= 0)
            pending.push_back(&entry);
    }
    std::sort(
        pending.begin(), pending.end(), [](const Entry* a, const Entry* b) { return a->undecodedAt < b->undecodedAt; });
    for (const Entry* entry : pending)
        decoded(*entry);
}

void Box::forgetUndecoded(const Entry& entry)
{
    if (entry.undecodedAt < 0)
        return;
    entry.undecodedAt = -1;
    if (--m_undecoded == 0)
        releaseUndecoded();
}

void Box::dropEntries()
{
    m_entries.clear();
    m_entryNodes.release();
    m_undecoded = 0;
    releaseUndecoded();
}

void Box::releaseUndecoded() const
{
    m_undecodedBytes = QByteArray(); // before the view it may point into
    m_undecodedView.reset();
    m_texts.reset();
}

void Box::checkOpen() const
{
    if (!m_open)
        throw BoxError(u"Box has already been closed."_s);
}

void Box::checkWritable() const
{
    if (!m_writeBlocked.isEmpty())
        throw BoxError(m_writeBlocked);
}

BoxValue Box::get(const BoxKey& key, const BoxValue& defaultValue) const
{
    checkOpen();
    const auto it = m_entries.find(key);
    return it == m_entries.end() ? defaultValue : decoded(it->second);
}

void Box::writeFrame(const BoxKey& key, const BoxValue* value)
{
    // Encoding throws before anything is written.
    m_writer.clear();
    m_writer.writeFrame(key, value);
    if (const qint64 end = m_writeOffset + m_writer.size(); end > m_reservedEnd) {
        const qint64 from = std::max(m_writeOffset, m_reservedEnd);
        m_reservedEnd = end + std::clamp(end, minReserveStep, maxReserveStep);
        m_file->reserve(from, m_reservedEnd);
    }
    if (!m_file->writeAt(m_writeOffset, m_writer.data(), m_writer.size())) {
        const QString reason = m_file->errorString();
        // Part of the frame may be on disk; cut it off before anything else, or the next
        // frame would follow garbage and every later frame would be lost at the next open.
        m_reservedEnd = m_writeOffset; // a truncation gives the room back
        if (!m_file->truncate(m_writeOffset)) {
            m_writeBlocked
                = u"Box \"%1\" refuses writes: a failed write could not be undone (%2). Reopen the box."_s.arg(
                    m_name, m_file->errorString());
        }
        throw BoxError(u"Could not write to box \"%1\": %2"_s.arg(m_name, reason));
    }
}

void Box::put(const BoxKey& key, const BoxValue& value)
{
    checkOpen();
    checkWritable();
    const qint64 offset = m_writeOffset;
    writeFrame(key, &value);
    const auto length = static_cast<quint32>(m_writer.size());
    // Memory changes only once the frame is written, so a failed write changes nothing.
    // One search serves both a replacement and a new key.
    if (const auto it = m_entries.lower_bound(key); it != m_entries.end() && it->first == key) {
        forgetUndecoded(it->second);
        it->second = Entry {value, offset, length};
        ++m_deadFrames;
    } else {
        m_entries.emplace_hint(it, key, Entry {value, offset, length});
    }
    m_writeOffset += length;
    compactIfDue();
}

void Box::remove(const BoxKey& key)
{
    checkOpen();
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    checkWritable();
    writeFrame(key, nullptr);
    forgetUndecoded(it->second);
    m_entries.erase(it);
    ++m_deadFrames;
    m_writeOffset += m_writer.size();
    compactIfDue();
}

int Box::clear()
{
    checkOpen();
    if (!m_file)
        throw BoxError(m_writeBlocked);
    if (!m_file->truncate(0))
        throw BoxError(u"Could not clear box \"%1\": %2"_s.arg(m_name, m_file->errorString()));
    const int removed = count();
    dropEntries();
    m_deadFrames = 0;
    m_writeOffset = 0;
    m_reservedEnd = 0;
    m_writeBlocked.clear();
    return removed;
}

int Box::count() const
{
    checkOpen();
    return static_cast<int>(m_entries.size());
}

QMap<BoxKey, BoxValue> Box::snapshot() const
{
    checkOpen();
    decodeAll();
    QMap<BoxKey, BoxValue> map;
    for (const auto& [key, entry] : m_entries)
        map.insert(map.cend(), key, entry.value);
    return map;
}

QList<BoxValue> Box::values() const
{
    checkOpen();
    decodeAll();
    QList<BoxValue> list;
    list.reserve(static_cast<qsizetype>(m_entries.size()));
    for (const auto& [key, entry] : m_entries)
        list.append(entry.value);
    return list;
}

int Box::deadFrameCount() const
{
    return m_deadFrames;
}

qint64 Box::writeOffset() const
{
    return m_writeOffset;
}

void Box::compactIfDue()
{
    if (m_deadFrames <= compactionDeadFrames)
        return;
    if (!m_entries.empty()
        && static_cast<double>(m_deadFrames) / static_cast<double>(m_entries.size()) <= compactionRatio)
        return;
    // The write that got here is on disk and stays a success. A failed compaction changes
    // nothing and is tried again after a later write.
    try {
        compact();
    } catch (const BoxError& e) {
        qDebug().noquote() << u"Box \"%1\": %2"_s.arg(m_name, e.message());
    }
}

void Box::compact()
{
    if (m_deadFrames == 0)
        return;

    std::vector<Entry*> live;
    live.reserve(m_entries.size());
    for (auto& [key, entry] : m_entries) {
        if (entry.offset >= 0)
            live.push_back(&entry);
    }
    std::sort(live.begin(), live.end(), [](const Entry* a, const Entry* b) { return a->offset < b->offset; });

    QString error;
    std::unique_ptr<BoxFile> out = m_fileSystem->open(m_compactionPath, BoxFileSystem::OpenMode::Truncate, &error);
    if (!out)
        throw BoxError(u"Could not compact box: "_s + error);

    const auto abandon = [&](const QString& message) {
        out.reset();
        m_fileSystem->remove(m_compactionPath);
        throw BoxError(message);
    };

    QByteArray readBuffer;
    qint64 readStart = 0;
    qint64 readSize = 0;
    QByteArray writeBuffer;
    writeBuffer.reserve(compactionBufferSize + 4096);
    qint64 outOffset = 0;
    const auto flushOut = [&] {
        if (!out->writeAt(outOffset, writeBuffer.constData(), writeBuffer.size()))
            abandon(u"Could not compact box: "_s + out->errorString());
        outOffset += writeBuffer.size();
        writeBuffer.resize(0);
    };

    for (const Entry* entry : live) {
        if (entry->offset < readStart || entry->offset + entry->length > readStart + readSize) {
            const qint64 want = std::max<qint64>(compactionBufferSize, entry->length);
            readBuffer.resize(want);
            readStart = entry->offset;
            readSize = m_file->readAt(readStart, readBuffer.data(), want);
            if (readSize < 0)
                abandon(u"Could not compact box: "_s + m_file->errorString());
            if (readSize < entry->length)
                abandon(u"Could not compact box: Unexpected EOF."_s);
        }
        writeBuffer.append(readBuffer.constData() + (entry->offset - readStart), entry->length);
        if (writeBuffer.size() >= compactionBufferSize)
            flushOut();
    }
    if (!writeBuffer.isEmpty())
        flushOut();
    // The compacted file must be on the device before it replaces the data file.
    if (!out->sync())
        abandon(u"Could not compact box: "_s + out->errorString());
    out.reset();

    m_file.reset();
    if (!m_fileSystem->rename(m_compactionPath, m_dataPath, &error)) {
        // The old data file is still whole: keep working on it, offsets and counts unchanged.
        m_fileSystem->remove(m_compactionPath);
        reopenDataFile();
        throw BoxError(u"Could not compact box: "_s + error);
    }

    qint64 offset = 0;
    for (Entry* entry : live) {
        entry->offset = offset;
        offset += entry->length;
    }
    m_writeOffset = offset;
    m_deadFrames = 0;
    reopenDataFile();
}

void Box::reopenDataFile()
{
    m_reservedEnd = 0; // another file, with no room set aside yet
    QString error;
    m_file = m_fileSystem->open(m_dataPath, BoxFileSystem::OpenMode::ReadWrite, &error);
    if (!m_file) {
        m_writeBlocked
            = u"Box \"%1\" refuses writes: its data file cannot be reopened (%2). Reopen the box."_s.arg(m_name, error);
        throw BoxError(m_writeBlocked);
    }
}

void Box::closeFiles()
{
    m_file.reset();
    m_lock.release();
}

void Box::close()
{
    checkOpen();
    closeFiles();
    dropEntries();
    m_open = false;
    // Last: forgetting may drop the store's reference to this box.
    if (BoxStore* store = std::exchange(m_store, nullptr))
        store->forget(m_name);
}
