// The remembered proxy credentials as the settings keep them: the text value "Data" of the
// protected "/AuthInfo" entry. The text is Base64 (standard alphabet, "=" padding, no line breaks)
// of a block of records, one per remembered cache entry in key order, each six strings of UTF-8
// bytes ended by a zero byte: key scheme, key qualifier, user, password, domain, and the trailer
// "quiet". No count, version or checksum; no remembered entry gives the empty text. Stateless.
//
// Every buffer that holds the record, in bytes or in Base64, is secure and wiped when freed.
#pragma once

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/auth/JCredentialsEntry.h"

namespace sockets::jinet {

class JCredentialsRecord {
public:
    JCredentialsRecord() = delete;

    // The text of cache's remembered entries into data (secure). A failure leaves data empty.
    static QDResult compose(const JCredentialsCache& cache, QDString& data);
    // Adds the entries of a stored text to cache, each remembered; a key already present keeps its
    // entry. The text's decoded block gains a zero byte, so an unterminated last string still
    // reads. Reading stops at a record whose key scheme is empty (the end) or at one that is cut
    // short: 2017 "Damaged proxy credentials record", the records before it added. A text that
    // is not Base64: the decoder's failure, nothing added.
    static QDResult parse(const QDString& data, JCredentialsCache& cache);
    // The records of block as parse reads them once decoded (block already has its extra byte);
    // the block's end at the start of a record ends the reading as an empty key scheme does.
    static QDResult read(const QDMemBlock& block, JCredentialsCache& cache);
};

}  // namespace sockets::jinet
