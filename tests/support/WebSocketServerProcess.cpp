/*
 * Runs the embedded Python echo server. It writes the script into a new temporary folder, starts
 * it with Debian's interpreter, and reads the listening port from the line that begins with "port
 * ". The tests observe the script's handshake override, its openings for each path and its closing
 * report. The destructor stops the interpreter before it deletes the folder holding the script.
 */
#include "tests/support/WebSocketServerProcess.h"

#include <cstdlib>
#include <filesystem>

#include "tests/support/TemporaryFiles.h"

namespace qdtest {

namespace {

// Debian's interpreter, which finds Debian's python3-websockets (the python3 on PATH may be another).
constexpr char kPython[] = "/usr/bin/python3";
// The server prints this, then the port, once it listens.
constexpr char kPortLine[] = "port ";

// Protocol only touches successful upgrades of "/first", putting the response head and a prebuilt
// frame into one transport write so the client receives both together. Every other response goes
// through the library. serve swallows ConnectionClosed so that each connection still reaches
// wait_closed and prints its "closed" line with the close code.
constexpr char kScript[] = R"(import asyncio
import http

import websockets

MIB = 1024 * 1024


class Protocol(websockets.WebSocketServerProtocol):
    def write_http_response(self, status, headers, body=None):
        if self.path != "/first" or status != http.HTTPStatus.SWITCHING_PROTOCOLS:
            return super().write_http_response(status, headers, body)
        # The text message "first" leaves in the same write as the response head.
        self.response_headers = headers
        head = f"HTTP/1.1 {status.value} {status.phrase}\r\n{headers}"
        self.transport.write(head.encode() + b"\x81\x05first")


async def echo(ws):
    async for message in ws:
        await ws.send(message)


async def ping(ws):
    pong = await ws.ping(b"probe")
    await pong
    print("/ping pong probe", flush=True)
    await ws.send("pong received")


async def close1001(ws):
    await ws.close(1001)


async def text(ws):
    await ws.send("text")


async def big(ws):
    await ws.send(bytes(2 * MIB))


async def fragments(ws):
    await ws.send(bytes(MIB) for _ in range(17))


async def send_raw(ws):
    ws.transport.write(bytes.fromhex(ws.path[len("/send/"):]))


async def drop(ws):
    ws.transport.close()


OPENINGS = {"/ping": ping, "/close1001": close1001, "/text": text, "/big": big, "/fragments": fragments,
            "/drop": drop}


async def serve(ws):
    try:
        opening = send_raw if ws.path.startswith("/send/") else OPENINGS.get(ws.path)
        if opening is not None:
            await opening(ws)
        await echo(ws)
    except websockets.ConnectionClosed:
        pass
    await ws.wait_closed()
    print(f"{ws.path} closed {ws.close_code}", flush=True)


async def main():
    async with websockets.serve(serve, "127.0.0.1", 0, subprotocols=["chat"], max_size=16 * MIB,
                                ping_interval=None, close_timeout=1, create_protocol=Protocol) as server:
        print(f"port {server.sockets[0].getsockname()[1]}", flush=True)
        await asyncio.Future()


asyncio.run(main())
)";

}  // namespace

WebSocketServerProcess::~WebSocketServerProcess() {
    _process.stop();
    removeTemporaryFolder(_folder);
}

bool WebSocketServerProcess::start() {
    if (_port != 0 || !_folder.empty()) {
        return false;
    }
    if (!makeTemporaryFolder("qd-websocket", _folder)) {
        return false;
    }
    const std::filesystem::path script = std::filesystem::path(_folder) / "echo_server.py";
    if (!writeTextFile(script, kScript) || !_process.start(kPython, {"-u", script.string()})) {
        return false;
    }
    std::string line;
    if (!_process.waitForLine(kPortLine, line)) {
        return false;
    }
    // Skips the prefix: sizeof counts the terminating NUL, so sizeof(kPortLine) - 1 is 5, and the
    // line "port 41234" yields 41234.
    const unsigned long port = std::strtoul(line.c_str() + sizeof(kPortLine) - 1, nullptr, 10);
    // strtoul returns 0 when there are no digits and may exceed 65535. Either way _port stays 0
    // and start fails, and a later start is still refused because the folder exists.
    _port = port > 0 && port <= 0xFFFF ? static_cast<uint16_t>(port) : 0;
    return _port != 0;
}

}  // namespace qdtest
