/*
 * Tests for JHttpRequest: its setters, copies and moves, the head that writeHead writes and
 * refuses, and the stream that createStream builds with its framing fields. The peer class is a
 * friend of JHttpRequest and reaches the private writeHead, while SizedBody lets a test choose
 * what a body reports as its size. readStream starts a stream and drains it into a string, so each
 * stream test compares the whole wire form. The stream tests also check when a kept head reader is
 * reused and when a new one is made, and which failures come back from createStream.
 */
#include "sockets/jhttp/JHttpRequest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jhttp/JHttpHeaderEditor.h"
#include "sockets/jhttp/testing/JHttpHeaderText.h"
#include "sockets/jscheduler/JAsyncBlockReader.h"
#include "sockets/jscheduler/JAsyncCompositeReader.h"

namespace sockets::jhttp {

// Declared a friend by JHttpRequest, so these static helpers can call its private writeHead.
class JHttpRequestTestPeer {
public:
    // A fresh block is used each time, and the string takes whatever the block holds even on
    // failure; because writeHead runs its checks before it sizes the block, a refused head leaves
    // the string empty.
    static QDResult writeHead(const JHttpRequest& request, std::string& head) {
        QDMemBlock block;
        QDResult result = request.writeHead(block);
        head.assign(reinterpret_cast<const char*>(block.getData()), block.getSize());
        return result;
    }
    // Whether the head's buffer would be wiped when freed.
    static bool writesSecureHead(const JHttpRequest& request) {
        // A fresh block goes in, so the flag read back comes only from writeHead; it turns the
        // flag on when a field value is secure and never turns it off.
        QDMemBlock block;
        EXPECT_EQ(request.writeHead(block).getCode(), 2000u);
        return block.isSecure();
    }
};

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A POST with one filled field and one field whose value is empty, which the head writes as
// "X-Empty: " with its trailing blank.
JHttpRequest sampleRequest() {
    JHttpRequest request;
    request.setMethod("POST");
    request.setUri("/a?b=1");
    request.setVersion("HTTP/1.1");
    JHttpHeaderEditor editor(request.getHeaders());
    editor.addHeader("Host", "example");
    editor.addHeader("X-Empty", "");
    return request;
}

TEST(JHttpRequest, StartsEmpty) {
    const JHttpRequest request;
    EXPECT_STREQ("", request.getMethod().c_str());
    EXPECT_STREQ("", request.getUri().c_str());
    EXPECT_STREQ("", request.getVersion().c_str());
    EXPECT_THAT(request.getHeaders(), IsEmpty());
    EXPECT_EQ(nullptr, request.getBodyReader());
}

TEST(JHttpRequest, NullTextsSetEmptyTexts) {
    JHttpRequest request = sampleRequest();
    request.setMethod(nullptr);
    request.setUri(nullptr);
    request.setVersion(nullptr);
    EXPECT_STREQ("", request.getMethod().c_str());
    EXPECT_STREQ("", request.getUri().c_str());
    EXPECT_STREQ("", request.getVersion().c_str());
}

// A setter leaves a text that holds the value already alone; any other value, a prefix or an
// extension of the last one included, replaces it.
TEST(JHttpRequest, SettersReplaceOnlyDifferentTexts) {
    // The sequence repeats a value, extends it, shrinks back to the prefix, then goes to empty and
    // to null; comparing getLength catches a text that kept its old length, such as "/a" after
    // "/ab", which must be 2 and not 3.
    const char* const values[] = {"/a", "/a", "/ab", "/a", "", "/a", nullptr, ""};
    JHttpRequest request;
    for (const char* value : values) {
        SCOPED_TRACE(value != nullptr ? value : "(null)");
        const std::string expected = value != nullptr ? value : "";
        request.setMethod(value);
        request.setUri(value);
        request.setVersion(value);
        EXPECT_EQ(expected, request.getMethod().c_str());
        EXPECT_EQ(expected, request.getUri().c_str());
        EXPECT_EQ(expected, request.getVersion().c_str());
        EXPECT_EQ(expected.size(), request.getUri().getLength());
    }
}

TEST(JHttpRequest, CopiesAndMoves) {
    JHttpRequest source = sampleRequest();
    // Only the first field's value is marked secure, so the copy check shows that the flag travels
    // with the copied value.
    source.getHeaders().front().value.setSecure(true);

    JHttpRequest copy;
    copy = source;
    EXPECT_STREQ("POST", copy.getMethod().c_str());
    EXPECT_THAT(headerTexts(copy.getHeaders()), ElementsAre("Host: example", "X-Empty: "));
    EXPECT_TRUE(copy.getHeaders().front().value.isSecure());
    // A copy leaves its source whole: both fields stay in place.
    EXPECT_EQ(2u, source.getHeaders().size());

    JHttpRequest moved(std::move(source));
    EXPECT_STREQ("/a?b=1", moved.getUri().c_str());
    EXPECT_EQ(2u, moved.getHeaders().size());
    // The move constructor clears other.headers_ itself, so the empty list here follows from
    // JHttpRequest's own code and not from what a moved-from list happens to hold.
    EXPECT_THAT(source.getHeaders(),
                IsEmpty());  // NOLINT(bugprone-use-after-move): the moved-from state is defined

    JHttpRequest assigned;
    assigned = std::move(moved);
    EXPECT_STREQ("HTTP/1.1", assigned.getVersion().c_str());
    EXPECT_EQ(2u, assigned.getHeaders().size());
    EXPECT_THAT(moved.getHeaders(), IsEmpty());  // NOLINT(bugprone-use-after-move)
}

TEST(JHttpRequest, WritesHead) {
    std::string head;
    ASSERT_EQ(QDError::eNoError, JHttpRequestTestPeer::writeHead(sampleRequest(), head).getCode());
    // The request line is "POST" (4) + blank + "/a?b=1" (6) + blank + "HTTP/1.1" (8) + CR LF = 22
    // bytes, then the fields, then the closing CR LF; headSize must give the same total, or the
    // block would be sized wrongly.
    EXPECT_EQ("POST /a?b=1 HTTP/1.1\r\nHost: example\r\nX-Empty: \r\n\r\n", head);

    // Without a policy the version is empty and the request line ends in a blank.
    JHttpRequest bare;
    bare.setMethod("GET");
    bare.setUri("/");
    ASSERT_EQ(QDError::eNoError, JHttpRequestTestPeer::writeHead(bare, head).getCode());
    // An empty version adds 0 bytes, so the line still keeps both blanks and ends "/ " right
    // before CR LF.
    EXPECT_EQ("GET / \r\n\r\n", head);
}

TEST(JHttpRequest, AHeadCarryingASecretFieldIsSecure) {
    JHttpRequest request = sampleRequest();
    // The sample has no secure value, so carriesSecret finds nothing; the secure
    // Proxy-Authorization value added next is what makes the head secure.
    EXPECT_FALSE(JHttpRequestTestPeer::writesSecureHead(request));
    QDString credentials("Basic dTpw");
    credentials.setSecure(true);
    JHttpHeaderEditor(request.getHeaders()).setHeader(QDString("Proxy-Authorization"), credentials);
    EXPECT_TRUE(JHttpRequestTestPeer::writesSecureHead(request));
}

TEST(JHttpRequest, WritesEveryTokenCharacterAndAnyVisibleTarget) {
    JHttpRequest request;
    // Uses every symbol that kTokenBytes accepts, plus digits and lower-case letters, so a table
    // entry dropped by mistake would fail this test.
    request.setMethod("M-!#$%&'*+.^_`|~09az");
    // Quotes, angle brackets, "#" and bytes above 0x7F pass isValidTarget, which refuses only
    // bytes up to the blank and 0x7F.
    request.setUri("/p?q=\"<x>\"&r=\xC3\xA9#f");
    request.setVersion("HTTP/1.1");
    // A field value is checked only for CR and LF, so a tab and parentheses are written as they
    // are.
    JHttpHeaderEditor(request.getHeaders()).addHeader("X-!#$%&'*+.^_`|~09", "a\tb (c)");
    std::string head;
    ASSERT_EQ(QDError::eNoError, JHttpRequestTestPeer::writeHead(request, head).getCode());
    EXPECT_EQ(
        "M-!#$%&'*+.^_`|~09az /p?q=\"<x>\"&r=\xC3\xA9#f HTTP/1.1\r\nX-!#$%&'*+.^_`|~09: a\tb (c)\r\n\r\n",
        head);
}

TEST(JHttpRequest, RefusesTextsThatWouldSplitTheRequest) {
    struct Case {
        const char* what;
        void (*spoil)(JHttpRequest&);
        const char* text;
    };
    // Each case names the message it expects; checkHead looks for a line break in a method or
    // target only when that text already fails its own check, and always looks in the version, so
    // a line break wins over the other faults.
    const Case cases[] = {
        {"method CR", [](JHttpRequest& r) { r.setMethod("GET\r"); }, "Line break in the HTTP request line"},
        {"target LF", [](JHttpRequest& r) { r.setUri("/x\nHost: evil"); },
         "Line break in the HTTP request line"},
        {"version CR LF", [](JHttpRequest& r) { r.setVersion("HTTP/1.1\r\n"); },
         "Line break in the HTTP request line"},
        // A line break anywhere in the line outranks what else is wrong with it.
        {"method with a blank, target LF",
         [](JHttpRequest& r) {
             // The method is no token and the target has a LF, so the line-break message comes
             // first, not "Invalid HTTP method".
             r.setMethod("GET x");
             r.setUri("/x\n");
         },
         "Line break in the HTTP request line"},
        {"method LF, target blank",
         [](JHttpRequest& r) {
             // The method's LF is found before the target's blank is reported.
             r.setMethod("GET\n");
             r.setUri("/a b");
         },
         "Line break in the HTTP request line"},
        {"method with a blank, target blank, version LF",
         [](JHttpRequest& r) {
             // Neither the method nor the target holds a line break; the version's LF alone is
             // enough to give the line-break message over both other faults.
             r.setMethod("GET x");
             r.setUri("/a b");
             r.setVersion("HTTP/1.1\n");
         },
         "Line break in the HTTP request line"},
        {"value folded",
         [](JHttpRequest& r) { JHttpHeaderEditor(r.getHeaders()).addHeader("Location", "a\r\n b"); },
         "Line break in the value of HTTP header \"Location\""},
        {"value LF", [](JHttpRequest& r) { JHttpHeaderEditor(r.getHeaders()).addHeader("X", "a\nY: 1"); },
         "Line break in the value of HTTP header \"X\""},
        {"name colon", [](JHttpRequest& r) { JHttpHeaderEditor(r.getHeaders()).addHeader("X: y", "1"); },
         "Invalid HTTP header name"},
        {"name blank", [](JHttpRequest& r) { JHttpHeaderEditor(r.getHeaders()).addHeader("X Y", "1"); },
         "Invalid HTTP header name"},
        {"name tab", [](JHttpRequest& r) { JHttpHeaderEditor(r.getHeaders()).addHeader("X\t", "1"); },
         "Invalid HTTP header name"},
        {"name LF", [](JHttpRequest& r) { JHttpHeaderEditor(r.getHeaders()).addHeader("X\nY", "1"); },
         "Invalid HTTP header name"},
        {"name empty", [](JHttpRequest& r) { JHttpHeaderEditor(r.getHeaders()).addHeader("", "1"); },
         "Invalid HTTP header name"},
        {"name with a separator",
         [](JHttpRequest& r) { JHttpHeaderEditor(r.getHeaders()).addHeader("X(1)", "1"); },
         "Invalid HTTP header name"},
        {"name with a control byte",
         [](JHttpRequest& r) { JHttpHeaderEditor(r.getHeaders()).addHeader("X\x01", "1"); },
         "Invalid HTTP header name"},
        {"name not ASCII",
         [](JHttpRequest& r) { JHttpHeaderEditor(r.getHeaders()).addHeader("X\xC3\xA9", "1"); },
         "Invalid HTTP header name"},
        {"method with a blank", [](JHttpRequest& r) { r.setMethod("GET /evil"); }, "Invalid HTTP method"},
        {"method with a tab", [](JHttpRequest& r) { r.setMethod("GET\t"); }, "Invalid HTTP method"},
        {"method with a separator", [](JHttpRequest& r) { r.setMethod("GET/"); }, "Invalid HTTP method"},
        {"method empty", [](JHttpRequest& r) { r.setMethod(""); }, "Invalid HTTP method"},
        {"target tab", [](JHttpRequest& r) { r.setUri("/a\tHTTP/1.1"); }, "Invalid HTTP request target"},
        {"target blank", [](JHttpRequest& r) { r.setUri("/a b"); }, "Invalid HTTP request target"},
        {"target control byte", [](JHttpRequest& r) { r.setUri("/a\x7F"); }, "Invalid HTTP request target"},
    };
    // Each case starts from the valid sample, so the one spoiled text is the only reason for the
    // refusal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JHttpRequest request = sampleRequest();
        c.spoil(request);
        // Starts as "untouched" so that the empty result proves the block was never written, not
        // just that the string kept its old value.
        std::string head("untouched");
        const QDResult result = JHttpRequestTestPeer::writeHead(request, head);
        EXPECT_EQ(QDError::eBadParameter, result.getCode());
        EXPECT_THAT(result.getText(), HasSubstr(c.text));
        EXPECT_EQ("", head);
    }
}

}  // namespace
}  // namespace sockets::jhttp

