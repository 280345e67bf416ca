/*
 * Tests the public request made through HttpApi, each inside a fresh library run that SetUp starts
 * and TearDown stops. The cases cover the method fallback, the stored address and header copies.
 * They also check that body parts join in the order added, that missing parts are refused, and
 * that a failing stream ends the body with its own code. Two more cases cover readers sharing one
 * position and the 2007 answers once the run has ended.
 */
#include "endpoint/http/HttpRequest.h"

#include <gtest/gtest.h>
#include <vantor/types/RefPtr.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "endpoint/http/HttpApi.h"
#include "endpoint/http/testing/ScriptedContentStream.h"
#include "endpoint/sdk/api/LibraryRuntime.h"
#include "endpoint/sdk/api/testing/LibraryRuntimeTestPeer.h"
#include "endpoint/sdk/api/testing/RecordingLibraryLayers.h"
#include "endpoint/sdk/api/testing/RuntimeSandbox.h"

namespace endpoint::http {
namespace {

using testing::ScriptedContentStream;
using vantor::types::RefPtr;

class HttpRequestTest : public ::testing::Test {
protected:
    // The fixture's members exist before SetUp runs, so the sandbox and the test peer are already
    // in place when the run starts; 2000 is success.
    void SetUp() override { ASSERT_EQ(sdk::api::LibraryRuntime::initialize({false, false, nullptr}), 2000u); }
    void TearDown() override { sdk::api::LibraryRuntime::terminate(); }

    static RefPtr<vantor::http::IHttpRequest> newRequest() {
        RefPtr<vantor::http::IHttpRequest> request;
        EXPECT_EQ(HttpApi::createRequest(request.ref()), 2000u);
        return request;
    }

    // Reads through reader, at most chunk bytes a call, until the body ends (2014) or fails; the code it
    // ended with into *end.
    static std::string readAll(vantor::http::IHttpRequestBodyReader& reader, size_t chunk,
                               vantor::RCode* end) {
        // Appends only the bytes each call reports as read, so a short read still joins correctly.
        std::string body;
        std::vector<char> buffer(chunk);
        for (;;) {
            size_t read = 0;
            const vantor::RCode code = reader.getBodyDataChunk(chunk, buffer.data(), read);
            if (code != 2000u) {
                *end = code;
                return body;
            }
            body.append(buffer.data(), read);
        }
    }

    static std::string bodyOf(vantor::http::IHttpRequest& request, vantor::RCode* end) {
        RefPtr<vantor::http::IHttpRequestBodyReader> reader;
        EXPECT_EQ(request.getBodyReader(reader.ref()), 2000u);
        // A chunk of 3 makes parts cross read boundaries: "block-" takes two reads, and "str" plus
        // "eam-" are split between calls.
        return reader.get() != nullptr ? readAll(*reader.get(), 3, end) : std::string();
    }

