// The HTTP interfaces in the slot order the public headers promise (Itanium C++ ABI, x86-64): the
// library's requests, header lists, body readers, responses and active requests called through raw slot
// numbers, and host objects laid out by hand (a content stream, a custom session, a custom request
// handle) that the library calls.
#include <gtest/gtest.h>
#include <vantor/vantor.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <typeinfo>

#include "HostSandbox.h"
#include "HostSlots.h"

namespace {

// ---- a content stream: hasFixedSize, totalSize, getDataChunk, rewind ----

class TypeOfHandLaidStream : public vantor::http::IHttpContentStream {
public:
    // The class is never instantiated; it exists so that its typeid can fill the type slot of
    // kStreamTable. A checked virtual call into the hand-laid stream then finds a type derived
    // from IHttpContentStream. None of these bodies is reached.
    bool hasFixedSize() override { return false; }
    uint64_t totalSize() override { return 0; }
    vantor::RCode getDataChunk(size_t, void*, size_t&) override { return 2014; }
    vantor::RCode rewind() override { return 2000; }
};

// Laid out as the library expects an IHttpContentStream object to be: the first word points at
// kStreamTable.slots, and the counters after it are host state that only the slot functions below
// touch.
struct HandLaidStream {
    const void* const* slots;
    int served;  // getDataChunk calls that filled "slot"
    // Counts rewind calls; the request test expects exactly 1 after it rewinds the body reader.
    int rewinds;
};

// Both destructor entries point here and do nothing, because each hand-laid object lives on the
// test's stack and must not be freed by whoever releases it.
void streamDestructor(HandLaidStream*) {}
// Each slot function takes the object as its first argument, which is where the Itanium ABI passes
// this.
bool streamHasFixedSize(HandLaidStream*) {
    return true;
}
// 8 is the two 4-byte "slot" pieces that streamGetDataChunk serves before it reports the end.
uint64_t streamTotalSize(HandLaidStream*) {
    return 8;
}
// The out reference of getDataChunk arrives as a plain pointer, as the ABI passes references. The
// function serves "slot" twice, then answers 2014, which the reader loop treats as the end. It
// also answers 2014 for a buffer under 4 bytes, so a 16-byte read gets "slot", "slot", then 2014.
vantor::RCode streamGetDataChunk(HandLaidStream* self, size_t maxSize, void* data, size_t* filled) {
    if (self->served == 2 || maxSize < 4) {
        return 2014;
    }
    std::memcpy(data, "slot", 4);
    *filled = 4;
    ++self->served;
    return 2000;
}
// Resetting served lets the two pieces be read again after a rewind.
vantor::RCode streamRewind(HandLaidStream* self) {
    self->served = 0;
    ++self->rewinds;
    return 2000;
}

// Offset to top 0 and the type information come before the slots, as a compiler lays them out. The
// six slots follow the header order: the two destructor entries, then hasFixedSize, totalSize,
// getDataChunk and rewind.
const HandLaidTable<6> kStreamTable = {
    0,
    &typeid(TypeOfHandLaidStream),
    {reinterpret_cast<const void*>(&streamDestructor), reinterpret_cast<const void*>(&streamDestructor),
     reinterpret_cast<const void*>(&streamHasFixedSize), reinterpret_cast<const void*>(&streamTotalSize),
     reinterpret_cast<const void*>(&streamGetDataChunk), reinterpret_cast<const void*>(&streamRewind)}};

// ---- a custom session: reserved, sendSimpleRequest, sendStreamRequest ----

class TypeOfHandLaidSession : public vantor::http::custom::ICustomHttpSession {
public:
    // Type-only, like TypeOfHandLaidStream: it gives kSessionTable a type derived from
    // ICustomHttpSession, and these bodies are never reached.
    vantor::RCode sendSimpleRequest(vantor::http::IHttpRequest*, uint32_t,
                                    vantor::http::IHttpRedirectCallback*,
                                    vantor::http::IHttpSimpleResponseHandler*,
                                    vantor::http::IHttpActiveRequest*&) override {
        return 2018;
    }
    vantor::RCode sendStreamRequest(vantor::http::IHttpRequest*, uint32_t,
                                    vantor::http::IHttpRedirectCallback*,
                                    vantor::http::IHttpStreamResponseHandler*,
                                    vantor::http::IHttpActiveRequest*&) override {
        return 2018;
    }
};

// A custom session laid out by hand, with its first word pointing at kSessionTable.slots; heard
// collects each slot function's record.
struct HandLaidSession {
    const void* const* slots;
    std::string heard;  // "<kind> <timeout>" of each call
};

void sessionDestructor(HandLaidSession*) {}
// Records its call, so that any call the library made to the reserved slot would show in heard;
// the session test expects none.
void sessionReserved(HandLaidSession* self) {
    self->heard += "reserved;";
}
// The redirect callback, the handler and the active-request out reference are taken as void* and
// ignored. 2001 is a distinct answer, so the test can see that the adapter hands the host's result
// back unchanged.
vantor::RCode sessionSendSimple(HandLaidSession* self, vantor::http::IHttpRequest*, uint32_t timeoutMs, void*,
                                void*, void*) {
    self->heard += "simple " + std::to_string(timeoutMs) + ";";
    return 2001;
}
// Same as sessionSendSimple, but answers 2002, so the two sends can be told apart.
vantor::RCode sessionSendStream(HandLaidSession* self, vantor::http::IHttpRequest*, uint32_t timeoutMs, void*,
                                void*, void*) {
    self->heard += "stream " + std::to_string(timeoutMs) + ";";
    return 2002;
}

// Five slots: the two destructor entries, reserved, sendSimpleRequest and sendStreamRequest.
const HandLaidTable<5> kSessionTable = {
    0,
    &typeid(TypeOfHandLaidSession),
    {reinterpret_cast<const void*>(&sessionDestructor), reinterpret_cast<const void*>(&sessionDestructor),
     reinterpret_cast<const void*>(&sessionReserved), reinterpret_cast<const void*>(&sessionSendSimple),
     reinterpret_cast<const void*>(&sessionSendStream)}};

// ---- a custom request handle: reserved, abort ----

class TypeOfHandLaidRequest : public vantor::http::custom::ICustomHttpActiveRequest {
public:
    // Type-only, giving kRequestTable a type derived from ICustomHttpActiveRequest.
    void abort() override {}
};

// A custom request handle laid out by hand, with its first word pointing at kRequestTable.slots.
struct HandLaidRequest {
    const void* const* slots;
    std::string heard;  // the name of each call
};

void requestDestructor(HandLaidRequest*) {}
void requestReserved(HandLaidRequest* self) {
    self->heard += "reserved;";
}
void requestAbort(HandLaidRequest* self) {
    self->heard += "abort;";
}

// Four slots: the two destructor entries, reserved and abort.
const HandLaidTable<4> kRequestTable = {
    0,
    &typeid(TypeOfHandLaidRequest),
    {reinterpret_cast<const void*>(&requestDestructor), reinterpret_cast<const void*>(&requestDestructor),
     reinterpret_cast<const void*>(&requestReserved), reinterpret_cast<const void*>(&requestAbort)}};

class HostHttpSlotsTest : public ::testing::Test {
protected:
    // The sandbox folder must exist before initialize, so that the library's settings land in it.
    // Initialize gets both flags false and no log listener; 2000 is the success code every call
    // below expects.
    void SetUp() override {
        ASSERT_FALSE(sandbox_.folder().empty());
        ASSERT_EQ(vantor::auth::initialize({false, false, NULL}), 2000u);
    }
    // Stopping after each test lets the next SetUp start the library again; a second initialize
    // without it would not answer 2000.
    void TearDown() override { vantor::auth::terminate(); }

