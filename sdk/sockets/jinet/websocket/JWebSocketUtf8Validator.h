// Checks that the text a WebSocket server sends is UTF-8 (RFC 6455, section 8.1, with RFC 3629's
// definition: no overlong forms, no surrogates, nothing above U+10FFFF) while its fragments arrive,
// so that a bad text message is refused at its first bad byte rather than once it is whole. A
// character may be cut between two fragments. Owns nothing; used on the socket's scheduler thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sockets::jinet {

class JWebSocketUtf8Validator {
public:
    // Whether the bytes are whole UTF-8 text on their own (a close frame's reason).
    static bool isValid(const uint8_t* data, size_t length);

    // Starts a new message.
    void reset();
    // Takes the next bytes of the message; false once any byte so far cannot be UTF-8 (it stays
    // false until reset).
    bool add(const uint8_t* data, size_t length);
    // Whether the bytes so far end on a character boundary: a message may end here.
    bool isComplete() const { return !_invalid && _pending == 0; }

private:
    uint8_t _pending = 0;     // continuation bytes the current character still needs; 0 at a boundary
    uint8_t _lowest = 0x80;   // the smallest next continuation byte allowed (narrower after E0, ED, F0, F4)
    uint8_t _highest = 0xBF;  // the largest
    bool _invalid = false;    // a byte was refused
};

}  // namespace sockets::jinet