namespace sockets::jhttp {
namespace {

// A body whose size the reader reports as code (2008: open).
class SizedBody : public jscheduler::JAsyncBlockReader {
public:
    // code_ eNoError leaves the size to the block reader; any other code is reported as the size's
    // result.
    explicit SizedBody(QDResultCode code) : code_(code) {}
    QDResult getTotalSize(uint64_t* size) override {
        if (code_ == QDError::eNoError) {
            return JAsyncBlockReader::getTotalSize(size);
        }
        *size = 0;
        return QDResult(code_, "size unknown", QD_LOCATION);
    }

private:
    QDResultCode code_;
};

// Reads until the first code other than success, which must be eEnd; each buffer goes back through
// releaseBuffer after its bytes are copied.
std::string readStream(jscheduler::IAsyncSourceReader& stream) {
    EXPECT_EQ(QDError::eNoError, stream.start(nullptr, {}).getCode());
    std::string wire;
    for (;;) {
        jscheduler::JAsyncBufferPtr buffer;
        const QDResult result = stream.read(buffer);
        if (result.getCode() != QDError::eNoError) {
            EXPECT_EQ(QDError::eEnd, result.getCode());
            return wire;
        }
        wire.append(reinterpret_cast<const char*>(buffer->getData()), buffer->getDataLength());
        stream.releaseBuffer(buffer);
    }
}

TEST(JHttpRequest, CreatesTheStreamWithItsFraming) {
    // A code no case gives a body, used to mark the cases that set no body reader at all.
    constexpr QDResultCode kNoBody = 0;
    const struct {
        const char* method;
        QDResultCode bodySize;
        const char* body;
        const char* callerField;
        const char* wire;
    } cases[] = {
        {"GET", kNoBody, "", nullptr, "GET / HTTP/1.1\r\nHost: h\r\n\r\n"},
        {"POST", kNoBody, "", nullptr, "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n\r\n"},
        {"PATCH", kNoBody, "", nullptr, "PATCH / HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n\r\n"},
        {"PUT", kNoBody, "", nullptr, "PUT / HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n\r\n"},
        {"post", kNoBody, "", nullptr, "post / HTTP/1.1\r\nHost: h\r\n\r\n"},
        {"PROPFIND", kNoBody, "", nullptr, "PROPFIND / HTTP/1.1\r\nHost: h\r\n\r\n"},
        {"GET", QDError::eNoError, "hello", nullptr,
         "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhello"},
        {"GET", QDError::eNoError, "", nullptr, "GET / HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n\r\n"},
        {"PUT", QDError::eNoError, "hello", "content-length",
         "PUT / HTTP/1.1\r\nHost: h\r\ncontent-length: 5\r\n\r\nhello"},
        {"PUT", QDError::eNotFound, "hello", nullptr,
         "PUT / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"},
        {"GET", QDError::eNotFound, "", nullptr,
         "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"},
    };
    // "post" and "PROPFIND" get no Content-Length, because mayCarryBody compares exact upper-case
    // names; a GET with 5 bytes or with a size left open becomes POST, while a GET whose body has
    // size 0 stays GET.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.wire);
        JHttpRequest request;
        request.setMethod(c.method);
        request.setUri("/");
        request.setVersion("HTTP/1.1");
        JHttpHeaderEditor editor(request.getHeaders());
        editor.addHeader("Host", "h");
        if (c.callerField != nullptr) {
            // The value "99" shows that createStream replaces a field the caller already set; the
            // expected wire keeps the caller's lower-case name and puts 5 in it.
            editor.addHeader(c.callerField, "99");
        }
        if (c.bodySize != kNoBody) {
            auto body = std::make_shared<SizedBody>(c.bodySize);
            ASSERT_EQ(QDError::eNoError,
                      body->initialize(QDMemBlock(c.body, std::strlen(c.body)), 64).getCode());
            request.setBodyReader(body);
        }
        std::shared_ptr<jscheduler::JAsyncBlockReader> head;
        jscheduler::IAsyncSourceReaderPtr stream;
        // The chunked cases expect the body as chunks closed by "0" and a blank line, which the
        // encoder adds even for an empty body.
        ASSERT_EQ(QDError::eNoError, request.createStream(head, stream).getCode());
        ASSERT_NE(nullptr, stream);
        EXPECT_EQ(c.wire, readStream(*stream));
    }
}

TEST(JHttpRequest, AKeptHeadReaderIsWrittenAgainUnlessSomebodyElseHoldsIt) {
    QDString credentials("Basic dTpw");
    credentials.setSecure(true);
    const struct {
        const char* name;
        const char* uri;
        const QDString* secret;  // a Proxy-Authorization value, or none
        bool heldElsewhere;      // the last reader is still held by somebody else
        const char* wire;
    } steps[] = {
        {"the first head", "/first", nullptr, false, "GET /first \r\n\r\n"},
        {"a shorter one", "/2", nullptr, false, "GET /2 \r\n\r\n"},
        {"a longer one", "/third-and-longest", nullptr, false, "GET /third-and-longest \r\n\r\n"},
        {"a secret one", "/4", &credentials, false, "GET /4 \r\nProxy-Authorization: Basic dTpw\r\n\r\n"},
        {"one while the last is still read", "/5", nullptr, true, "GET /5 \r\n\r\n"},
    };
    // One head pointer is kept across all steps, the way a caller that reuses its reader would
    // keep it.
    std::shared_ptr<jscheduler::JAsyncBlockReader> head;
    jscheduler::IAsyncSourceReaderPtr held;
    std::string heldWire;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        JHttpRequest request;
        request.setMethod("GET");
        request.setUri(step.uri);
        if (step.secret != nullptr) {
            JHttpHeaderEditor(request.getHeaders()).setHeader(QDString("Proxy-Authorization"), *step.secret);
        }
        const jscheduler::JAsyncBlockReader* last = head.get();
        // Holding a second reference raises use_count above 1, which makes createStream leave this
        // reader alone and make a new one.
        if (step.heldElsewhere) {
            held = head;
            heldWire = readStream(*held);
        }
        jscheduler::IAsyncSourceReaderPtr stream;
        ASSERT_EQ(QDError::eNoError, request.createStream(head, stream).getCode());
        ASSERT_EQ(head, stream);
        // A new reader is expected only on the first step, where head is still empty, and on the
        // step where somebody else holds the old one.
        EXPECT_EQ(last == nullptr || step.heldElsewhere, head.get() != last);
        ASSERT_EQ(QDError::eNoError, stream->start(nullptr, {}).getCode());
        jscheduler::JAsyncBufferPtr buffer;
        ASSERT_EQ(QDError::eNoError, stream->read(buffer).getCode());
        // The last step can expect a reader that is not secure only because it gets a new reader;
        // the reused block from the secret step would stay secure, since writeHead only ever turns
        // the flag on.
        EXPECT_EQ(step.secret != nullptr, buffer->isSecure());
        stream->releaseBuffer(buffer);
        // One buffer was already read, so this check relies on a new start delivering the head
        // again from its first byte.
        EXPECT_EQ(step.wire, readStream(*stream));
    }
    // The reader somebody else held still delivers what it held.
    EXPECT_EQ(heldWire, readStream(*held));
}

