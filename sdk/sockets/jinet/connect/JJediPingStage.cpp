/*
 * Sends the JEDI ping over the stage's socket and judges the reply. startStage resets the reply
 * flag, writes the whole ping, then watches the socket for reads. Each readable event runs
 * readReply, which takes lines from the socket's line reader until the reply line and the line
 * after it have arrived. checkReplyLine fails the stage unless the first line parses and its
 * response is exactly "0".
 */
#include "sockets/jinet/connect/JJediPingStage.h"

#include <cstring>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/url/QDQueryString.h"
#include "sockets/jinet/connect/JStageFailure.h"
#include "sockets/jinet/utility/JediRequestLine.h"
#include "sockets/jscheduler/JSocket.h"

namespace sockets::jinet {

JJediPingStage::JJediPingStage() : JConnectorStageBase(kPathBit) {}

void JJediPingStage::cancel() {
    JConnectorStageBase::cancel();
    // Ends the read watch set up in startStage, after the base cancel.
    stopWatching();
}

void JJediPingStage::handleSocketEvent(const jscheduler::JSocketPtr& /*socket*/, uint32_t events) {
    if ((events & eRead) != 0) {
        readReply();
    }
}

void JJediPingStage::startStage() {
    // Reset so that a restarted stage again treats its first line as the reply line.
    replyLineSeen_ = false;
    QDResult sent =
        writeInOnePiece(*getSocket(), reinterpret_cast<const uint8_t*>(kPing), std::strlen(kPing));
    if (sent._isQDResultError()) {
        notifyFailed(withStageLine(std::move(sent), QDError::eIOError, "Failed to send JEDI ping, code=%d"));
        return;
    }
    QDResult watched = watchSocket(eRead, this);
    if (watched._isQDResultError()) {
        notifyFailed(std::move(watched));
    }
}

void JJediPingStage::readReply() {
    for (;;) {
        char line[kLineBufferSize];
        uint64_t consumed = 0;
        QDResult read =
            getSocket()->readLine(reinterpret_cast<uint8_t*>(line), sizeof(line), &consumed, nullptr);
        // No whole line is there yet; the next readable event resumes the loop.
        if (read.getCode() == QDError::eTimeout) {
            return;
        }
        if (read.getCode() != QDError::eNoError) {
            notifyFailed(std::move(read));
            return;
        }
        // The second line ends the reply whatever it holds, even when it arrives in a later event.
        if (replyLineSeen_) {
            notifyCompleted();
            return;
        }
        replyLineSeen_ = true;
        // A rejected line has already failed the stage, so nothing more is read.
        if (!checkReplyLine(line)) {
            return;
        }
    }
}

bool JJediPingStage::checkReplyLine(const char* line) {
    QDQueryString params;
    QDResult parsed = parseJediRequestLine(params, line);
    if (parsed._isQDResultError()) {
        notifyFailed(
            withStageLine(std::move(parsed), QDError::eBadProtocol, "Failed to parse JEDI ping response"));
        return false;
    }
    QDString response;
    // An exact string compare, so "00" is rejected, and so is a line without a response parameter.
    if (!getJediParam(params, "response", response) || std::strcmp(response.c_str(), "0") != 0) {
        notifyFailed(QDResult(QDError::eBadProtocol, "JEDI ping rejected", QD_LOCATION));
        return false;
    }
    return true;
}

}  // namespace sockets::jinet
