// Cross-thread latency of a scheduler driver thread, side by side with Boost.Asio:
//
// - Post: a task posted from this thread to an idle loop thread (one waiting for work) until it
//   starts running there; JSchedulerInterface::postTask against boost::asio::post. Both loops also
//   serve timers and descriptors (Asio's io_context holds a timer, so it waits in its reactor).
// - Timer: a one-shot timer of 1 ms and 10 ms armed on the loop thread until its task runs there;
//   IScheduler::scheduleTask against steady_timer::async_wait. "late_us" is the time past the
//   delay.
//
// Each round pauses 50 us before it starts, so that the loop thread is back in its wait, and
// measures from the post (or the arming) to the first line of the task, both read on the steady
// clock. The reported time is the mean; p50_us and p99_us give the distribution. The run ends with
// the ratios of the medians (p50_us) and of late_us to Asio's.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "bench/support/Arguments.h"
#include "bench/support/ComparisonReporter.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/ISchedulerTask.h"
#include "sockets/jscheduler/JSchedulerInterface.h"

namespace {

namespace asio = boost::asio;
namespace jsched = sockets::jscheduler;
using Clock = std::chrono::steady_clock;

constexpr char kUsage[] =
    "bench_scheduler [Google Benchmark flags]\n"
    "  Cross-thread post-to-run latency and timer accuracy (1 ms and 10 ms) of a scheduler driver\n"
    "  thread against Boost.Asio's io_context; ends with the ratios of p50_us and late_us\n"
    "  (JScheduler / Asio).\n";

constexpr uint32_t kPollMs = 20;  // the HTTP session's scheduler
constexpr auto kIdlePause = std::chrono::microseconds(50);

void pauseUntilIdle() {
    const Clock::time_point until = Clock::now() + kIdlePause;
    while (Clock::now() < until) {
    }
}

// The moment a task ran, handed from the loop thread to the measuring one.
class Arrival {
public:
    void reset() { ready_.store(false, std::memory_order_relaxed); }
    void mark() {
        at_ = Clock::now();
        ready_.store(true, std::memory_order_release);
    }
    Clock::time_point wait() const {
        while (!ready_.load(std::memory_order_acquire)) {
        }
        return at_;
    }

private:
    Clock::time_point at_;
    std::atomic<bool> ready_{false};
};

// Per-round samples, in microseconds, summarised into the benchmark's counters.
class Samples {
public:
    explicit Samples(benchmark::State& state) : state_(state) { values_.reserve(1 << 16); }
    ~Samples() {
        if (values_.empty()) {
            return;
        }
        std::sort(values_.begin(), values_.end());
        state_.counters["p50_us"] = values_[values_.size() / 2];
        state_.counters["p99_us"] = values_[values_.size() * 99 / 100];
    }

    void add(Clock::duration elapsed) {
        values_.push_back(std::chrono::duration<double, std::micro>(elapsed).count());
        state_.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }

private:
    benchmark::State& state_;
    std::vector<double> values_;
};

class MarkTask : public jsched::ISchedulerTask {
public:
    explicit MarkTask(Arrival& arrival) : arrival_(arrival) {}
    void executeTask(jsched::IScheduler* /*scheduler*/) override { arrival_.mark(); }

private:
    Arrival& arrival_;
};

// Arms the timed task on the scheduler's thread, noting the moment.
class ArmTask : public jsched::ISchedulerTask {
public:
    ArmTask(jsched::ISchedulerTaskPtr timed, uint32_t delayMs, Arrival& armed)
        : timed_(std::move(timed)), delayMs_(delayMs), armed_(armed) {}
    void executeTask(jsched::IScheduler* scheduler) override {
        armed_.mark();
        scheduler->scheduleTask(timed_, delayMs_);
    }

private:
    jsched::ISchedulerTaskPtr timed_;
    uint32_t delayMs_;
    Arrival& armed_;
};

// A scheduler driver thread from the registry, for one benchmark run.
class SchedulerThread {
public:
    SchedulerThread() {
        jsched::JSchedulerInterface::initialize();
        ok_ = jsched::JSchedulerInterface::createScheduler(QDString("bench"), kPollMs, id_).getCode() ==
              QDError::eNoError;
    }
    ~SchedulerThread() {
        if (ok_) {
            static_cast<void>(jsched::JSchedulerInterface::destroySchedulerSync(id_));
        }
        jsched::JSchedulerInterface::shutdown();
    }

