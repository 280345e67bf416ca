#include "sockets/jhttp/JHttpUtil.h"

#include <algorithm>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemWriter.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"
#include "sockets/jscheduler/ISocketConnectManager.h"
#include "sockets/jscheduler/JSocket.h"

namespace sockets::jhttp {

namespace {

// Receive-block growth: grow once no more than this many bytes are free.
constexpr uint64_t kGrowThreshold = 2048;
// Smallest block after the first growth, in bytes.
constexpr uint64_t kMinBlockSize = 4096;
// Largest single growth step, in bytes.
constexpr uint64_t kMaxGrowStep = 65536;
// Largest block, in bytes: a body without a known length never takes more.
constexpr uint64_t kMaxBlockSize = 1048576;

}  // namespace

QDResult JHttpUtil::getContentLength(const JHttpHeaderList& headers, uint64_t& length) {
    return JHttpHeaderInterpreter(headers).getContentLength(length);
}

QDResult JHttpUtil::checkJsonContentType(const JHttpHeaderList& headers) {
    QDString type;
    if (!JHttpHeaderInterpreter(headers).getHeader("Content-Type", type)) {
        return QDResult(QDError::eNotFound, "Missing Content-Type in the response", QD_LOCATION);
    }
    if (type.icompare("application/json") == 0 || type.icompare("application/json;charset=utf-8") == 0) {
        return QDError::eNoError;
    }
    return QDResult(QDError::eNotFound, "Unexpected Content-Type in the response", QD_LOCATION);
}

QDResult JHttpUtil::writeString(const QDString& text, QDMemWriter& writer) {
    const QDResultCode code = writer.writeBytes(text.c_str(), text.getLength());
    if (code != QDError::eNoError) {
        return QD_ERROR_RETURNED(code);
    }
    return QDError::eNoError;
}

QDResult JHttpUtil::growBuffer(QDMemBlock& block, uint64_t used) {
    const uint64_t size = block.getSize();
    if (size > used + kGrowThreshold) {
        return QDError::eNoError;
    }
    uint64_t step = size;
    if (size + step < kMinBlockSize) {
        step = kMinBlockSize - size;
    }
    step = std::min(step, kMaxGrowStep);
    if (size + step > kMaxBlockSize) {
        step = size < kMaxBlockSize ? kMaxBlockSize - size : 0;
    }
    if (step == 0) {
        return QDError::eNoError;
    }
    const QDResultCode code = block.setSize(size + step);
    if (code != QDError::eNoError) {
        return QD_ERROR_RETURNED(code);
    }
    return QDError::eNoError;
}

void JHttpUtil::trimBlanks(const char*& begin, const char*& end) {
    while (begin < end && isBlank(*begin)) {
        ++begin;
    }
    while (end > begin && isBlank(end[-1])) {
        --end;
    }
}

void JHttpUtil::closeConnection(jscheduler::ISocketConnectManager* manager, jscheduler::JSocket& connection) {
    connection.close();
    if (manager != nullptr) {
        manager->closeSocket();
    }
}

}  // namespace sockets::jhttp
