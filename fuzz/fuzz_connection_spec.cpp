// Arbitrary bytes read as a connection-spec record: a record that parses is written again byte for
// byte as it came (when its two strings are in the form the writer makes: one zero byte, at their
// end), its rewrite parses into the same record, and a second trip through the internal spec
// changes nothing the first did not.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzRecords.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "sockets/jinet/connect/ConnectionSpec.h"
#include "sockets/jinet/connect/JConnectionSpec.h"

using fuzz::check;
using fuzz::inWritersForm;
using fuzz::parsedWhole;
using fuzz::recordOf;
using sockets::jinet::ConnectionSpec;
using sockets::jinet::ConnectionSpecPtr;
using sockets::jinet::JConnectionSpec;

namespace {

// Where the proxy host's count stands, and how far behind the host the challenge's count stands.
constexpr size_t kHostCount = 12;
constexpr size_t kChallengeCountBehindHost = 48;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QDMemBlock block(data, size);
    QDMemReader reader(block);
    ConnectionSpec spec;
    if (spec.parse(reader).getCode() != 2000) {
        return 0;
    }
    const size_t consumed = reader.getAbsolutePosition();
    const std::vector<uint8_t> rewritten = recordOf(spec);

    size_t hostEnd = 0;
    size_t challengeEnd = 0;
    if (inWritersForm(data, kHostCount, hostEnd) &&
        inWritersForm(data, hostEnd + kChallengeCountBehindHost, challengeEnd)) {
        check(rewritten.size() == consumed && std::memcmp(rewritten.data(), data, consumed) == 0,
              "a record in the writer's form is not written back byte for byte");
    }
    check(recordOf(parsedWhole<ConnectionSpec>(rewritten)) == rewritten,
          "a rewritten record reads back as another");

    const ConnectionSpecPtr once = JConnectionSpec(spec).toConnectionSpec();
    check(once != nullptr, "no public spec");
    const ConnectionSpecPtr twice = JConnectionSpec(*once).toConnectionSpec();
    check(
        twice != nullptr && recordOf(*twice) == recordOf(*once) && twice->addressFlags == once->addressFlags,
        "converting a converted spec changed it");
    return 0;
}
