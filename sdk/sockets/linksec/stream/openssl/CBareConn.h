// A TLS connection over one OpenSSL SSL object, driven through memory (see IConnection): the link's
// BIO moves OpenSSL's bytes between the SSL object and the reader and writer the caller passes to
// each operation, through the connection's I/O callback. Owns the SSL object and frees it only
// through its manager, which it keeps alive, so the object always goes before its context. Owns its
// name rule. Made by CBareConnMgr::createConnection; owned by a shared pointer. Every operation
// holds the connection's lock for its whole run (hasBufferedInput reads what the last decoding
// noted), the callback's reader and writer are bound only for that run, and a failing operation
// leaves the OpenSSL error queue of the calling thread empty.
//
// States: eNotInit -> eHandshake (init) -> eDataTransfer (handshake and name check done) -> eClosed
// (the peer's close notification, or shutdown). eFailed follows any other failure and is final, as
// is eClosed for data; eReleased follows the release of the SSL object.
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/linksec/IConnection.h"
#include "sockets/linksec/stream/openssl/CIOCallback.h"

namespace linksec::stream::openssl {

class CBareConnMgr;

class CBareConn : public IConnection {
public:
    // The name rules, in CBareConnNameCheckers.h.
    class ICertNameChecker;
    class DefaultNameChecker;
    class HostNameChecker;

    enum State : uint32_t {
        eNotInit = 0,
        eHandshake = 1,
        eDataTransfer = 2,
        eClosed = 3,
        eFailed = 4,
        eReleased = 5,
    };

    // The roles of a connection: the side that accepts and the side that connects.
    static constexpr uint32_t kRoleServer = 1;
    static constexpr uint32_t kRoleClient = 2;

    CBareConn();
    // Frees the SSL object through the manager, then lets the manager go.
    ~CBareConn() override;
    CBareConn(const CBareConn&) = delete;
    CBareConn& operator=(const CBareConn&) = delete;

    // Binds a new connection to connContext (a new SSL object of mgr's context) and takes it over:
    // the link's BIO over this connection's callback becomes its read and write BIO. 2005 for a null
    // connContext, mgr or checker; 2035 when the connection is already bound. 2020 with the OpenSSL errors
    // when the BIO cannot be made: the connection is then released and connContext stays the
    // caller's to free.
    QDResult init(std::shared_ptr<CBareConnMgr> mgr, const QDMemBlock& serverId, uint32_t role,
                  std::shared_ptr<ICertNameChecker> checker, SSL* connContext);

    QDResultCode protect(QDMemReader& plain, QDMemWriter& records) override;
    QDResultCode protectBytes(const uint8_t* plain, size_t length, QDMemWriter& records,
                              size_t& taken) override;
    // Both bind toSend as the output of OpenSSL's reads: a record OpenSSL writes while it decodes
    // (the refusal of a new handshake, an alert) has its sequence number already, and with nowhere
    // to go it would be lost, so that the peer refused every later record of the connection.
    QDResultCode process(QDMemReader& records, QDMemWriter& plain, QDMemWriter& toSend) override;
    QDResultCode processInto(QDMemReader& records, uint8_t* plain, size_t length, size_t& got,
                             QDMemWriter& toSend) override;
    // What the last process or processInto left, noted as it ended: the only call that does not
    // take the lock, since it comes for every exchange a kept connection may carry.
    bool hasBufferedInput() override;
    QDResult handshake(QDMemReader& received, QDMemWriter& toSend) override;
    QDResult shutdown(QDMemWriter& toSend) override;
    QDResult isPeerNameVerified(bool& out) override;
    QDResult isSessionReused() override;
    QDResult getProtocolVersion(uint32_t& out) override;
    uint32_t getRole() override;

    // OpenSSL's name of the negotiated cipher while data flows, else null. The text is OpenSSL's
    // and lives as long as the process.
    const char* getCipherName();

    // The most plain bytes one decoding step of process hands over: 32768.
    static constexpr int kReadStepBytes = 32768;

private:
    // One handshake step with the callback bound: 2013 for more bytes, 2000 once the name check is
    // done as well.
    QDResult _handshakeStep();
    // After a completed handshake: the chain's verification result and the peer's certificate
    // against the name rule. 9000 when refused.
    QDResult _verifyPeerName();
    // Decodes records of the bound input into plain until length bytes are there or every complete
    // record is decoded (got: the bytes written): 2000, 2014 on the close notification, or 2020.
    QDResult _readPlain(uint8_t* plain, size_t length, size_t& got);
    // Notes, right after decoding, whether OpenSSL holds bytes received and not handed out.
    void _noteBufferedInput();
    // Ends protect or process: unbinds the callback, moves to the state the result leaves and logs a
    // failure other than the peer's close (the caller sees only the code); the result's code.
    QDResultCode _endDataOperation(const QDResult& result);
    // eClosed after 2014, eFailed after any other failure; else unchanged.
    void _settle(const QDResult& result);
    // Frees the SSL object through the manager; state eReleased. Always 2000.
    QDResult _cleanup();

    uint32_t _connState = eNotInit;
    QDThreadMutex _mutex;                        // held by every operation for its whole run
    std::shared_ptr<ICertNameChecker> _checker;  // the name rule; set by init
    SSL* _ssl = nullptr;                         // owned; freed only through _manager
    CIOCallback _callback;                       // the BIO's channel; bound only during an operation
    bool _peerNameVerified = false;              // the last handshake completed the name check
    uint32_t _role = 0;                          // kRoleServer or kRoleClient; 0 until bound
    QDMemBlock _serverId;                        // the caller's server id, kept and never read
    std::shared_ptr<CBareConnMgr> _manager;      // keeps the SSL object's context alive
    // OpenSSL held received bytes not handed out after the last decoding; false outside
    // eDataTransfer. Written under the lock, read without it.
    std::atomic<bool> _bufferedInput{false};
};

}  // namespace linksec::stream::openssl
