// Test helper: a connection-spec compiler whose plan is one scripted stage per target address. A stage
// connects, fails with a code or hangs, after a delay on the scheduler's (usually fake) clock; an
// address without a script hangs. The compiler records when each address's stage started, in ms on
// the clock given to it since it was made, so that a test can check when a coordinator started its attempts.
// The connected stage yields no socket (the director reports an empty one). For test programs only; one
// scheduler thread.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/protocol/ISpecCompiler.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"
#include "sockets/jscheduler/ISchedulerClock.h"
#include "sockets/jscheduler/JStageBase.h"
#include "sockets/jscheduler/testing/JLambdaTask.h"

namespace sockets::jinet::testing {

// What the stage of one address does, and after how many ms.
struct JStageScript {
    enum class Outcome { kConnect, kFail, kHang };
    Outcome outcome = Outcome::kHang;
    uint32_t afterMs = 0;
    QDResultCode code = 4002;  // kFail's result code
};

// When an address's stage started, on the compiler's clock, and with which authentication
// ("NTLM/user"; empty when the connection spec carries none).
struct JStageStart {
    JStageStart(std::string startedHost, uint64_t startedAtMs, std::string startedAuth = std::string())
        : host(std::move(startedHost)), atMs(startedAtMs), auth(std::move(startedAuth)) {}
    std::string host;
    uint64_t atMs = 0;
    std::string auth;
    bool operator==(const JStageStart& other) const {
        return host == other.host && atMs == other.atMs && auth == other.auth;
    }
};

inline std::ostream& operator<<(std::ostream& out, const JStageStart& start) {
    return out << start.host << "@" << start.atMs << (start.auth.empty() ? "" : " ") << start.auth;
}

class JScriptedConnectCompiler : public ISpecCompiler {
public:
    // Start times count from the clock's reading here.
    explicit JScriptedConnectCompiler(jscheduler::ISchedulerClockPtr clock)
        : clock_(std::move(clock)), originMs_(clock_->getMilliseconds()) {}

    // The script for the address whose host or address text is host.
    void script(const std::string& host, JStageScript script) { scripts_[host] = script; }
    // Scripts taken by the next plans in order, whatever their address, before the per-address ones.
    void queue(JStageScript script) { queued_.push_back(script); }
    const std::vector<JStageStart>& starts() const { return starts_; }

    uint32_t getProtocolId() const override { return 0; }
    const char* getProtocolName() const override { return "scripted"; }

    QDResult compileSpec(const JPlanBuilder& builder) override {
        const JPlanTarget& target = builder.getTarget();
        const std::string host = target.address->getHostOrAddressText().c_str();
        JStageScript script;
        if (!queued_.empty()) {
            script = queued_.front();
            queued_.pop_front();
        } else if (const auto found = scripts_.find(host); found != scripts_.end()) {
            script = found->second;
        }
        std::string auth;
        if (target.spec->authInfo.scheme != 0) {
            auth = std::string(target.spec->authInfo.getSchemeName()) + "/" +
                   (target.spec->authInfo.credentialKind == 1 ? "logon" : "user");
        }
        const auto stage = std::make_shared<Stage>(JStageStart{host, 0, auth}, script, this);
        builder.getTarget().stageSubmitter->submitStage(stage, "scripted");
        return QDError::eNoError;
    }

private:
    class Stage : public jscheduler::JStageBase, public std::enable_shared_from_this<Stage> {
    public:
        Stage(JStageStart record, JStageScript script, JScriptedConnectCompiler* owner)
            : record_(std::move(record)), script_(script), owner_(owner) {}
        void start(jscheduler::IScheduler* scheduler) override {
            scheduler_ = scheduler;
            record_.atMs = owner_->clock_->getMilliseconds() - owner_->originMs_;
            owner_->starts_.push_back(record_);
            if (script_.outcome == JStageScript::Outcome::kHang) {
                return;
            }
            const std::weak_ptr<Stage> weak = weak_from_this();
            task_ = jscheduler::JLambdaTask::make([weak](jscheduler::IScheduler*) {
                if (const std::shared_ptr<Stage> stage = weak.lock()) {
                    stage->finish();
                }
            });
            scheduler->scheduleTask(task_, script_.afterMs);
        }
        void cancel() override {
            if (task_ != nullptr) {
                scheduler_->removeTask(task_);
                task_.reset();
            }
        }

    private:
        void finish() {
            task_.reset();
            if (script_.outcome == JStageScript::Outcome::kConnect) {
                notifyCompleted();
            } else {
                notifyFailed(QDResult(script_.code, "scripted failure", QD_LOCATION));
            }
        }
        JStageStart record_;
        const JStageScript script_;
        JScriptedConnectCompiler* const owner_;
        jscheduler::IScheduler* scheduler_ = nullptr;
        std::shared_ptr<jscheduler::JLambdaTask> task_;  // pending outcome
    };

    const jscheduler::ISchedulerClockPtr clock_;
    std::map<std::string, JStageScript> scripts_;
    std::deque<JStageScript> queued_;
    const uint64_t originMs_;
    std::vector<JStageStart> starts_;
};

}  // namespace sockets::jinet::testing
