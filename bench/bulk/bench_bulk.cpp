// Moves 256 MiB of body through the two stream pumps and through a plain read/write loop of the
// same buffers, in the same run, and ends with each pump's throughput as a share of the plain
// loop's. The wire is a TCP connection over 127.0.0.1 whose far end is a thread of this program; the
// body file lives in a private folder under the system's temporary folder.
//
//   - upload (a request body from a file to the wire): the plain loop read(2)s the 256 MiB file and
//     write(2)s each buffer to the socket on one thread; the stream retriever reads the file on its
//     own thread (through a read(2) stream, or the upload file reader) while the scheduler thread
//     writes each buffer to the socket and gives it back, as the send stage does.
//   - download (a response body from the wire to a file): the plain loop read(2)s the socket and
//     write(2)s each buffer to a file on one thread; the scheduler thread reads the socket into each
//     buffer the input-stream submitter lends it and submits it, while the submitter's worker writes
//     it (through a write(2) writer, or the download file writer).
//
// A case ends when the last byte has arrived: at the far end of the wire, or in the file. Each pump
// has 8 buffers; buffer sizes are 4096 bytes (the HTTP session layer's) and 64 KiB. The scheduler
// polls every 20 ms, as the HTTP session's does: a pump that waited for the poll instead of being
// woken would crawl.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/Arguments.h"
#include "bench/support/ComparisonReporter.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/IAsyncBufferReader.h"
#include "sockets/jscheduler/IAsyncBufferWriter.h"
#include "sockets/jscheduler/IAsyncSourceReaderListener.h"
#include "sockets/jscheduler/IAsyncStoreWriterListener.h"
#include "sockets/jscheduler/JAsyncBufferFileReader.h"
#include "sockets/jscheduler/JAsyncBufferFileWriter.h"
#include "sockets/jscheduler/JAsyncBufferedInputStreamSubmitter.h"
#include "sockets/jscheduler/JAsyncBufferedStreamRetriever.h"
#include "sockets/jscheduler/JScheduler.h"

namespace {

using namespace sockets::jscheduler;

constexpr char kUsage[] =
    "bench_bulk [Google Benchmark flags]\n"
    "  Moves 256 MiB of body through the stream pumps and through a plain read/write loop, over a\n"
    "  loopback TCP connection, with buffers of 4096 bytes and 64 KiB; ends with each pump's\n"
    "  throughput as a share of the plain loop's (pump / plain loop).\n";

constexpr uint64_t kBodyBytes = 256ull << 20;
constexpr int64_t kSmallBuffer = 4096;       // the HTTP session layer's buffer, bytes
constexpr int64_t kLargeBuffer = 64 << 10;   // bytes
constexpr char kPlainLoop[] = "plain loop";  // the case every pump is held against
constexpr uint32_t kPoolBuffers = 8;
constexpr uint32_t kPollMs = 20;
// The far end of the wire moves bytes in pieces of this size.
constexpr size_t kFarPieceBytes = 64 << 10;

void fail(const char* what) {
    std::perror(what);
    std::exit(1);
}

struct Files {
    std::string folder;
    std::string upload;    // kBodyBytes
    std::string download;  // rewritten by every download case
};

const Files& files() {
    static const Files made = [] {
        Files f;
        std::string folder = (std::filesystem::temp_directory_path() / "bench_bulk-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr) {
            fail("mkdtemp");
        }
        f.folder = folder;
        f.upload = folder + "/upload";
        f.download = folder + "/download";
        std::vector<uint8_t> piece(kFarPieceBytes);
        for (size_t i = 0; i < piece.size(); ++i) {
            piece[i] = static_cast<uint8_t>(i * 131 + (i >> 12));
        }
        const int fd = open(f.upload.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        for (uint64_t done = 0; done < kBodyBytes; done += piece.size()) {
            if (write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) {
                fail("write");
            }
        }
        close(fd);
        return f;
    }();
    return made;
}

// A TCP connection over 127.0.0.1 with a thread at its far end, which either takes in and drops
// everything (the server of an upload) or sends a body whenever asked (the server of a download).
class LoopbackWire {
public:
    enum class Far { kSink, kSource };

    explicit LoopbackWire(Far far) : far_(far) {
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listener, 1) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            fail("listen");
        }
        near_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (near_ < 0 || connect(near_, reinterpret_cast<sockaddr*>(&address), length) != 0) {
            fail("connect");
        }
        farFd_ = accept(listener, nullptr, nullptr);
        if (farFd_ < 0) {
            fail("accept");
        }
        close(listener);
        thread_ = std::thread([this] { far_ == Far::kSink ? sink() : source(); });
    }
    ~LoopbackWire() {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        shutdown(near_, SHUT_RDWR);
        thread_.join();
        close(near_);
        close(farFd_);
    }

