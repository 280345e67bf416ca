/*
 * Tests HttpBodyComposer with in-memory, empty, scripted-stream and foreign uploads. The cases
 * cover calls before initialize, joining order and total size, a size left unknown by one part,
 * refusal of parts that cannot be composed or would form a cycle, and reinitialization. The
 * helpers make an initialized composer, fetch its body, and read a body back in full from its
 * start.
 */
#include "comm/http/HttpBodyComposer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/http/testing/ScriptedHttpBodyReader.h"
#include "comm/http/testing/TestBodyUploads.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http {
namespace {

using ::testing::ElementsAreArray;
using ::testing::StartsWith;

// An upload from outside the layer: it has no source reader to compose.
class ForeignUpload : public IHttpBodyUpload {
public:
    // It derives only from IHttpBodyUpload, so the composer's cast to IHttpBodyUploadInternal
    // fails for it.
    QDResult createBodyReader(IHttpBodyReaderPtr& /*reader*/) override { return QDError::eNotImplemented; }
};

std::shared_ptr<HttpBodyComposer> initialized() {
    auto composer = std::make_shared<HttpBodyComposer>();
    EXPECT_EQ(composer->initialize().getCode(), QDError::eNoError);
    return composer;
}

IHttpBodyUploadPtr bodyOf(IHttpBodyComposer& composer) {
    IHttpBodyUploadPtr body;
    EXPECT_EQ(composer.getBodyUpload(body).getCode(), QDError::eNoError);
    return body;
}

// All of the body from its first byte: its readers share one position.
ReadBack readAll(const IHttpBodyUploadPtr& body) {
    IHttpBodyReaderPtr reader;
    EXPECT_EQ(body->createBodyReader(reader).getCode(), QDError::eNoError);
    // Without the rewind, a read done earlier through another reader of the same body would leave
    // this one starting mid-body.
    EXPECT_EQ(reader->rewind().getCode(), QDError::eNoError);
    // The pieces checked below show that each read returns at most 4096 bytes.
    return readBack(*reader, 4096);
}

TEST(HttpBodyComposer, WithoutInitializeAnswers2021) {
    HttpBodyComposer composer;
    const QDResult added = composer.addPart(memoryUpload("abc"));
    EXPECT_EQ(added.getCode(), QDError::ePreconditionFailed);
    // The text shows the failure came from QD_ERROR_RETURNED, not from a parameter check.
    EXPECT_THAT(added.getText(), StartsWith("Error returned at "));
    IHttpBodyUploadPtr body;
    EXPECT_EQ(composer.getBodyUpload(body).getCode(), QDError::ePreconditionFailed);
    // The out parameter stays untouched on failure.
    EXPECT_EQ(body, nullptr);
}

TEST(HttpBodyComposer, JoinsItsPartsInTheOrderAddedAndSkipsEmptyBodies) {
    const std::shared_ptr<HttpBodyComposer> inner = initialized();
    ASSERT_EQ(inner->addPart(memoryUpload("[inner]")).getCode(), QDError::eNoError);
    const std::shared_ptr<HttpBodyComposer> composer = initialized();
    // The body is fetched before any part is added, to show that later parts still join it.
    const IHttpBodyUploadPtr body = bodyOf(*composer);
    const std::string large = bodyBytes(5000);
    for (const IHttpBodyUploadPtr& part :
         std::vector<IHttpBodyUploadPtr>{memoryUpload("head;"), emptyUpload(), memoryUpload(large),
                                         bodyOf(*inner), memoryUpload("head;")}) {
        ASSERT_EQ(composer->addPart(part).getCode(), QDError::eNoError);
    }

    // Parts added after the body was handed out join it.
    EXPECT_EQ(bodyOf(*composer), body);
    // 5 + 5000 + 7 + 5 = 5017 bytes.
    const std::string expected = "head;" + large + "[inner]head;";
    uint64_t size = 0;
    IHttpBodyReaderPtr reader;
    ASSERT_EQ(body->createBodyReader(reader).getCode(), QDError::eNoError);
    EXPECT_EQ(reader->getTotalSize(size).getCode(), QDError::eNoError);
    EXPECT_EQ(size, expected.size());
    const ReadBack read = readAll(body);
    EXPECT_EQ(read.end.getCode(), QDError::eEnd);
    // No piece crosses a part boundary: the 5000-byte part comes back as 4096 + 904, and the empty
    // part gives no piece at all.
    EXPECT_THAT(read.pieces, ElementsAreArray({5, 4096, 904, 7, 5}));
    EXPECT_EQ(read.bytes, expected);
}

TEST(HttpBodyComposer, APartOfUnknownSizeLeavesTheBodysSizeUnknown) {
    const std::shared_ptr<HttpBodyComposer> composer = initialized();
    ASSERT_EQ(composer->addPart(memoryUpload("abc")).getCode(), QDError::eNoError);
    // The scripted reader answers its size with eNotFound and then delivers 10 bytes.
    ASSERT_EQ(composer
                  ->addPart(streamUpload(std::make_shared<ScriptedHttpBodyReader>(
                      QDError::eNotFound, 0, ScriptedHttpBodyReader::stepsOf({10}))))
                  .getCode(),
              QDError::eNoError);
    IHttpBodyReaderPtr reader;
    ASSERT_EQ(bodyOf(*composer)->createBodyReader(reader).getCode(), QDError::eNoError);
    uint64_t size = 7;
    // One part of unknown size makes the whole body's size fail with that part's code.
    EXPECT_EQ(reader->getTotalSize(size).getCode(), QDError::eNotFound);
    // The size ends at 0, not at the 7 set above.
    EXPECT_EQ(size, 0u);
}

TEST(HttpBodyComposer, RefusesPartsItCannotComposeAndStaysAsItWas) {
    const std::shared_ptr<HttpBodyComposer> composer = initialized();
    ASSERT_EQ(composer->addPart(memoryUpload("kept")).getCode(), QDError::eNoError);
    const std::shared_ptr<HttpBodyComposer> outer = initialized();
    ASSERT_EQ(outer->addPart(bodyOf(*composer)).getCode(), QDError::eNoError);
    const std::shared_ptr<HttpBodyComposer> outermost = initialized();
    // This gives a chain: outermost holds outer, which holds composer.
    ASSERT_EQ(outermost->addPart(bodyOf(*outer)).getCode(), QDError::eNoError);

    const struct {
        const char* name;
        IHttpBodyUploadPtr part;
    } cases[] = {
        {"no upload", nullptr},
        {"an upload from outside the layer", std::make_shared<ForeignUpload>()},
        {"its own body", bodyOf(*composer)},
        {"a body that holds it", bodyOf(*outer)},
        {"a body that holds it deeper down", bodyOf(*outermost)},
    };
    // Every case must be refused with a parameter check, and the body must still read only "kept".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QDResult added = composer->addPart(c.part);
        EXPECT_EQ(added.getCode(), QDError::eBadParameter);
        EXPECT_THAT(added.getText(), StartsWith("Parameter check "));
        const ReadBack read = readAll(bodyOf(*composer));
        EXPECT_EQ(read.end.getCode(), QDError::eEnd);
        EXPECT_EQ(read.bytes, "kept");
    }
}

TEST(HttpBodyComposer, InitializeAgainStartsANewEmptyBody) {
    const std::shared_ptr<HttpBodyComposer> composer = initialized();
    ASSERT_EQ(composer->addPart(memoryUpload("old")).getCode(), QDError::eNoError);
    const IHttpBodyUploadPtr old = bodyOf(*composer);
    // Reinitializes the composer after it already has a part and a body handed out.
    ASSERT_EQ(composer->initialize().getCode(), QDError::eNoError);

    const IHttpBodyUploadPtr fresh = bodyOf(*composer);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(readAll(fresh).bytes, "");
    // The old body keeps its parts after the composer has moved on to a new one.
    EXPECT_EQ(readAll(old).bytes, "old");
}

}  // namespace
}  // namespace comm::http
