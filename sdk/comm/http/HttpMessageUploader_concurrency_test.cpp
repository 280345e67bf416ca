/*
 * Drives each kind of request-body upload (a memory block, a file, a scripted body stream and a
 * composer that joins them) through its source reader and checks the bytes sent, the piece sizes
 * and the code that ended the reading. The fixture's send starts the reader on a scheduler the
 * test runs itself. It reads and releases buffers until a code other than success or timeout comes
 * back. On a timeout it runs the scheduler until the counting listener hears of new data. Each
 * upload is sent twice, with a body reader made from it and rewound between passes. A second test
 * scripts streams that break their claimed length or fail, and checks the code, the text's start
 * and the bytes that got through.
 */
#include "comm/http/HttpMessageUploader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comm/http/HttpBodyComposer.h"
#include "comm/http/testing/ScriptedHttpBodyReader.h"
#include "comm/http/testing/TestBodyUploads.h"
#include "platform/testing/FakeTree.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/threads/QDSync.h"
#include "sockets/jscheduler/IAsyncSourceReaderListener.h"
#include "sockets/jscheduler/JScheduler.h"

namespace comm::http {
namespace {

using ::testing::Each;
using ::testing::Le;
using ::testing::StartsWith;

// Counts data-available reports, so send can wait for a new one after a timeout.
class CountingListener : public sockets::jscheduler::IAsyncSourceReaderListener {
public:
    void handleDataAvailable() override { ++calls; }
    int calls = 0;  // on the scheduler's thread, the test's own
};

// Bodies sent as a request host sends them: the upload's source reader started on a scheduler that
// the test runs itself, read until it answers anything but 2000 or 2024, every buffer released.
class HttpMessageUploaderConcurrency : public ::testing::Test {
protected:
    struct Sent {
        std::vector<uint64_t> pieces;
        std::string bytes;
        QDResult end;
    };

    // Returns the length of each piece, all bytes joined, and the code that ended the reading; the
    // reader is stopped whatever ended it.
    Sent send(IHttpBodyUploadInternal& upload) {
        const sockets::jscheduler::IAsyncSourceReaderPtr source = upload.getSourceReader();
        Sent sent;
        sent.end = source->start(&scheduler_, listener_);
        while (sent.end.getCode() == QDError::eNoError) {
            sockets::jscheduler::JAsyncBufferPtr buffer;
            sent.end = source->read(buffer);
            if (sent.end.getCode() == QDError::eNoError) {
                sent.pieces.push_back(buffer->getDataLength());
                sent.bytes.append(reinterpret_cast<const char*>(buffer->getData()), buffer->getDataLength());
                source->releaseBuffer(buffer);
            } else if (sent.end.getCode() == QDError::eTimeout) {
                // A timeout means no data yet: the count is taken before waiting, so the scheduler
                // runs until at least one new report arrives.
                const int heard = listener_->calls;
                while (listener_->calls == heard) {
                    scheduler_.runOnce(QDSync::kWaitForever);
                }
                // Set back to success so the loop reads again; left as a timeout, it would end the
                // loop as if the body were done.
                sent.end = QDError::eNoError;
            }
        }
        source->stop();
        return sent;
    }

