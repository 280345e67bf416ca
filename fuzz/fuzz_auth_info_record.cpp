// Arbitrary bytes as the stored proxy credentials, both as the Base64 text of the settings and as
// the decoded record block: reading stops cleanly at damage, every entry read is remembered, and
// the entries read write back into a text that reads into the same entries.
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/auth/JCredentialsRecord.h"

using fuzz::check;
using sockets::jinet::JCredentialsCache;
using sockets::jinet::JCredentialsRecord;

namespace {

bool sameEntries(const JCredentialsCache& a, const JCredentialsCache& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
        if (x->first != y->first || x->second.credentials.getUser() != y->second.credentials.getUser() ||
            x->second.credentials.getPassword() != y->second.credentials.getPassword() ||
            x->second.credentials.getDomain() != y->second.credentials.getDomain() ||
            x->second.persist != y->second.persist) {
            return false;
        }
    }
    return true;
}

void checkRead(const QDResult& result, const JCredentialsCache& cache) {
    const uint32_t code = result.getCode();
    check(code == 2000 || code == 2017 || code == 2005, "reading answers 2000, 2017 or 2005");
    for (const auto& [key, entry] : cache) {
        check(key.isGiven(), "an entry was read under an empty key scheme");
        check(entry.persist, "an entry read is not remembered");
        check(entry.credentials.getPassword().isSecure(), "a password read is not secure");
    }
    QDString written;
    check(JCredentialsRecord::compose(cache, written).getCode() == 2000, "the entries read do not write");
    JCredentialsCache reread;
    check(JCredentialsRecord::parse(written, reread).getCode() == 2000, "a written text does not read");
    check(sameEntries(cache, reread), "a written text reads into other entries");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    JCredentialsCache fromText;
    checkRead(JCredentialsRecord::parse(QDString(bytes), fromText), fromText);

    JCredentialsCache fromBlock;
    checkRead(JCredentialsRecord::read(QDMemBlock(data, size), fromBlock), fromBlock);
    return 0;
}
