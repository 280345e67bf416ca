// The library's start and stop, its log records and its factories, driven as a host drives them: through
// the exported functions, with objects and callbacks read and laid out by hand in the slot order that
// the public headers promise (Itanium C++ ABI, x86-64).
#include <gtest/gtest.h>
#include <vantor/vantor.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

#include "HostSandbox.h"

namespace {

// What a hand-laid listener read of one record, through the record's own slots.
struct ReadEvent {
    uint32_t severity;
    std::string timeStamp;
    std::string moduleName;
    std::string threadName;
    std::string functionName;
    std::string tag;
    std::string message;
    bool countsReferences;  // retain answered one more than the release that followed it
};

// The slots of ILogEvent: IRef's retain and release, the destructor's two entries, then its own.
enum EventSlot : size_t {
    kRetain = 0,
    kRelease = 1,
    kSeverityLevel = 4,
    kTimeStamp = 5,
    kModuleName = 6,
    kThreadName = 7,
    kFunctionName = 8,
    kTag = 9,
    kLogMessage = 10,
};

template <class Result>
Result callSlot(const vantor::logging::ILogEvent* event, EventSlot slot) {
    void* const* const table = *reinterpret_cast<void* const* const*>(event);
    return reinterpret_cast<Result (*)(const vantor::logging::ILogEvent*)>(table[slot])(event);
}

ReadEvent readBySlots(const vantor::logging::ILogEvent* event) {
    const uint32_t retained = callSlot<uint32_t>(event, kRetain);
    const uint32_t released = callSlot<uint32_t>(event, kRelease);
    return {callSlot<uint32_t>(event, kSeverityLevel),   callSlot<const char*>(event, kTimeStamp),
            callSlot<const char*>(event, kModuleName),   callSlot<const char*>(event, kThreadName),
            callSlot<const char*>(event, kFunctionName), callSlot<const char*>(event, kTag),
            callSlot<const char*>(event, kLogMessage),   retained == released + 1};
}

// A host listener laid out by hand: an object whose first word points at a slot table in the form a
// compiler lays one out (offset to top and type information in front, so that a checked virtual call
// into it finds a type derived from the interface), with the destructor's two entries first and onLog
// third.
class TypeOfHandLaidListener : public vantor::logging::ILogEventListener {
public:
    void onLog(vantor::logging::ILogEvent*) override {}
};

struct HandLaidListener {
    const void* const* slots;
    std::mutex lock;
    std::vector<ReadEvent> events;
};

void handLaidDestructor(HandLaidListener*) {}

void handLaidOnLog(HandLaidListener* self, vantor::logging::ILogEvent* event) {
    ReadEvent read = readBySlots(event);
    std::lock_guard<std::mutex> guard(self->lock);
    self->events.push_back(read);
}

struct HandLaidTable {
    std::ptrdiff_t offsetToTop;
    const std::type_info* typeInfo;
    const void* slots[3];
};

const HandLaidTable kHandLaidTable = {
    0,
    &typeid(TypeOfHandLaidListener),
    {reinterpret_cast<const void*>(&handLaidDestructor), reinterpret_cast<const void*>(&handLaidDestructor),
     reinterpret_cast<const void*>(&handLaidOnLog)}};

class HostRuntimeTest : public ::testing::Test {
protected:
    void TearDown() override { vantor::auth::terminate(); }