    sockets::jscheduler::JScheduler scheduler_;
    std::shared_ptr<CountingListener> listener_ = std::make_shared<CountingListener>();
    platform::testing::FakeTree tree_;
};

TEST_F(HttpMessageUploaderConcurrency, SendsEveryKindOfBodyInPiecesOfAtMost4096BytesAndAgainAfterRewind) {
    const std::string body = bodyBytes(10000);
    tree_.writeFile("upload", body);
    // A stream in three scripted steps of 3000, 4096 and 2904 (10000 - 7096) bytes that claims the
    // whole length; each call makes a new one, so the composer gets its own.
    const auto stream = [&] {
        using Step = ScriptedHttpBodyReader::Step;
        return streamUpload(std::make_shared<ScriptedHttpBodyReader>(
            QDError::eNoError, body.size(),
            std::vector<Step>{{body.substr(0, 3000)}, {body.substr(3000, 4096)}, {body.substr(7096)}}));
    };
    const struct {
        const char* name;
        std::function<IHttpBodyUploadInternalPtr()> make;
        std::string expected;
    } cases[] = {
        {"memory block", [&] { return memoryUpload(body); }, body},
        {"file", [&] { return fileUpload(tree_.path("upload")); }, body},
        {"body stream", stream, body},
        {"composer of them all",
         [&] {
             HttpBodyComposer composer;
             EXPECT_EQ(composer.initialize().getCode(), QDError::eNoError);
             // Parts in order: memory, empty, file, stream. These are three bodies of 10000 bytes,
             // so the composed total is 30000, and the empty part adds nothing.
             for (const IHttpBodyUploadPtr& part : std::vector<IHttpBodyUploadPtr>{
                      memoryUpload(body), emptyUpload(), fileUpload(tree_.path("upload")), stream()}) {
                 EXPECT_EQ(composer.addPart(part).getCode(), QDError::eNoError);
             }
             IHttpBodyUploadPtr composed;
             EXPECT_EQ(composer.getBodyUpload(composed).getCode(), QDError::eNoError);
             // dynamic_pointer_cast yields null when the composed upload is not the internal
             // interface, and ASSERT_NE below then stops the case.
             return std::dynamic_pointer_cast<IHttpBodyUploadInternal>(composed);
         },
         body + body + body},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const IHttpBodyUploadInternalPtr upload = c.make();
        ASSERT_NE(upload, nullptr);
        uint64_t size = 0;
        // The total size is checked once, before either pass.
        EXPECT_EQ(upload->getSourceReader()->getTotalSize(&size).getCode(), QDError::eNoError);
        EXPECT_EQ(size, c.expected.size());

        // The second time as after a redirect: the caller rewinds a reader made from the upload.
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            const Sent sent = send(*upload);
            EXPECT_EQ(sent.end.getCode(), QDError::eEnd);
            // Pieces are bounded by kPieceSize however the source's own steps are cut; the
            // stream's middle step alone is 4096 bytes.
            EXPECT_THAT(sent.pieces, Each(Le(kPieceSize)));
            EXPECT_EQ(sent.bytes.size(), c.expected.size());
            EXPECT_TRUE(sent.bytes == c.expected);
            IHttpBodyReaderPtr reader;
            // A body reader is made and rewound after each pass, so the second pass must send the
            // same bytes again from the start.
            ASSERT_EQ(upload->createBodyReader(reader).getCode(), QDError::eNoError);
            ASSERT_EQ(reader->rewind().getCode(), QDError::eNoError);
        }
    }
}

// sentBytes is what got through before the failure. For example, 60 + 60 against a claim of 100
// sends the first 60 and refuses the second step. 80 against 100 ends 20 short. A 5000-byte step
// after 10 bytes overflows the offered room. A step scripted with eInUse hands that code up after
// 10 bytes.
TEST_F(HttpMessageUploaderConcurrency, FailsABodyStreamThatBreaksItsWord) {
    using Step = ScriptedHttpBodyReader::Step;
    const struct {
        const char* name;
        uint64_t claimed;
        std::vector<Step> steps;
        size_t sentBytes;
        QDResultCode code;
        const char* text;
    } cases[] = {
        {"longer than claimed", 100, ScriptedHttpBodyReader::stepsOf({60, 60}), 60, QDError::eTooLong,
         "Received request body longer than claimed at "},
        {"shorter than claimed", 100, ScriptedHttpBodyReader::stepsOf({80}), 80, QDError::eIncomplete,
         "Received request body shorter than claimed at "},
        {"a chunk beyond the offered room",
         5010,
         {{bodyBytes(10)}, {bodyBytes(5000)}},
         10,
         QDError::eTooMany,
         "Error occurred at "},
        {"a failure of the stream",
         100,
         {{bodyBytes(10)}, {"x", QDError::eInUse}},
         10,
         QDError::eInUse,
         "Error returned at "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Sent sent = send(
            *streamUpload(std::make_shared<ScriptedHttpBodyReader>(QDError::eNoError, c.claimed, c.steps)));
        EXPECT_EQ(sent.end.getCode(), c.code);
        EXPECT_THAT(sent.end.getText(), StartsWith(c.text));
        EXPECT_EQ(sent.bytes.size(), c.sentBytes);
    }
}

}  // namespace
}  // namespace comm::http
