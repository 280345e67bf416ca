// The proxy-script processor that reads proxies out of a script's text without running it: it
// downloads the script (http, or https over verified TLS, following redirects) and either parses
// it as an INS file (proxy keys, and a further script address, followed at most kMaxInsRedirects
// times, and never from https back to http) or scans it as a PAC text for the words PROXY and SOCKS followed
// by a host and port. Every proxy goes to the listener with the level delta of the way it was found.
//
// Calling order: create, setConfig, setPacScanAllowed, then the base's URLs and listener, then start
// (as a task of a parallel director, whose remaining time bounds the downloads). Owns its download;
// points at the configuration, which must outlive it. Scheduler thread of the discovery run only.
// The text routines are static so that they can be run on any text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/IHttpDataListener.h"
#include "sockets/jinet/http/IHttpRedirectListener.h"
#include "sockets/jinet/sniff/JScriptDownload.h"
#include "sockets/jinet/sniff/JScriptProcessorBase.h"

namespace sockets::jinet {

class JInetConfig;

class JScriptParser : public JScriptProcessorBase,
                      public jhttp::IHttpDataListener,
                      public IHttpRedirectListener {
public:
    // Further script addresses an INS file may send a task to (the first download not counted).
    static constexpr uint32_t kMaxInsRedirects = 4;

    // A parser over a new download: its failure handed up, 2004 "Error returned" when the parser
    // cannot be allocated; out is untouched on failure.
    static QDResult create(std::shared_ptr<JScriptParser>& out);

    explicit JScriptParser(std::unique_ptr<JScriptDownload> download);

    // The download's configuration and a TCP socket creator made by it.
    void setConfig(JInetConfig* config);
    // Whether a text that is no INS file is scanned as PAC text (true by default).
    void setPacScanAllowed(bool allowed) { pacScanAllowed_ = allowed; }

    // Downloads the script; an invalid script address completes the task at once.
    void start(jscheduler::IScheduler* scheduler) override;
    // Ends the download silently and tells the listener that the script completed.
    void cancel() override;

    void handleHttpCompleted(const jhttp::JHttpResponse& response,
                             const std::shared_ptr<QDMemBlock>& body) override;
    void handleHttpFailed(const QDResult& result, const jhttp::JHttpResponse& response) override;
    void handleHttpCancelled() override;
    void handleRedirect(const QDString& location, uint32_t status) override;
    void handleRedirectLimit() override;

    // Whether text (lower its lower-case copy) reads as an INS file.
    static bool isIns(const std::string& lower);
    // The value written after the first occurrence of key (lower case) and at least one of " \t=";
    // false when there is none or it is empty.
    static bool findValue(const std::string& text, const std::string& lower, const char* key,
                          std::string& value);
    // Reports the INS proxy keys' proxies to listener (may be null).
    static void parseInsProxies(const std::string& text, const std::string& lower,
                                IScriptProcessorListener* listener);
    // The INS file's further script address: "autoconfigjsurl", else "autoconfigurl"; false without.
    static bool findInsRedirect(const std::string& text, const std::string& lower, std::string& url);
    // Reports every entry that follows word (lower case) and a blank as a proxy of kind with delta,
    // outside the script's comments.
    static void scanPac(const std::string& script, const std::string& scriptLower, const char* word,
                        uint32_t kind, int32_t delta, IScriptProcessorListener* listener);

private:
    // The download's policy for url; false (logged) when url is not valid.
    bool prepareRequest(const QDString& url);
    // Follows an INS file's further script address; false when the task is to complete instead.
    bool redirectIns(const std::string& url);
    // Starts the download of url with the time left to the task.
    void startDownload(const QDString& url);

    const std::unique_ptr<JScriptDownload> download_;  // never empty
    jscheduler::IScheduler* scheduler_ = nullptr;      // not owned; set by start
    uint32_t insRedirects_ = 0;                        // made in the current task
    bool secureChain_ = false;                         // the current task has fetched over https
    bool pacScanAllowed_ = true;
};

using JScriptParserPtr = std::shared_ptr<JScriptParser>;

}  // namespace sockets::jinet