    // This program's end.
    int near() const { return near_; }
    // Returns once the far end has taken in bytes in all (a sink's).
    void awaitReceived(uint64_t bytes) {
        std::unique_lock<std::mutex> guard(mutex_);
        target_ = bytes;
        changed_.wait(guard, [&] { return received_ >= bytes; });
    }
    // Has the far end send bytes more (a source's).
    void send(uint64_t bytes) {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            toSend_ += bytes;
        }
        changed_.notify_all();
    }

private:
    void sink() {
        std::vector<uint8_t> piece(kFarPieceBytes);
        ssize_t count = 0;
        while ((count = read(farFd_, piece.data(), piece.size())) > 0) {
            std::lock_guard<std::mutex> guard(mutex_);
            received_ += static_cast<uint64_t>(count);
            if (received_ >= target_) {
                changed_.notify_all();
            }
        }
    }
    void source() {
        const std::vector<uint8_t> piece(kFarPieceBytes, 0x5a);
        for (;;) {
            uint64_t bytes = 0;
            {
                std::unique_lock<std::mutex> guard(mutex_);
                changed_.wait(guard, [&] { return stopping_ || toSend_ != 0; });
                if (stopping_) {
                    return;
                }
                bytes = toSend_;
                toSend_ = 0;
            }
            while (bytes != 0) {
                const ssize_t count = write(farFd_, piece.data(), std::min<uint64_t>(bytes, piece.size()));
                if (count <= 0) {
                    return;
                }
                bytes -= static_cast<uint64_t>(count);
            }
        }
    }

    const Far far_;
    int near_ = -1;
    int farFd_ = -1;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t received_ = 0;  // a sink's, in all
    uint64_t target_ = UINT64_MAX;
    uint64_t toSend_ = 0;  // a source's, asked for and not yet taken up
    bool stopping_ = false;
};

