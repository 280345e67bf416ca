// Arbitrary text through URL decoding and the URL and e-mail tests, and the round trips of the coder:
// decoding what was encoded gives the text back, whole or path by path.
#include <cstring>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "qdrt/url/QDURLCoder.h"

using fuzz::check;

// Feeds arbitrary bytes to the URL coder, as a QDString built from a std::string, and checks its
// answers. decode and decodePath must succeed and never lengthen the text. With spaces both kept
// and written as plus signs, encode then decode, and encodePath then decodePath, must give the
// text back as strcmp compares it, up to its first NUL byte. isValidUrl, with and without an
// optional scheme, must answer eYes, eNo or eBadFormat. isValidEmailAddress must answer eYes with
// reason 0, or eNo with a reason from 1 to 11. One decoded string is reused by every call.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const QDString text(bytes);

    QDString decoded;
    check(QDURLCoder::decode(decoded, text).getCode() == QDError::eNoError, "decode failed");
    check(decoded.getLength() <= text.getLength(), "decoding made the text longer");
    check(QDURLCoder::decodePath(decoded, text).getCode() == QDError::eNoError, "decodePath failed");
    check(decoded.getLength() <= text.getLength(), "decoding a path made it longer");

    for (bool spaceAsPlus : {false, true}) {
        QDString encoded;
        check(QDURLCoder::encode(encoded, text, spaceAsPlus).getCode() == QDError::eNoError, "encode failed");
        check(QDURLCoder::decode(decoded, encoded).getCode() == QDError::eNoError,
              "decode of encoded failed");
        check(std::strcmp(decoded.c_str(), text.c_str()) == 0, "encode then decode changed the text");
        check(QDURLCoder::encodePath(encoded, text, spaceAsPlus).getCode() == QDError::eNoError,
              "encodePath failed");
        check(QDURLCoder::decodePath(decoded, encoded).getCode() == QDError::eNoError,
              "decodePath of encoded failed");
        check(std::strcmp(decoded.c_str(), text.c_str()) == 0, "encodePath then decodePath changed the path");
    }

    for (bool schemeOptional : {false, true}) {
        const QDResultCode valid = QDURLCoder::isValidUrl(text, schemeOptional).getCode();
        check(valid == QDStatus::eYes || valid == QDStatus::eNo || valid == QDError::eBadFormat,
              "isValidUrl answered an unexpected code");
    }
    uint32_t reason = 0;
    const QDResultCode email = QDURLCoder::isValidEmailAddress(text, &reason).getCode();
    check((email == QDStatus::eYes && reason == 0) || (email == QDStatus::eNo && reason >= 1 && reason <= 11),
          "isValidEmailAddress answered an unexpected code or reason");
    return 0;
}