    HostSandbox sandbox_;
};

TEST_F(HostRuntimeTest, StartsOnceStopsAndStartsAgain) {
    ASSERT_FALSE(sandbox_.folder().empty());
    const vantor::RuntimeConfig config = {false, false, NULL};
    vantor::auth::terminate();
    ASSERT_EQ(vantor::auth::initialize(config), 2000u);
    EXPECT_EQ(vantor::auth::initialize(config), 2035u);
    vantor::auth::terminate();
    vantor::auth::terminate();
    EXPECT_EQ(vantor::auth::initialize(config), 2000u);
}

// The configuration laid out byte by byte as the header promises (flags at 0 and 1, the listener at 2),
// and a listener laid out by hand that reads each record through its slots.
TEST_F(HostRuntimeTest, DeliversRecordsToAListenerThroughTheSlotsOfBoth) {
    ASSERT_FALSE(sandbox_.folder().empty());
    static_assert(sizeof(vantor::RuntimeConfig) == 10, "packed");
    EXPECT_EQ(offsetof(vantor::RuntimeConfig, logListener), 2u);

    HandLaidListener listener;
    listener.slots = kHandLaidTable.slots;
    const HandLaidListener* const listenerAddress = &listener;
    unsigned char config[10] = {1, 0};
    std::memcpy(config + 2, &listenerAddress, sizeof(listenerAddress));
    ASSERT_EQ(vantor::auth::initialize(*reinterpret_cast<const vantor::RuntimeConfig*>(config)), 2000u);
    vantor::auth::terminate();

    std::lock_guard<std::mutex> guard(listener.lock);
    bool heardBanner = false;
    for (const ReadEvent& event : listener.events) {
        EXPECT_TRUE(event.countsReferences) << event.message;
        if (event.message == "***** Harlow SDKCommon *****") {
            heardBanner = true;
            EXPECT_EQ(event.severity, 1u);
            EXPECT_EQ(event.moduleName, "OvoAuthSDK");
            EXPECT_EQ(event.functionName, "");
            EXPECT_EQ(event.tag, "");
            EXPECT_EQ(event.timeStamp.size(), std::strlen("2026-12-14 04:13:22.000 PST")) << event.timeStamp;
        }
    }
    EXPECT_TRUE(heardBanner);
}

// Requests, header lists and responses, as the host's compiler lays out their calls.
TEST_F(HostRuntimeTest, BuildsRequestsHeaderListsAndResponses) {
    vantor::types::RefPtr<vantor::http::IHttpRequest> request;
    EXPECT_EQ(vantor::http::createRequest(request.ref()), 2007u);
    ASSERT_EQ(vantor::auth::initialize({false, false, NULL}), 2000u);
    ASSERT_EQ(vantor::http::createRequest(request.ref()), 2000u);
    request->setMethod(vantor::http::eHttpMethodPost);
    EXPECT_EQ(request->method(), vantor::http::eHttpMethodPost);
    ASSERT_EQ(request->setAbsoluteUri("https://localhost/path"), 2000u);
    EXPECT_STREQ(request->absoluteUri(), "https://localhost/path");
    ASSERT_EQ(request->addBodyBlock("body", 4), 2000u);
    vantor::types::RefPtr<vantor::http::IHttpRequestBodyReader> reader;
    ASSERT_EQ(request->getBodyReader(reader.ref()), 2000u);
    EXPECT_TRUE(reader->hasFixedSize());
    EXPECT_EQ(reader->totalSize(), 4u);

    vantor::types::RefPtr<vantor::http::IHttpHeaders> headers;
    ASSERT_EQ(vantor::http::createHeaderList(headers.ref()), 2000u);
    ASSERT_EQ(headers->addHeader("b", "1"), 2000u);
    ASSERT_EQ(headers->addHeader("a", "2"), 2000u);
    vantor::types::RefPtr<vantor::types::ICollection<vantor::types::IEntry> > entries;
    ASSERT_EQ(headers->getAllHeaders(entries.ref()), 2000u);
    ASSERT_EQ(entries->count(), 2u);
    vantor::types::RefPtr<vantor::types::IEntry> first;
    vantor::types::RefPtr<vantor::types::IString> name;
    ASSERT_EQ(entries->getItem(0, first.ref()), 2000u);
    ASSERT_EQ(first->getName(name.ref()), 2000u);
    EXPECT_STREQ(name->c_str(), "a");
    EXPECT_EQ(request->addHeaders(headers.get()), 2000u);

    vantor::types::RefPtr<vantor::http::IHttpResponse> response;
    ASSERT_EQ(vantor::http::custom::createHttpResponse(404, "Not Found", headers.get(), response.ref()),
              2000u);
    EXPECT_EQ(response->code(), 404u);
    EXPECT_STREQ(response->responseStatusLine(), "Not Found");
}

}  // namespace
