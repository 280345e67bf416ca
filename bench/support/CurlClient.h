// libcurl's easy interface as the peer client of the HTTP benchmarks: one GET per fetch on one
// handle reused for every request, so that it keeps its connection (or, when told, must open a new
// one each time); its write callback counts the body's bytes. Programs set further options (TLS)
// on handle() after open. Header-only: only the programs that link libcurl include it, with a
// CurlLibrary started. One thread.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qdbench {

// libcurl's global state for as long as the object lives: started by start, cleaned up when it goes.
class CurlLibrary {
public:
    CurlLibrary() = default;
    ~CurlLibrary() {
        if (started_) {
            curl_global_cleanup();
        }
    }
    CurlLibrary(const CurlLibrary&) = delete;
    CurlLibrary& operator=(const CurlLibrary&) = delete;

    // False, after a note on standard error naming the program, when libcurl does not start.
    bool start(const char* program) {
        started_ = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        if (!started_) {
            std::fprintf(stderr, "%s: libcurl does not start\n", program);
        }
        return started_;
    }

private:
    bool started_ = false;
};

class CurlClient {
public:
    // The most bytes the handle takes from a body at once.
    static constexpr long kPieceSize = 64 * 1024;

    CurlClient() : easy_(curl_easy_init()) {}
    ~CurlClient() {
        if (easy_ != nullptr) {
            curl_easy_cleanup(easy_);
        }
    }
    CurlClient(const CurlClient&) = delete;
    CurlClient& operator=(const CurlClient&) = delete;

    // Prepares the handle for GET url; false with failure() set when it cannot.
    bool open(const std::string& url) {
        if (easy_ == nullptr) {
            failure_ = "no easy handle";
            return false;
        }
        return check(setOptions(url));
    }
    // The handle, for a program's own options.
    CURL* handle() const { return easy_; }
    // Notes a failure of setting an option; false when set is one.
    bool check(CURLcode set) {
        if (set != CURLE_OK) {
            failure_ = curl_easy_strerror(set);
        }
        return set == CURLE_OK;
    }
    // Whether each fetch must go over the connection of the first (the default) or over a new one.
    void expectKeptConnection(bool kept) { keepsConnection_ = kept; }
    // Each fetch from now on writes the body to path (made anew each time) as well as counting it.
    void writeTo(const std::string& path) { path_ = path; }

    // One GET: true when the answer is a 200 with expected body bytes over the connection the
    // client expects; otherwise false with failure() set.
    bool fetch(uint64_t expected) {
        received_ = 0;
        if (!path_.empty() && (file_ = std::fopen(path_.c_str(), "wb")) == nullptr) {
            failure_ = "cannot write " + path_;
            return false;
        }
        const CURLcode done = curl_easy_perform(easy_);
        if (file_ != nullptr && std::fclose(file_) != 0 && done == CURLE_OK) {
            failure_ = "cannot close " + path_;
            file_ = nullptr;
            return false;
        }
        file_ = nullptr;
        if (done != CURLE_OK) {
            failure_ = curl_easy_strerror(done);
            return false;
        }
        long status = 0;
        long connects = 0;
        (void)curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        (void)curl_easy_getinfo(easy_, CURLINFO_NUM_CONNECTS, &connects);
        connections_ += static_cast<uint64_t>(connects);
        if (status != kOk) {
            failure_ = "status " + std::to_string(status);
        } else if (received_ != expected) {
            failure_ = std::to_string(received_) + " of " + std::to_string(expected) + " body bytes";
        } else if (keepsConnection_ && connections_ > 1) {
            failure_ = "the connection was not kept";
        } else if (!keepsConnection_ && connects != 1) {
            failure_ = "no new connection";
        }
        return failure_.empty();
    }

    const std::string& failure() const { return failure_; }

private:
    static constexpr long kOk = 200;

    static size_t countBody(char* data, size_t size, size_t count, void* self) {
        CurlClient& client = *static_cast<CurlClient*>(self);
        if (client.file_ != nullptr && std::fwrite(data, 1, size * count, client.file_) != size * count) {
            return 0;
        }
        client.received_ += size * count;
        return size * count;
    }

    CURLcode setOptions(const std::string& url) {
        CURLcode set = curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        if (set == CURLE_OK) {
            set = curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, countBody);
        }
        if (set == CURLE_OK) {
            set = curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        }
        if (set == CURLE_OK) {
            set = curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, kPieceSize);
        }
        if (set == CURLE_OK) {
            set = curl_easy_setopt(easy_, CURLOPT_TCP_NODELAY, 1L);
        }
        if (set == CURLE_OK) {
            set = curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        }
        return set;
    }

    CURL* easy_;                   // owned; null when libcurl gave none
    bool keepsConnection_ = true;  // every fetch after the first reuses the first's connection
    uint64_t received_ = 0;        // body bytes of the current transfer
    std::string path_;             // where bodies are written; empty: nowhere
    FILE* file_ = nullptr;         // open on path_ during a fetch
    uint64_t connections_ = 0;     // connections the handle has opened
    std::string failure_;          // why the last call failed; empty when it did not
};

}  // namespace qdbench
