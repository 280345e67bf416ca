// The ping test at the end of a JEDI plan: once the connection to the server is up, through
// whatever proxies and TLS layers the plan holds, the stage sends one JEDI ping line and accepts
// the connection only when the server answers with a JEDI line whose "response" parameter is "0",
// followed by a second line (normally empty) that ends the reply. The lines are read through the
// socket's line reader, so bytes the server sends after the reply stay for the socket's next user.
// No time-out of its own: the plan's overall time-out ends a server that does not answer.
//
// Owned by a shared pointer; scheduler thread of the plan only; no lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sockets/jinet/connect/JConnectorStageBase.h"
#include "sockets/jscheduler/ISocketEvent.h"

namespace sockets::jinet {

class JJediPingStage : public JConnectorStageBase, public jscheduler::ISocketEvent {
public:
    static constexpr uint32_t kPathBit = 0x10000;
    // The ping: a JEDI request line and the empty line, 39 bytes.
    static constexpr char kPing[] = "JEDI request=ping&jedi=100 HTTP/1.0\r\n\r\n";
    // The longest reply line taken, its terminating NUL included.
    static constexpr size_t kLineBufferSize = 1024;

    JJediPingStage();

    // The base cancel, then the stage's watch of the socket ends.
    void cancel() override;

    // Readable: reads the reply's lines that are there. Other events are ignored.
    void handleSocketEvent(const jscheduler::JSocketPtr& socket, uint32_t events) override;

protected:
    // Sends the ping and waits for the reply. Fails with 2010 and the line "Failed to send JEDI ping,
    // code=%d" when the socket refuses the ping or takes only part of it; with the monitor's result
    // when the socket cannot be watched.
    void startStage() override;

private:
    // Reads lines while they are there: the reply line, checked, then the line that ends the reply,
    // which completes the stage. A read failure other than 2024 (2014 when the server closed, 2033
    // for a line too long) fails the stage with it.
    void readReply();
    // Whether the reply line accepts the ping. Fails the stage with 2025 and "Failed to parse JEDI
    // ping response" for a line that is no JEDI line, 2025 "JEDI ping rejected" when its "response"
    // is anything but "0"; false then.
    bool checkReplyLine(const char* line);

    bool replyLineSeen_ = false;  // the reply line was read and accepted in this run
};

}  // namespace sockets::jinet