    // Supplies a directory tree for files the tests write.
    sdk::api::testing::RuntimeSandbox sandbox_;
    const sdk::api::LibraryRuntimeTestPeer peer_{
        std::make_shared<sdk::api::testing::RecordingLibraryLayers>()};
};

// Each row is a value set and the method then read back: 1 and 6 are kept, 7 (one past the last)
// and -1 fall back to GET, and 5 shows that a valid value still replaces GET.
TEST_F(HttpRequestTest, KeepsItsMethodAndAddress) {
    const RefPtr<vantor::http::IHttpRequest> request = newRequest();
    EXPECT_EQ(request->method(), vantor::http::eHttpMethodGet);
    EXPECT_STREQ(request->absoluteUri(), "");
    const struct {
        int32_t set;
        vantor::http::EHttpMethod kept;
    } methods[] = {{1, vantor::http::eHttpMethodPost},
                   {6, vantor::http::eHttpMethodOptions},
                   {7, vantor::http::eHttpMethodGet},
                   {5, vantor::http::eHttpMethodPatch},
                   {-1, vantor::http::eHttpMethodGet}};
    for (const auto& m : methods) {
        request->setMethod(static_cast<vantor::http::EHttpMethod>(m.set));
        EXPECT_EQ(request->method(), m.kept) << m.set;
    }
    // Spaces and non-ASCII bytes are kept exactly as given, with no escaping.
    EXPECT_EQ(request->setAbsoluteUri("https://localhost:8443/a b?q=\xC3\xA4"), 2000u);
    EXPECT_STREQ(request->absoluteUri(), "https://localhost:8443/a b?q=\xC3\xA4");
    // A refused null address leaves the previous address in place.
    EXPECT_EQ(request->setAbsoluteUri(nullptr), 2005u);
    EXPECT_STREQ(request->absoluteUri(), "https://localhost:8443/a b?q=\xC3\xA4");
}

TEST_F(HttpRequestTest, HandsOutCopiesOfItsHeadersAndTakesListsBack) {
    const RefPtr<vantor::http::IHttpRequest> request = newRequest();
    ASSERT_EQ(request->addHeader("b", "1"), 2000u);
    ASSERT_EQ(request->addHeader("b", "2"), 2000u);
    // An empty name is refused, while the two "b" values are both kept.
    EXPECT_EQ(request->addHeader("", "x"), 2005u);
    RefPtr<vantor::http::IHttpHeaders> copy;
    ASSERT_EQ(request->getHeaders(copy.ref()), 2000u);
    // This header goes only into the copy, so the next copy taken from the request does not have
    // it (2008).
    ASSERT_EQ(copy->addHeader("a", "3"), 2000u);

    RefPtr<vantor::http::IHttpHeaders> again;
    ASSERT_EQ(request->getHeaders(again.ref()), 2000u);
    RefPtr<vantor::types::IString> absent;
    EXPECT_EQ(again->getFirstNamedHeader("a", absent.ref()), 2008u);

    // One pair per name, sorted: "a", then "b" with its last value.
    EXPECT_EQ(request->addHeaders(copy.get()), 2000u);
    EXPECT_EQ(request->addHeaders(nullptr), 2005u);
    // Reads the session-layer list through the internal interface to see exactly what would be
    // sent.
    const sockets::jhttp::JHttpHeaderList& list =
        dynamic_cast<IHttpRequestInternal&>(*request.get()).getRequestValue().headers;
    std::vector<std::string> pairs;
    for (const auto& header : list) {
        pairs.push_back(std::string(header.name.c_str()) + "=" + header.value.c_str());
    }
    EXPECT_EQ(pairs, (std::vector<std::string>{"b=1", "b=2", "a=3", "b=2"}));
}

// The expected body is "block-", nothing from the empty stream, "str" and "eam-", "file", then the
// empty block: "block-stream-file", ended by 2014.
TEST_F(HttpRequestTest, ItsBodyIsItsPartsInTheOrderAdded) {
    const std::string file = sandbox_.tree().path("part.bin");
    std::ofstream(file, std::ios::binary) << "file";
    ScriptedContentStream stream = ScriptedContentStream::of({"str", "eam-"});
    ScriptedContentStream empty({});
    const RefPtr<vantor::http::IHttpRequest> request = newRequest();
    ASSERT_EQ(request->addBodyBlock("block-", 6), 2000u);
    ASSERT_EQ(request->addBodyStream(&empty), 2000u);
    ASSERT_EQ(request->addBodyStream(&stream), 2000u);
    ASSERT_EQ(request->addBodyFile(file.c_str()), 2000u);
    ASSERT_EQ(request->addBodyBlock(nullptr, 0), 2000u);
    vantor::RCode end = 0;
    EXPECT_EQ(bodyOf(*request.get(), &end), "block-stream-file");
    EXPECT_EQ(end, 2014u);
    // Whatever the reader asks for, a stream is never asked for more than 4096 bytes at a time.
    for (size_t maximum : stream.maxima()) {
        EXPECT_LE(maximum, 4096u);
    }
}

// Each refused part adds nothing, so the body stays empty and reading it ends at once with 2014.
TEST_F(HttpRequestTest, RefusesMissingBodyParts) {
    const RefPtr<vantor::http::IHttpRequest> request = newRequest();
    EXPECT_EQ(request->addBodyBlock(nullptr, 3), 2005u);
    EXPECT_EQ(request->addBodyStream(nullptr), 2005u);
    EXPECT_EQ(request->addBodyFile(nullptr), 2002u);
    // The exact code for a missing file comes from the session layer, so only a failure is
    // checked.
    const vantor::RCode missing = request->addBodyFile(sandbox_.tree().path("missing").c_str());
    EXPECT_GT(missing, 2000u);
    vantor::RCode end = 0;
    EXPECT_EQ(bodyOf(*request.get(), &end), "");
    EXPECT_EQ(end, 2014u);
}

TEST_F(HttpRequestTest, AStreamThatFailsEndsTheBodyWithItsCode) {
    // The stream yields "ok" with 2000 and then fails with 2001; the reader passes that 2001 on as
    // the end.
    ScriptedContentStream failing({{2000, "ok"}, {2001, "lost"}});
    const RefPtr<vantor::http::IHttpRequest> request = newRequest();
    ASSERT_EQ(request->addBodyStream(&failing), 2000u);
    vantor::RCode end = 0;
    EXPECT_EQ(bodyOf(*request.get(), &end), "ok");
    EXPECT_EQ(end, 2001u);
}

// Every reader of a request reads the one body source: they share its position, and a rewind brings
// all of them back to the start.
TEST_F(HttpRequestTest, ItsBodyReadersShareOnePosition) {
    const RefPtr<vantor::http::IHttpRequest> request = newRequest();
    ASSERT_EQ(request->addBodyBlock("abcdef", 6), 2000u);
    RefPtr<vantor::http::IHttpRequestBodyReader> first;
    RefPtr<vantor::http::IHttpRequestBodyReader> second;
    ASSERT_EQ(request->getBodyReader(first.ref()), 2000u);
    ASSERT_EQ(request->getBodyReader(second.ref()), 2000u);
    EXPECT_TRUE(first->hasFixedSize());
    EXPECT_EQ(first->totalSize(), 6u);
    char buffer[8] = {};
    size_t read = 0;
    // The first reader takes "ab", and the second continues from the shared position with "cdef".
    ASSERT_EQ(first->getBodyDataChunk(2, buffer, read), 2000u);
    EXPECT_EQ(std::string(buffer, read), "ab");
    vantor::RCode end = 0;
    EXPECT_EQ(readAll(*second.get(), 8, &end), "cdef");
    // A rewind through the second reader also sends the first back to the start.
    EXPECT_EQ(second->rewind(), 2000u);
    EXPECT_EQ(readAll(*first.get(), 8, &end), "abcdef");
    EXPECT_EQ(end, 2014u);
}

TEST_F(HttpRequestTest, AfterTheLibraryStoppedItsBodyCannotChange) {
    ScriptedContentStream stream({});
    const RefPtr<vantor::http::IHttpRequest> request = newRequest();
    // Stops the run while the request is still held; TearDown later stops the run that is started
    // again below.
    sdk::api::LibraryRuntime::terminate();
    RefPtr<vantor::http::IHttpRequest> later;
    // No new request can be made with no run, and the out-reference stays null.
    EXPECT_EQ(HttpApi::createRequest(later.ref()), 2007u);
    EXPECT_EQ(later.get(), nullptr);
    EXPECT_EQ(request->addBodyBlock("x", 1), 2007u);
    EXPECT_EQ(request->addBodyStream(&stream), 2007u);
    EXPECT_EQ(request->addBodyFile("/dev/null"), 2007u);
    RefPtr<vantor::http::IHttpRequestBodyReader> reader;
    EXPECT_EQ(request->getBodyReader(reader.ref()), 2007u);
    // Headers do not depend on the run, so they can still change after the stop.
    EXPECT_EQ(request->addHeader("kept", "yes"), 2000u);

    // A new run does not bring the old request back.
    ASSERT_EQ(sdk::api::LibraryRuntime::initialize({false, false, nullptr}), 2000u);
    // Still 2007: the request's run number is the old one, not the new run's.
    EXPECT_EQ(request->addBodyBlock("x", 1), 2007u);
}

}  // namespace
}  // namespace endpoint::http