TEST(JHttpRequest, AComposedBodyOfNoReadersIsFramedAndTheHeadAloneIsSent) {
    // A body of 0 bytes that reports its size, used as the one part of a composite.
    const auto emptyBody = std::make_shared<SizedBody>(QDError::eNoError);
    ASSERT_EQ(QDError::eNoError, emptyBody->initialize(QDMemBlock("", 0), 64).getCode());
    const struct {
        const char* label;
        std::vector<jscheduler::IAsyncSourceReaderPtr> parts;  // of the composed body
        bool headAlone;
    } cases[] = {
        {"no parts", {}, true},
        {"one part without bytes, which is still read", {emptyBody}, false},
    };
    std::shared_ptr<jscheduler::JAsyncBlockReader> head;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A composite with no parts passes isWithoutReaders, so the head itself is the stream; one
        // empty part keeps it from that test, so head and body are chained.
        auto body = std::make_shared<jscheduler::JAsyncCompositeReader>();
        for (const auto& part : c.parts) {
            ASSERT_EQ(QDError::eNoError, body->addReader(part).getCode());
        }
        JHttpRequest request;
        request.setMethod("GET");
        request.setUri("/");
        request.setVersion("HTTP/1.1");
        request.setBodyReader(body);
        jscheduler::IAsyncSourceReaderPtr stream;
        ASSERT_EQ(QDError::eNoError, request.createStream(head, stream).getCode());
        EXPECT_EQ(c.headAlone, stream == head);
        // The expected Content-Length of 0 in both cases shows the composite reports a size of 0,
        // so the GET stays GET.
        EXPECT_EQ("GET / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", readStream(*stream));
    }
}

