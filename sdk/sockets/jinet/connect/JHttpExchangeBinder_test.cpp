/*
 * Checks that the binder relays the coordinator's reports to the exchange listener and lets the
 * body be read only while a response is current. The fixture starts a binder on one address and
 * answers its spec acquisition, so every test begins on a bound binder; the tests then call the
 * coordinator's report methods directly. TextBodyReader hands out "body" once and then reports the
 * end.
 */
#include "sockets/jinet/connect/JHttpExchangeBinder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sockets/jinet/connect/testing/JRecordingExchangeListener.h"
#include "sockets/jinet/connect/testing/JScriptedConnectWorld.h"

namespace sockets::jinet {
namespace {

// Hands out one fixed text, then the end.
class TextBodyReader : public jhttp::IHttpBodyReader {
public:
    // With the fixture's 16-byte buffer the whole four-byte text fits, so got is 4.
    QDResult readBody(uint8_t* buffer, uint64_t size, uint64_t* got) override {
        // Every read after the first gives zero bytes and eEnd.
        if (done_) {
            *got = 0;
            return QDResult(QDError::eEnd, "Reading HTTP body already completed");
        }
        const std::string text = "body";
        *got = std::min<uint64_t>(size, text.size());
        std::memcpy(buffer, text.data(), static_cast<size_t>(*got));
        done_ = true;
        return QDError::eNoError;
    }

private:
    bool done_ = false;
};

class JHttpExchangeBinderTest : public ::testing::Test, protected testing::JScriptedConnectWorld {
protected:
    void SetUp() override {
        ASSERT_EQ(JHttpExchangeBinder::create(binder).getCode(), 2000u);
        binder->setConfig(&config);
        binder->setSpecProvider(specProvider);
        binder->setAddresses(
            {std::make_shared<JAddress>(nullptr, QDString("a.test"), 0x7F000001u, jscheduler::IPV6{})}, 0);
        binder->setListener(listener);
        binder->start(&scheduler, 60000);
        // Answering the acquisition makes bindSpec start the coordinator before each test.
        ASSERT_TRUE(specProvider->answer(std::make_shared<JConnectionSpec>()));
        response.setStatusLine(200, QDString("HTTP/1.1"), QDString("OK"));
    }
    void TearDown() override { binder->cancel(); }

    // text holds exactly the got bytes, so a failed read leaves it empty.
    QDResultCode read(std::string& text) {
        uint8_t buffer[16] = {};
        uint64_t got = 0;
        const QDResult result = binder->readBody(buffer, sizeof(buffer), &got);
        text.assign(reinterpret_cast<const char*>(buffer), static_cast<size_t>(got));
        return result.getCode();
    }

    const std::shared_ptr<testing::JRecordingExchangeListener> listener =
        std::make_shared<testing::JRecordingExchangeListener>();
    JHttpExchangeBinderPtr binder;
    jhttp::JHttpResponse response;
    TextBodyReader reader;
};

// The binder passes each report straight on; a time-out after completion still reaches the
// listener.
TEST_F(JHttpExchangeBinderTest, RelaysTheCoordinatorsReportsToTheExchangeListener) {
    binder->handleHttpCifoResponseHeaders(response, &reader);
    binder->handleHttpCifoBodyDataAvailable();
    binder->handleHttpCifoCompleted();
    binder->handleHttpCifoTimedOut();
    EXPECT_EQ(listener->events, (std::vector<std::string>{"head 200 OK", "data", "completed", "timed out"}));
}

// The first 2021 comes from the binder with no reader; 2014 is the reader's own end passed
// through; the last 2021 follows completion's end().
TEST_F(JHttpExchangeBinderTest, ReadsTheBodyOnlyWhileAResponseIsCurrent) {
    std::string text;
    EXPECT_EQ(read(text), 2021u);
    binder->handleHttpCifoResponseHeaders(response, &reader);
    EXPECT_EQ(read(text), 2000u);
    EXPECT_EQ(text, "body");
    EXPECT_EQ(read(text), 2014u);
    binder->handleHttpCifoCompleted();
    EXPECT_EQ(read(text), 2021u);
}

// Failure, time-out and cancel each clear the reader, so a head has to be reported again before
// each step.
TEST_F(JHttpExchangeBinderTest, ForgetsTheBodyReaderWhenTheExchangeFailsOrTimesOut) {
    std::string text;
    binder->handleHttpCifoResponseHeaders(response, &reader);
    binder->handleHttpCifoFailed(QDResult(4004, "scripted failure"), -1);
    EXPECT_EQ(read(text), 2021u);
    binder->handleHttpCifoResponseHeaders(response, &reader);
    binder->handleHttpCifoTimedOut();
    EXPECT_EQ(read(text), 2021u);
    binder->handleHttpCifoResponseHeaders(response, &reader);
    binder->cancel();
    EXPECT_EQ(read(text), 2021u);
}

}  // namespace
}  // namespace sockets::jinet