    HostSandbox sandbox_;
};

// A request's operations by slot number, its body read back through a reader's slots from a stream
// whose slots are laid out by hand.
TEST_F(HostHttpSlotsTest, RequestsAndBodyReadersAnswerThroughTheirSlotsAndCallStreamsThroughTheirs) {
    vantor::http::IHttpRequest* request = NULL;
    ASSERT_EQ(vantor::http::createRequest(request), 2000u);
    // The request's own operations in header order, from kFirstOwn (4): kSetMethod is 4 and
    // kGetBodyReader is 14.
    enum RequestSlot : size_t {
        kSetMethod = kFirstOwn,
        kMethod,
        kSetAbsoluteUri,
        kAbsoluteUri,
        kAddHeader,
        kAddHeaders,
        kGetHeaders,
        kAddBodyBlock,
        kAddBodyFile,
        kAddBodyStream,
        kGetBodyReader,
    };
    callSlot<void>(request, kSetMethod, vantor::http::eHttpMethodPut);
    // The method is read back as its underlying 32-bit integer, and Put is expected to come back
    // as 2.
    EXPECT_EQ(callSlot<int32_t>(request, kMethod), 2);
    EXPECT_EQ(callSlot<vantor::RCode>(request, kSetAbsoluteUri, "https://localhost/slots"), 2000u);
    EXPECT_STREQ(callSlot<const char*>(request, kAbsoluteUri), "https://localhost/slots");
    EXPECT_EQ(callSlot<vantor::RCode>(request, kAddHeader, "X-Slot", "1"), 2000u);
    vantor::http::IHttpHeaders* headers = NULL;
    // The header list comes back with a reference the caller owns; it is released further down.
    ASSERT_EQ(callSlot<vantor::RCode>(request, kGetHeaders, &headers), 2000u);
    EXPECT_EQ(callSlot<vantor::RCode>(request, kAddHeaders, headers), 2000u);
    vantor::types::IString* value = NULL;
    // getFirstNamedHeader: addHeader, removeNamedHeaders, then it.
    ASSERT_EQ(callSlot<vantor::RCode>(headers, kFirstOwn + 2, "X-Slot", &value), 2000u);
    EXPECT_STREQ(value->c_str(), "1");
    value->release();
    // A count of 0 on release shows the caller held the list's only reference.
    EXPECT_EQ(callSlot<uint32_t>(headers, kRelease), 0u);

    // size_t{5} makes callSlot deduce a size_t parameter to match the slot's; a bare 5 would be
    // passed as an int.
    EXPECT_EQ(callSlot<vantor::RCode>(request, kAddBodyBlock, "head-", size_t{5}), 2000u);
    // A null path is refused with 2002, and the body read back below shows it added nothing.
    EXPECT_EQ(callSlot<vantor::RCode>(request, kAddBodyFile, static_cast<const char*>(NULL)), 2002u);
    HandLaidStream stream = {kStreamTable.slots, 0, 0};
    // The library is handed the hand-laid object's address and reads the body from it only through
    // kStreamTable's slots.
    EXPECT_EQ(callSlot<vantor::RCode>(request, kAddBodyStream, &stream), 2000u);
    vantor::http::IHttpRequestBodyReader* reader = NULL;
    ASSERT_EQ(callSlot<vantor::RCode>(request, kGetBodyReader, &reader), 2000u);

    // hasFixedSize, totalSize, getBodyDataChunk, rewind.
    EXPECT_TRUE(callSlot<bool>(reader, kFirstOwn));
    // 13 is 5 bytes of "head-" from the block plus the stream's totalSize of 8.
    EXPECT_EQ(callSlot<uint64_t>(reader, kFirstOwn + 1), 13u);
    std::string body;
    // The loop reads 16-byte chunks until a call answers something other than 2000; only 2014 may
    // end it.
    for (;;) {
        char buffer[16];
        size_t read = 0;
        const vantor::RCode code =
            callSlot<vantor::RCode>(reader, kFirstOwn + 2, sizeof(buffer), static_cast<void*>(buffer), &read);
        if (code != 2000u) {
            EXPECT_EQ(code, 2014u);
            break;
        }
        body.append(buffer, read);
    }
    // The block's bytes come first, then the stream's two "slot" pieces.
    EXPECT_EQ(body, "head-slotslot");
    // The reader's rewind reaches streamRewind, which counts it once.
    EXPECT_EQ(callSlot<vantor::RCode>(reader, kFirstOwn + 3), 2000u);
    EXPECT_EQ(stream.rewinds, 1);

    // Retain answering 2 shows the caller held one reference before it.
    EXPECT_EQ(callSlot<uint32_t>(reader, kRetain), 2u);
    EXPECT_EQ(callSlot<uint32_t>(reader, kRelease), 1u);
    EXPECT_EQ(callSlot<uint32_t>(reader, kRelease), 0u);
    // Released last, after the reader; 0 shows the test held the request's only reference.
    EXPECT_EQ(callSlot<uint32_t>(request, kRelease), 0u);
}

// A header list's operations by slot number: addHeader, removeNamedHeaders, getFirstNamedHeader,
// getAllNamedHeaders, getAllHeaders.
TEST_F(HostHttpSlotsTest, HeaderListsAnswerThroughTheirSlots) {
    // The header list's own operations in header order, from kFirstOwn.
    enum HeadersSlot : size_t {
        kAddHeader = kFirstOwn,
        kRemoveNamedHeaders,
        kGetFirstNamedHeader,
        kGetAllNamedHeaders,
        kGetAllHeaders,
    };
    vantor::http::IHttpHeaders* headers = NULL;
    ASSERT_EQ(vantor::http::createHeaderList(headers), 2000u);
    // Each value equals its header's name, so a lookup's answer shows which header it found.
    for (const char* name : {"b", "a", "b", "gone"}) {
        ASSERT_EQ(callSlot<vantor::RCode>(headers, kAddHeader, name, name), 2000u);
    }
    EXPECT_EQ(callSlot<vantor::RCode>(headers, kRemoveNamedHeaders, "gone"), 2000u);
    // Once no "gone" header is left, a second removal answers 2008.
    EXPECT_EQ(callSlot<vantor::RCode>(headers, kRemoveNamedHeaders, "gone"), 2008u);
    vantor::types::IString* first = NULL;
    ASSERT_EQ(callSlot<vantor::RCode>(headers, kGetFirstNamedHeader, "a", &first), 2000u);
    EXPECT_STREQ(first->c_str(), "a");
    first->release();
    vantor::types::ICollection<vantor::types::IString>* values = NULL;
    ASSERT_EQ(callSlot<vantor::RCode>(headers, kGetAllNamedHeaders, "b", &values), 2000u);
    EXPECT_EQ(values->count(), 2u);
    values->release();
    vantor::types::ICollection<vantor::types::IEntry>* entries = NULL;
    // Three headers remain (b, a, b), but the list is expected to give two entries.
    ASSERT_EQ(callSlot<vantor::RCode>(headers, kGetAllHeaders, &entries), 2000u);
    EXPECT_EQ(entries->count(), 2u);
    entries->release();
    EXPECT_EQ(callSlot<uint32_t>(headers, kRelease), 0u);
}

// A response's code, status line and header copies by slot number.
TEST_F(HostHttpSlotsTest, ResponsesAnswerThroughTheirSlots) {
    vantor::types::RefPtr<vantor::http::IHttpHeaders> headers;
    ASSERT_EQ(vantor::http::createHeaderList(headers.ref()), 2000u);
    // Slot kFirstOwn of a header list is addHeader.
    ASSERT_EQ(callSlot<vantor::RCode>(headers.get(), kFirstOwn, "X-One", "1"), 2000u);
    vantor::http::IHttpResponse* response = NULL;
    ASSERT_EQ(vantor::http::custom::createHttpResponse(404, "Not Found", headers.get(), response), 2000u);
    // The code is read as uint16_t.
    EXPECT_EQ(callSlot<uint16_t>(response, kFirstOwn), 404u);
    EXPECT_STREQ(callSlot<const char*>(response, kFirstOwn + 1), "Not Found");
    vantor::http::IHttpHeaders* copy = NULL;
    // The response hands out a copy of its headers that the caller must release.
    ASSERT_EQ(callSlot<vantor::RCode>(response, kFirstOwn + 2, &copy), 2000u);
    vantor::types::RefPtr<vantor::types::IString> value;
    EXPECT_EQ(copy->getFirstNamedHeader("X-One", value.ref()), 2000u);
    copy->release();
    EXPECT_EQ(callSlot<uint32_t>(response, kRelease), 0u);
}

// The library calls a custom session's sends at the slots after the reserved one, never the reserved
// one itself, with the arguments unchanged and the host's answers handed back.
TEST_F(HostHttpSlotsTest, ACustomSessionIsCalledThroughItsSlots) {
    HandLaidSession host = {kSessionTable.slots, ""};
    vantor::types::RefPtr<vantor::http::IHttpSession> session;
    // The cast only retypes the address: the adapter reaches the host object through its first
    // word, that is, kSessionTable's slots.
    ASSERT_EQ(vantor::http::custom::createCustomHttpSessionAdapter(
                  reinterpret_cast<vantor::http::custom::ICustomHttpSession*>(&host), session.ref()),
              2000u);
    vantor::types::RefPtr<vantor::http::IHttpRequest> request;
    ASSERT_EQ(vantor::http::createRequest(request.ref()), 2000u);
    // The handlers do nothing; the hand-laid session ignores them, and they only satisfy the send
    // signatures.
    class Handlers : public vantor::http::IHttpSimpleResponseHandler,
                     public vantor::http::IHttpStreamResponseHandler {
    public:
        void onResponseReceived(vantor::http::IHttpResponse*, const void*, size_t) override {}
        void onResponseHeadersReceived(vantor::http::IHttpResponse*) override {}
        void onResponseBodyDataChunkReceived(const void*, size_t) override {}
        void onResponseReceived(vantor::http::IHttpResponse*) override {}
        void onNoDataResponseReceived(vantor::http::IHttpResponse*, const void*, size_t) override {}
        void onFailure(vantor::types::IResult*) override {}
    } handlers;
    vantor::http::IHttpActiveRequest* active = NULL;
    // The timeout reaches the host unchanged, and the host's 2001 comes back as the send's result.
    EXPECT_EQ(session->sendSimpleRequest(request.get(), 1234, NULL, &handlers, active), 2001u);
    EXPECT_EQ(session->sendStreamRequest(request.get(), 5678, NULL, &handlers, active), 2002u);
    // The adapter is dropped before heard is checked, so that a reserved-slot call made while it
    // goes away would also show.
    session = vantor::types::RefPtr<vantor::http::IHttpSession>();
    // Neither send reached the reserved slot.
    EXPECT_EQ(host.heard, "simple 1234;stream 5678;");
}

// The library calls a custom request handle's abort at the slot after the reserved one, and a host
// calls the adapter's abort at the first slot of its own.
TEST_F(HostHttpSlotsTest, ACustomRequestHandleIsAbortedThroughItsSlots) {
    HandLaidRequest host = {kRequestTable.slots, ""};
    vantor::http::IHttpActiveRequest* request = NULL;
    ASSERT_EQ(vantor::http::custom::createCustomHttpRequestAdapter(
                  reinterpret_cast<vantor::http::custom::ICustomHttpActiveRequest*>(&host), request),
              2000u);
    // Slot kFirstOwn of the adapter is abort, which forwards to the host's abort slot.
    callSlot<void>(request, kFirstOwn);
    EXPECT_EQ(callSlot<uint32_t>(request, kRelease), 0u);
    // Release called no host slot that records, and reserved was never called.
    EXPECT_EQ(host.heard, "abort;");
}

}  // namespace
