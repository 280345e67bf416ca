// Arbitrary bytes read as a serialisable connection-spec record: a record that parses is written
// again byte for byte as it came (when its four strings are in the form the writer makes: one zero
// byte, at their end), into a secure block, its credentials still secure, and its rewrite parses
// whole into the same record.
#include <cstdint>
#include <cstring>
#include <vector>

#include "comm/inetapi/SerializableConnectionSpec.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzRecords.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"

using fuzz::check;
using fuzz::inWritersForm;
using fuzz::parsedWhole;
using fuzz::recordOf;
using InetAPI::SerializableConnectionSpec;

namespace {

// Where the proxy host's count stands, and how far behind the host the first credential's count stands.
constexpr size_t kHostCount = 6;
constexpr size_t kCredentialsBehindHost = 30;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QDMemBlock block(data, size);
    QDMemReader reader(block);
    SerializableConnectionSpec spec;
    if (spec.parse(reader) != 2000) {
        return 0;
    }
    for (const QDString& text : spec.credentials) {
        check(text.isSecure(), "a parsed credential is not secure");
    }
    const size_t consumed = reader.getAbsolutePosition();
    bool secure = false;
    const std::vector<uint8_t> rewritten = recordOf(spec, &secure);
    check(secure, "the record's block is not secure");

    size_t end = 0;
    bool writersForm = inWritersForm(data, kHostCount, end);
    end += kCredentialsBehindHost;
    for (int i = 0; i < 3 && writersForm; ++i) {
        writersForm = inWritersForm(data, end, end);
    }
    if (writersForm) {
        check(rewritten.size() == consumed && std::memcmp(rewritten.data(), data, consumed) == 0,
              "a record in the writer's form is not written back byte for byte");
    }
    check(recordOf(parsedWhole<SerializableConnectionSpec>(rewritten)) == rewritten,
          "a rewritten record reads back as another");
    return 0;
}