TEST(JHttpRequest, CreatingTheStreamPassesUpFailures) {
    JHttpRequest request;
    request.setMethod("PUT");
    request.setUri("/");
    // eIOError is neither success nor eNotFound, so createStream hands it up as it is.
    auto body = std::make_shared<SizedBody>(QDError::eIOError);
    ASSERT_EQ(QDError::eNoError, body->initialize(QDMemBlock("x", 1), 64).getCode());
    request.setBodyReader(body);
    std::shared_ptr<jscheduler::JAsyncBlockReader> head;
    jscheduler::IAsyncSourceReaderPtr stream;
    const QDResult failed = request.createStream(head, stream);
    EXPECT_EQ(QDError::eIOError, failed.getCode());
    EXPECT_THAT(failed.getText(), ::testing::StartsWith("size unknown"));
    // The stream is assigned only after everything succeeds, so a failure leaves it as it was.
    EXPECT_EQ(nullptr, stream);

    JHttpRequest split;
    split.setMethod("GET");
    split.setUri("/");
    // This fails inside writeHead, which initializeInPlace calls, after the framing step has
    // already run.
    JHttpHeaderEditor(split.getHeaders()).addHeader("X-Redirected", "a\r\nInjected: 1");
    EXPECT_EQ(QDError::eBadParameter, split.createStream(head, stream).getCode());
    EXPECT_EQ(nullptr, stream);
}

}  // namespace
}  // namespace sockets::jhttp