    bool ok() const { return ok_; }
    bool post(const jsched::ISchedulerTaskPtr& task) {
        return jsched::JSchedulerInterface::postTask(id_, task, false).getCode() == QDError::eNoError;
    }

private:
    int32_t id_ = 0;
    bool ok_ = false;
};

// An io_context run by one thread; its timer makes it wait in its reactor, as a loop that also
// serves sockets does.
class AsioThread {
public:
    AsioThread()
        : guard_(asio::make_work_guard(context_)), timer_(context_), thread_([this] { context_.run(); }) {}
    ~AsioThread() {
        guard_.reset();
        context_.stop();
        thread_.join();
    }

    asio::io_context& context() { return context_; }

private:
    asio::io_context context_;
    asio::executor_work_guard<asio::io_context::executor_type> guard_;
    asio::steady_timer timer_;
    std::thread thread_;
};

void BM_PostLatency_JScheduler(benchmark::State& state) {
    SchedulerThread loop;
    if (!loop.ok()) {
        state.SkipWithError("the scheduler could not be created");
        return;
    }
    Arrival arrival;
    const auto task = std::make_shared<MarkTask>(arrival);
    Samples samples(state);
    for (auto _ : state) {
        pauseUntilIdle();
        arrival.reset();
        const Clock::time_point posted = Clock::now();
        if (!loop.post(task)) {
            state.SkipWithError("post refused");
            return;
        }
        samples.add(arrival.wait() - posted);
    }
}
BENCHMARK(BM_PostLatency_JScheduler)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PostLatency_Asio(benchmark::State& state) {
    AsioThread loop;
    Arrival arrival;
    Samples samples(state);
    for (auto _ : state) {
        pauseUntilIdle();
        arrival.reset();
        const Clock::time_point posted = Clock::now();
        asio::post(loop.context(), [&arrival] { arrival.mark(); });
        samples.add(arrival.wait() - posted);
    }
}
BENCHMARK(BM_PostLatency_Asio)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TimerAccuracy_JScheduler(benchmark::State& state) {
    const auto delayMs = static_cast<uint32_t>(state.range(0));
    SchedulerThread loop;
    if (!loop.ok()) {
        state.SkipWithError("the scheduler could not be created");
        return;
    }
    Arrival armed;
    Arrival fired;
    const auto arm = std::make_shared<ArmTask>(std::make_shared<MarkTask>(fired), delayMs, armed);
    Samples samples(state);
    double lateUs = 0;
    for (auto _ : state) {
        pauseUntilIdle();
        armed.reset();
        fired.reset();
        if (!loop.post(arm)) {
            state.SkipWithError("post refused");
            return;
        }
        const Clock::duration elapsed = fired.wait() - armed.wait();
        samples.add(elapsed);
        lateUs +=
            std::chrono::duration<double, std::micro>(elapsed - std::chrono::milliseconds(delayMs)).count();
    }
    state.counters["late_us"] = benchmark::Counter(lateUs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TimerAccuracy_JScheduler)->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TimerAccuracy_Asio(benchmark::State& state) {
    const auto delay = std::chrono::milliseconds(state.range(0));
    AsioThread loop;
    asio::steady_timer timer(loop.context());
    Arrival armed;
    Arrival fired;
    Samples samples(state);
    double lateUs = 0;
    for (auto _ : state) {
        pauseUntilIdle();
        armed.reset();
        fired.reset();
        asio::post(loop.context(), [&] {
            armed.mark();
            timer.expires_after(delay);
            timer.async_wait([&fired](const boost::system::error_code&) { fired.mark(); });
        });
        const Clock::duration elapsed = fired.wait() - armed.wait();
        samples.add(elapsed);
        lateUs += std::chrono::duration<double, std::micro>(elapsed - delay).count();
    }
    state.counters["late_us"] = benchmark::Counter(lateUs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TimerAccuracy_Asio)->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qdbench::initialize(&argc, argv, kUsage)) {
        return 1;
    }
    qdbench::ComparisonReporter reporter({
        {"BM_PostLatency_JScheduler/manual_time", "BM_PostLatency_Asio/manual_time", "p50_us"},
        {"BM_TimerAccuracy_JScheduler/1/manual_time", "BM_TimerAccuracy_Asio/1/manual_time", "late_us"},
        {"BM_TimerAccuracy_JScheduler/10/manual_time", "BM_TimerAccuracy_Asio/10/manual_time", "late_us"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
