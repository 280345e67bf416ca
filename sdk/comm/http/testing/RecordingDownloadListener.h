// Test helper: a listener of both download kinds that writes down every event as a line ("headers
// 200", "chunk", "done", "downloaded 200", "refused 404 <body>", "failure <code> <first line of the text
// before its location>"), keeps the pushed body whole and the size of each piece, and lets a test wait for
// the outcome. It can fail every piece with a code, and hold its head or each piece until the test lets it
// go. Safe from any thread. For test programs only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "comm/http/HttpResponse.h"
#include "comm/http/IHttpFileDownloadListener.h"
#include "comm/http/IHttpPushStreamDownloadListener.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http {

class RecordingDownloadListener : public IHttpPushStreamDownloadListener, public IHttpFileDownloadListener {
public:
    // How long a wait lasts at most: only a broken run comes near it.
    static constexpr std::chrono::minutes kPatience{2};

    QDResult onResponseHeaders(const HttpResponse& response) override {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, kPatience, [&] { return !holdHeaders_; });
        return noteLocked(lock, "headers " + std::to_string(response.statusCode));
    }
    QDResult onBodyChunk(const QDMemBlock& chunk) override {
        std::unique_lock<std::mutex> lock(mutex_);
        ++piecesOffered_;
        changed_.notify_all();
        changed_.wait_for(lock, kPatience, [&] { return piecesOffered_ <= piecesAllowed_; });
        if (chunkFailure_ != QDError::eNoError) {
            (void)noteLocked(lock, "chunk");
            return QDResult(chunkFailure_, "Piece refused");
        }
        body_.append(reinterpret_cast<const char*>(chunk.getData()), chunk.getSize());
        pieceSizes_.push_back(chunk.getSize());
        return noteLocked(lock, "chunk");
    }
    QDResult onDownloadSuccess() override { return note("done"); }
    QDResult onDownloadSuccess(const HttpResponse& response) override {
        return note("downloaded " + std::to_string(response.statusCode));
    }
    QDResult onDownloadRefused(const HttpResponse& response, const QDMemBlock& body) override {
        return note("refused " + std::to_string(response.statusCode) + " " +
                    std::string(reinterpret_cast<const char*>(body.getData()), body.getSize()));
    }
    QDResult handleFailure(const QDResult& failure) override {
        const std::string text = failure.getText();
        return note("failure " + std::to_string(failure.getCode()) + " " +
                    text.substr(0, std::min(text.find(" at "), text.find('\n'))));
    }

    // Every piece from now on answers code.
    void failPiecesWith(QDResultCode code) {
        std::lock_guard<std::mutex> guard(mutex_);
        chunkFailure_ = code;
    }
    // The head waits until releaseHeaders.
    void holdHeaders() {
        std::lock_guard<std::mutex> guard(mutex_);
        holdHeaders_ = true;
    }
    void releaseHeaders() {
        std::lock_guard<std::mutex> guard(mutex_);
        holdHeaders_ = false;
        changed_.notify_all();
    }
    // Pieces wait until allowed: count more may pass.
    void holdPieces() {
        std::lock_guard<std::mutex> guard(mutex_);
        piecesAllowed_ = piecesOffered_;
    }
    void allowPieces(uint64_t count) {
        std::lock_guard<std::mutex> guard(mutex_);
        piecesAllowed_ += count;
        changed_.notify_all();
    }
    // Whether count pieces have been offered (held or not) within kPatience.
    bool waitForPiecesOffered(uint64_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return piecesOffered_ >= count; });
    }
    // Whether count pieces have been taken (let through and recorded) within kPatience.
    bool waitForPiecesTaken(uint64_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return pieceSizes_.size() >= count; });
    }

    // Whether an outcome (done, downloaded, refused, failure) was heard within kPatience.
    bool waitForOutcome() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return outcomes_ > 0; });
    }
    // The lines heard, with the runs of "chunk" lines folded into one "chunks".
    std::vector<std::string> heard() {
        std::lock_guard<std::mutex> guard(mutex_);
        std::vector<std::string> folded;
        for (const std::string& line : heard_) {
            if (line == "chunk" && !folded.empty() && folded.back() == "chunks") {
                continue;
            }
            folded.push_back(line == "chunk" ? "chunks" : line);
        }
        return folded;
    }
    std::string body() {
        std::lock_guard<std::mutex> guard(mutex_);
        return body_;
    }
    std::vector<uint64_t> pieceSizes() {
        std::lock_guard<std::mutex> guard(mutex_);
        return pieceSizes_;
    }

private:
    QDResult note(std::string line) {
        std::unique_lock<std::mutex> lock(mutex_);
        ++outcomes_;
        return noteLocked(lock, std::move(line));
    }
    QDResult noteLocked(std::unique_lock<std::mutex>& /*lock*/, std::string line) {
        heard_.push_back(std::move(line));
        changed_.notify_all();
        return QDError::eNoError;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> heard_;  // in the order heard
    std::string body_;                // the pieces taken, joined
    std::vector<uint64_t> pieceSizes_;
    uint64_t outcomes_ = 0;
    uint64_t piecesOffered_ = 0;
    uint64_t piecesAllowed_ = UINT64_MAX;  // pieces pass while offered <= allowed
    QDResultCode chunkFailure_ = QDError::eNoError;
    bool holdHeaders_ = false;
};

}  // namespace comm::http