// Writes all count bytes to the wire.
bool writeAll(int fd, const uint8_t* data, size_t count) {
    while (count != 0) {
        const ssize_t written = write(fd, data, count);
        if (written <= 0) {
            return false;
        }
        data += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// A stream over a file read with read(2), as the plain loop reads it.
class FdStream : public IAsyncBufferReader {
public:
    explicit FdStream(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~FdStream() override { static_cast<void>(close()); }

    QDResult getSize(uint64_t* size) override {
        struct stat status {};
        if (fstat(fd_, &status) != 0) {
            return QDError::eIOError;
        }
        *size = static_cast<uint64_t>(status.st_size);
        return QDError::eNoError;
    }
    QDResult read(const JAsyncBufferPtr& buffer) override {
        const ssize_t count = ::read(fd_, buffer->getData(), buffer->getCapacity());
        if (count < 0) {
            return QDError::eIOError;
        }
        buffer->setDataLength(static_cast<uint64_t>(count));
        return count == 0 ? QDError::eEnd : QDError::eNoError;
    }
    QDResult rewind() override {
        return lseek(fd_, 0, SEEK_SET) == 0 ? QDError::eNoError : QDError::eIOError;
    }
    QDResult close() override {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        return QDError::eNoError;
    }

private:
    int fd_;
};

// A writer to a file written with write(2), as the plain loop writes it.
class FdWriter : public IAsyncBufferWriter {
public:
    explicit FdWriter(const std::string& path)
        : fd_(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {}
    ~FdWriter() override { close(fd_); }

    QDResult write(const JAsyncBufferPtr& buffer, uint64_t* written) override {
        const ssize_t count = ::write(fd_, buffer->getData(), buffer->getDataLength());
        if (count < 0) {
            return QDError::eIOError;
        }
        *written = static_cast<uint64_t>(count);
        return buffer->consume(*written);
    }

private:
    int fd_;
};

class FlagListener : public IAsyncSourceReaderListener {
public:
    void handleDataAvailable() override { heard = true; }
    bool heard = false;
};

class CountingListener : public IAsyncStoreWriterListener {
public:
    void handleBytesWritten(uint64_t count) override { written += count; }
    void handleWriteFailed(const QDResult& /*result*/) override { failed = true; }
    uint64_t written = 0;
    bool failed = false;
};

void plainUpload(benchmark::State& state) {
    const uint64_t size = static_cast<uint64_t>(state.range(0));
    std::vector<uint8_t> buffer(size);
    LoopbackWire wire(LoopbackWire::Far::kSink);
    uint64_t sent = 0;
    for (auto _ : state) {
        const int file = open(files().upload.c_str(), O_RDONLY | O_CLOEXEC);
        ssize_t count = 0;
        while ((count = read(file, buffer.data(), size)) > 0) {
            if (!writeAll(wire.near(), buffer.data(), static_cast<size_t>(count))) {
                fail("send");
            }
            sent += static_cast<uint64_t>(count);
        }
        close(file);
        wire.awaitReceived(sent);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodyBytes));
}

// The send stage's side: writes every buffer the retriever has to the wire and gives it back, and
// runs the scheduler when it has to wait.
void retrieve(benchmark::State& state, bool fileReader) {
    const uint64_t size = static_cast<uint64_t>(state.range(0));
    LoopbackWire wire(LoopbackWire::Far::kSink);
    uint64_t sent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        IAsyncBufferReaderPtr stream;
        if (fileReader) {
            auto reader = std::make_shared<JAsyncBufferFileReader>();
            if (reader->open(QDString(files().upload.c_str()))._isQDResultError()) {
                fail("open");
            }
            stream = reader;
        } else {
            stream = std::make_shared<FdStream>(files().upload);
        }
        state.ResumeTiming();

        JScheduler scheduler;
        const auto listener = std::make_shared<FlagListener>();
        const auto retriever = std::make_shared<JAsyncBufferedStreamRetriever>();
        if (retriever->initialize(stream, kPoolBuffers, size)._isQDResultError() ||
            retriever->start(&scheduler, listener)._isQDResultError()) {
            fail("retriever");
        }
        for (;;) {
            JAsyncBufferPtr buffer;
            const QDResult read = retriever->read(buffer);
            if (read.getCode() == QDError::eNoError) {
                if (!writeAll(wire.near(), buffer->getData(), static_cast<size_t>(buffer->getDataLength()))) {
                    fail("send");
                }
                sent += buffer->getDataLength();
                retriever->releaseBuffer(buffer);
            } else if (read.getCode() == QDError::eTimeout) {
                listener->heard = false;
                while (!listener->heard) {
                    scheduler.runOnce(kPollMs);
                }
            } else if (read.getCode() == QDError::eEnd) {
                break;
            } else {
                state.SkipWithError(read.getText());
                break;
            }
        }
        retriever->stop();
        wire.awaitReceived(sent);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodyBytes));
}

void plainDownload(benchmark::State& state) {
    const uint64_t size = static_cast<uint64_t>(state.range(0));
    std::vector<uint8_t> buffer(size);
    LoopbackWire wire(LoopbackWire::Far::kSource);
    for (auto _ : state) {
        state.PauseTiming();
        const int file = open(files().download.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        state.ResumeTiming();
        wire.send(kBodyBytes);
        for (uint64_t received = 0; received < kBodyBytes;) {
            const ssize_t count = read(wire.near(), buffer.data(), std::min(size, kBodyBytes - received));
            if (count <= 0 || !writeAll(file, buffer.data(), static_cast<size_t>(count))) {
                fail("download");
            }
            received += static_cast<uint64_t>(count);
        }
        close(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodyBytes));
}

// The receiving stage's side: reads the wire into every buffer it can get and submits it, running
// the scheduler (which brings the written counts) whenever the pool is empty.
void submit(benchmark::State& state, bool fileWriter) {
    const uint64_t size = static_cast<uint64_t>(state.range(0));
    LoopbackWire wire(LoopbackWire::Far::kSource);
    for (auto _ : state) {
        state.PauseTiming();
        IAsyncBufferWriterPtr writer;
        if (fileWriter) {
            auto file = std::make_shared<JAsyncBufferFileWriter>();
            if (file->open(QDString(files().download.c_str()))._isQDResultError()) {
                fail("open");
            }
            writer = file;
        } else {
            writer = std::make_shared<FdWriter>(files().download);
        }
        state.ResumeTiming();

        JScheduler scheduler;
        const auto listener = std::make_shared<CountingListener>();
        const auto submitter = std::make_shared<JAsyncBufferedInputStreamSubmitter>(listener);
        if (submitter->initialize(writer, kPoolBuffers, size)._isQDResultError()) {
            fail("submitter");
        }
        submitter->setScheduler(&scheduler);
        submitter->start();
        wire.send(kBodyBytes);
        for (uint64_t received = 0; received < kBodyBytes && !listener->failed;) {
            JAsyncBufferPtr buffer;
            if (!submitter->acquireBuffer(buffer)) {
                scheduler.runOnce(kPollMs);
                continue;
            }
            const ssize_t count = read(wire.near(), buffer->getData(), std::min(size, kBodyBytes - received));
            if (count <= 0) {
                fail("receive");
            }
            received += static_cast<uint64_t>(count);
            buffer->setDataLength(static_cast<uint64_t>(count));
            if (submitter->submitBuffer(buffer)._isQDResultError()) {
                listener->failed = true;
            }
        }
        while (listener->written < kBodyBytes && !listener->failed) {
            // As the receiving stage at the body's end: the counts still to come are asked for.
            submitter->awaitWritten();
            scheduler.runOnce(kPollMs);
        }
        submitter->stop();
        if (listener->failed) {
            state.SkipWithError("write failed");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodyBytes));
}

// Registers every case with both buffer sizes; gives each pump's comparison with the plain loop of
// its direction and buffer size.
std::vector<qdbench::Comparison> registerAll() {
    struct Case {
        const char* direction;  // "upload" or "download"
        const char* name;
        void (*run)(benchmark::State&);
    };
    const Case cases[] = {
        {"upload", "plain loop", [](benchmark::State& s) { plainUpload(s); }},
        {"upload", "retriever, read(2) stream", [](benchmark::State& s) { retrieve(s, false); }},
        {"upload", "retriever, file reader", [](benchmark::State& s) { retrieve(s, true); }},
        {"download", "plain loop", [](benchmark::State& s) { plainDownload(s); }},
        {"download", "submitter, write(2) writer", [](benchmark::State& s) { submit(s, false); }},
        {"download", "submitter, file writer", [](benchmark::State& s) { submit(s, true); }},
    };
    std::vector<qdbench::Comparison> comparisons;
    for (const Case& c : cases) {
        const std::string name = std::string(c.direction) + "/" + c.name;
        benchmark::RegisterBenchmark(name.c_str(), c.run)
            ->Arg(kSmallBuffer)
            ->Arg(kLargeBuffer)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        if (std::strcmp(c.name, kPlainLoop) == 0) {
            continue;
        }
        for (const int64_t size : {kSmallBuffer, kLargeBuffer}) {
            const std::string suffix = "/" + std::to_string(size) + "/real_time";
            comparisons.push_back(
                {name + suffix, std::string(c.direction) + "/" + kPlainLoop + suffix, "bytes_per_second"});
        }
    }
    return comparisons;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qdbench::initialize(&argc, argv, kUsage)) {
        return 1;
    }
    qdbench::ComparisonReporter reporter(registerAll());
    files();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(files().folder, ignored);
    return 0;
}
