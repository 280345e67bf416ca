/*
 * Tests the framing of a persisted authorisation state. An empty state yields a fixed, secure
 * output. The bytes after the header are exactly what the crypto agent produced, and read undoes
 * them. Every short, damaged, foreign, other-kind or newer frame, and every crypto failure, is
 * refused with its code and text, and the destination block is left as it was.
 */
#include "comm/oauth/state/AuthStateFrame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "comm/oauth/state/NullPersistCryptoAgent.h"
#include "qdrt/codec/CommonMessageComposer.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {
namespace {

using Bytes = std::vector<uint8_t>;
using ::testing::StartsWith;

// Copies a block's bytes into a vector so that whole outputs can be compared with one EXPECT_EQ.
Bytes bytesOf(const QDMemBlock& block) {
    return Bytes(block.getData(), block.getData() + block.getSize());
}

// Adds one to every byte on the way in and takes it off on the way out, so that a test sees which
// direction ran; or fails in the direction it is told to.
class ShiftingCryptoAgent : public IPersistCryptoAgent {
public:
    // When set, encrypt returns eVerifyFailed without touching out; it is independent of
    // failDecrypt.
    bool failEncrypt = false;
    bool failDecrypt = false;

    QDResult encrypt(const uint8_t* data, size_t size, QDMemBlock& out) override {
        return shift(data, size, 1, failEncrypt, out);
    }
    QDResult decrypt(const uint8_t* data, size_t size, QDMemBlock& out) override {
        return shift(data, size, -1, failDecrypt, out);
    }

private:
    // Adds by to each byte modulo 256, so with -1 a 0x00 becomes 0xFF and decrypt exactly undoes
    // encrypt; out is assigned only when fail is false.
    static QDResult shift(const uint8_t* data, size_t size, int by, bool fail, QDMemBlock& out) {
        if (fail) {
            return QD_ERROR_OCCURRED(QDError::eVerifyFailed);
        }
        Bytes shifted(data, data + size);
        for (uint8_t& byte : shifted) {
            byte = static_cast<uint8_t>(byte + by);
        }
        QD_RETURN_IF_ERROR(out.assign(shifted.data(), shifted.size()));
        return QDError::eNoError;
    }
};

// The whole output for an empty state is pinned byte for byte, so any change to the composer's
// layout or to component() shows up here; the output must also be marked secure.
TEST(AuthStateFrame, AnEmptyStateHasTheKnownHeader) {
    NullPersistCryptoAgent crypto;
    QDMemBlock out;
    ASSERT_EQ(AuthStateFrame::write(QDMemBlock(), crypto, out).getCode(), QDError::eNoError);
    EXPECT_EQ(bytesOf(out), (Bytes{0xC5, 0x70, 0x57, 0xB3, 0x4F, 0x41, 0x55, 0x54, 0x00, 0x01, 0x00, 0x01,
                                   0x00, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(out.isSecure());
}

// The state 08 01 1a 00 must appear after the header as 09 02 1b 01, which shows that write
// encrypts before framing; reading that frame must give back the original bytes, which shows that
// decrypt ran on the payload.
TEST(AuthStateFrame, TheStateGoesThroughTheCryptoAgentBothWays) {
    ShiftingCryptoAgent crypto;
    const Bytes state = {0x08, 0x01, 0x1a, 0x00};
    QDMemBlock framed;
    ASSERT_EQ(AuthStateFrame::write(QDMemBlock(state.data(), state.size()), crypto, framed).getCode(),
              QDError::eNoError);
    EXPECT_EQ(
        Bytes(framed.getData() + CommonMessageComposer::kHeaderSize, framed.getData() + framed.getSize()),
        (Bytes{0x09, 0x02, 0x1b, 0x01}));

    QDMemBlock read;
    ASSERT_EQ(AuthStateFrame::read(framed.getData(), framed.getSize(), crypto, read).getCode(),
              QDError::eNoError);
    EXPECT_EQ(bytesOf(read), state);
    EXPECT_TRUE(read.isSecure());
}

TEST(AuthStateFrame, ForeignDamagedOrNewerFramesAndCryptoFailuresAreRefused) {
    NullPersistCryptoAgent crypto;
    QDMemBlock good;
    ASSERT_EQ(AuthStateFrame::write(QDMemBlock("state", 5), crypto, good).getCode(), QDError::eNoError);
    const Bytes goodBytes = bytesOf(good);

    // Frames the plain payload "state" with any component, version and kind, so each frame below
    // differs from a valid one in a single header field.
    auto frame = [](const char* component, uint16_t version, uint16_t kind) {
        uint32_t tag = 0;
        std::memcpy(&tag, component, sizeof(tag));
        QDMemBlock out;
        EXPECT_EQ(CommonMessageComposer(tag, version, kind)
                      .compose(reinterpret_cast<const uint8_t*>("state"), 5, out)
                      .getCode(),
                  QDError::eNoError);
        return bytesOf(out);
    };
    // Flipping the lowest bit of the last byte damages only the payload, so the parser has to
    // catch it by checksum rather than by length or header.
    Bytes flipped = goodBytes;
    flipped.back() ^= 0x01;

    const struct {
        const char* name;
        Bytes bytes;
        QDResultCode code;
        const char* text;
    } cases[] = {
        {"nothing", {}, QDError::eBadFormat, "Message too short"},
        {"cut header", Bytes(goodBytes.begin(), goodBytes.begin() + 10), QDError::eBadFormat,
         "Message too short"},
        {"flipped payload bit", flipped, QDError::eBadFormat, "Message checksum incorrect"},
        {"another component", frame("OAUX", 1, 1), QDError::eBadFormat, "Message component mismatch"},
        {"another kind", frame("OAUT", 1, 2), QDError::eBadFormat, "Message kind mismatch"},
        {"a newer version", frame("OAUT", 2, 1), QDError::eBadProtocol, ""},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QDMemBlock state("kept", 4);
        const QDResult result =
            AuthStateFrame::read(testCase.bytes.data(), testCase.bytes.size(), crypto, state);
        EXPECT_EQ(result.getCode(), testCase.code);
        // An empty expected text means the result must carry none, as for the version mismatch
        // that read reports itself.
        if (*testCase.text == '\0') {
            EXPECT_TRUE(result.isTextEmpty());
        } else {
            EXPECT_THAT(result.getText(), StartsWith(testCase.text));
        }
        // Every refused frame must leave "kept" in place, because read writes state only after the
        // frame and its version have been accepted.
        EXPECT_EQ(bytesOf(state), (Bytes{'k', 'e', 'p', 't'}));
    }

    // The agent's eVerifyFailed comes through both read and write unchanged, not rewritten into a
    // frame error.
    ShiftingCryptoAgent failing;
    failing.failDecrypt = true;
    QDMemBlock state;
    EXPECT_EQ(AuthStateFrame::read(goodBytes.data(), goodBytes.size(), failing, state).getCode(),
              QDError::eVerifyFailed);
    failing.failEncrypt = true;
    EXPECT_EQ(AuthStateFrame::write(QDMemBlock("state", 5), failing, state).getCode(),
              QDError::eVerifyFailed);
}

}  // namespace
}  // namespace comm::http::auth
