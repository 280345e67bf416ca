#include "sockets/jinet/auth/JCredentialsRecord.h"

#include <cstdint>
#include <cstring>

#include "qdrt/codec/QDBase64.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemWriter.h"

namespace sockets::jinet {

namespace {

constexpr char kTrailer[] = "quiet";
constexpr char kDamaged[] = "Damaged proxy credentials record";
constexpr uint8_t kEnd = 0;

// A text and its zero byte.
QDResultCode writeString(QDMemWriter& writer, const QDString& text) {
    return writer.writeBytes(text.c_str(), text.getLength() + 1);
}

// The strings of a record, in the order written.
QDResult writeRecord(QDMemWriter& writer, const JCredentialsKey& key, const JCredentials& credentials) {
    const QDString trailer(kTrailer);
    for (const QDString* text : {&key.getScheme(), &key.getQualifier(), &credentials.getUser(),
                                 &credentials.getPassword(), &credentials.getDomain(), &trailer}) {
        QD_RETURN_IF_ERROR(writeString(writer, *text));
    }
    return QDError::eNoError;
}

// Walks the zero-ended strings of a block. Each text points into the block and ends at its zero.
class StringCursor {
public:
    explicit StringCursor(const QDMemBlock& block)
        : bytes_(reinterpret_cast<const char*>(block.getData())), size_(block.getSize()) {}

    bool atEnd() const { return position_ >= size_; }

    // The next string, or null when no zero byte ends it (the cursor then stays).
    const char* next() {
        if (position_ >= size_) {
            return nullptr;
        }
        const void* end = std::memchr(bytes_ + position_, kEnd, size_ - position_);
        if (end == nullptr) {
            return nullptr;
        }
        const char* text = bytes_ + position_;
        position_ = static_cast<size_t>(static_cast<const char*>(end) - bytes_) + 1;
        return text;
    }

private:
    const char* bytes_;  // the block's; not owned
    size_t size_;
    size_t position_ = 0;  // bytes read so far
};

}  // namespace

QDResult JCredentialsRecord::compose(const JCredentialsCache& cache, QDString& data) {
    data.setSecure(true);
    data.setEmpty();
    QDMemBlock block;
    block.setSecure(true);
    QDMemWriter writer(block);
    for (const auto& [key, entry] : cache) {
        if (entry.persist) {
            QD_RETURN_IF_ERROR(writeRecord(writer, key, entry.credentials));
        }
    }
    if (writer.getAbsolutePosition() == 0) {
        return QDError::eNoError;
    }
    QD_RETURN_IF_ERROR(QDBase64::encode(data, block.getData(), writer.getAbsolutePosition(), 0));
    return QDError::eNoError;
}

QDResult JCredentialsRecord::parse(const QDString& data, JCredentialsCache& cache) {
    QDMemBlock block;
    block.setSecure(true);
    QD_RETURN_IF_ERROR(QDBase64::decode(block, data));
    // The writer ends every string with a zero; a block cut after its last text byte still reads.
    QD_RETURN_IF_ERROR(block.write(&kEnd, 1, block.getSize()));
    QD_RETURN_IF_ERROR(read(block, cache));
    return QDError::eNoError;
}

QDResult JCredentialsRecord::read(const QDMemBlock& block, JCredentialsCache& cache) {
    StringCursor cursor(block);
    while (!cursor.atEnd()) {
        const char* scheme = cursor.next();
        if (scheme == nullptr) {
            return QDResult(QDError::eBadFormat, kDamaged, QD_LOCATION);
        }
        if (*scheme == '\0') {
            break;
        }
        // Qualifier, user, password, domain and the trailer, which is read and dropped.
        const char* texts[5] = {};
        for (const char*& text : texts) {
            text = cursor.next();
            if (text == nullptr) {
                return QDResult(QDError::eBadFormat, kDamaged, QD_LOCATION);
            }
        }
        JCredentialsEntry entry;
        QD_RETURN_IF_ERROR(entry.credentials.setUser(texts[1]));
        QD_RETURN_IF_ERROR(entry.credentials.setPassword(texts[2]));
        QD_RETURN_IF_ERROR(entry.credentials.setDomain(texts[3]));
        entry.persist = true;
        // The first record of a key wins, as the writer never writes a key twice.
        cache.emplace(JCredentialsKey(scheme, texts[0]), entry);
    }
    return QDError::eNoError;
}

}  // namespace sockets::jinet
