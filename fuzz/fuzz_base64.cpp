// Arbitrary bytes through the Base64 decoder, and the decoded bytes back through the encoder: the
// decoder must take any text, and what the encoder writes must decode to the same bytes at every
// line length.
#include <cstring>

#include "fuzz/FuzzCheck.h"
#include "qdrt/codec/QDBase64.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QDMemBlock decoded;
    const QDResult result = QDBase64::decodeRange(decoded, data, data + size);
    check(result.getCode() == QDError::eNoError || result.getCode() == QDError::eBadParameter,
          "unexpected decoding result");
    check(decoded.getSize() <= (size + 3) / 4 * 3, "more bytes than the text can hold");

    // The first byte doubles as the line length of the round trip.
    const size_t lineLength = size > 0 ? data[0] : 0;
    QDString text;
    check(QDBase64::encode(text, decoded.getData(), decoded.getSize(), lineLength).getCode() ==
              QDError::eNoError,
          "encoding failed");
    QDMemBlock again;
    check(QDBase64::decode(again, text).getCode() == QDError::eNoError, "encoder output did not decode");
    check(again == decoded, "round trip changed the bytes");
    return 0;
}
