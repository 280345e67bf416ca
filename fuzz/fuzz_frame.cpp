// Arbitrary bytes through the message frame parser: it must accept or refuse them without reading
// outside the input, and a frame it accepts (with a component, a version and zero reserved bytes)
// must be what
// the composer writes for the same fields and payload.
#include <cstring>

#include "fuzz/FuzzCheck.h"
#include "qdrt/codec/CommonMessageComposer.h"
#include "qdrt/codec/CommonMessageHeaderParser.h"
#include "qdrt/memory/QDMemBlock.h"

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exactly sized copy, so that a read past the end is caught.
    const QDMemBlock input(data, size);
    CommonMessageHeaderParser parser;
    const QDResult parsed = parser.parse(input.getData(), input.getSize());
    if (parsed._isQDResultError()) {
        check(parsed.getCode() == QDError::eBadFormat, "unexpected parse result");
        return 0;
    }
    check(parser.getPayloadSize() == size - CommonMessageComposer::kHeaderSize, "wrong payload size");
    static const uint8_t kReserved[4] = {};
    if (parser.getComponent() == 0 || parser.getVersion() == 0 ||
        std::memcmp(input.getData() + 12, kReserved, sizeof(kReserved)) != 0) {
        return 0;
    }
    QDMemBlock composed;
    const CommonMessageComposer composer(parser.getComponent(), parser.getVersion(), parser.getKind());
    check(composer.compose(parser.getPayload(), parser.getPayloadSize(), composed).getCode() ==
              QDError::eNoError,
          "composing failed");
    check(composed == input, "composed frame differs");
    return 0;
}
