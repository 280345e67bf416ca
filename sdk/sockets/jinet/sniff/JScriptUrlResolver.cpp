/*
 * Carries one script address through its evaluation. start builds a combined processor from every
 * creator's processor and queues it on the director. While it runs, handleScriptProxy collects
 * proxies and merge folds in further reports of the address. handleScriptCompleted marks the
 * address done and forwards the proxies, after which replay forwards them again for each late
 * report.
 */
#include "sockets/jinet/sniff/JScriptUrlResolver.h"

#include <strings.h>

#include <algorithm>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/interface/JDetectionFlags.h"
#include "sockets/jinet/sniff/JCombinedScriptProcessor.h"
#include "sockets/jinet/utility/JUrlLogText.h"

namespace sockets::jinet {

bool JScriptUrlResolver::CaseBlindOrder::operator()(const JProxyHostPort& first,
                                                    const JProxyHostPort& second) const {
    // Kind decides first, by its numeric value; host and port only break ties.
    if (first.kind != second.kind) {
        return static_cast<int32_t>(first.kind) < static_cast<int32_t>(second.kind);
    }
    // The host compare ignores case, so "Proxy.Example" and "proxy.example" with the same kind and
    // port are one key.
    const int hosts = ::strcasecmp(first.host.c_str(), second.host.c_str());
    if (hosts != 0) {
        return hosts < 0;
    }
    return first.port < second.port;
}

JScriptUrlResolver::JScriptUrlResolver(const QDString& url, const JSpecRank& rank, uint32_t sourceFlags,
                                       IProxyResolver* resolver)
    : url_(url), rank_(rank), sourceFlags_(sourceFlags), resolver_(resolver) {}

void JScriptUrlResolver::start(const TScriptProcessorCreatorList& creators,
                               const jscheduler::JParallelDirectorPtr& director, const QDString& targetUrl) {
    JCombinedScriptProcessorPtr combined;
    const QDResult made = JCombinedScriptProcessor::create(combined);
    if (made._isQDResultError()) {
        const QDResult failure(made, "Error occurred", QD_LOCATION);
        QDLogger::log(QDLogLevel::eWarning, __PRETTY_FUNCTION__, nullptr,
                      "Failed to create combined script processor: %s", failure.getText());
        return;
    }
    // The resolver listens to the combined processor, not to each child. shared_from_this requires
    // the resolver to be owned by a shared pointer already.
    combined->setListener(std::static_pointer_cast<IScriptProcessorListener>(shared_from_this()));
    for (const IScriptProcessorCreatorPtr& creator : creators) {
        const JScriptProcessorBasePtr processor = creator->createProcessor();
        // A creator that cannot make a processor is skipped, and the others still run.
        if (processor == nullptr) {
            continue;
        }
        processor->setScriptUrl(url_);
        processor->setTargetUrl(targetUrl);
        combined->addProcessor(processor);
    }
    // Running is set only after the combined processor exists. A failed create returns above and
    // leaves the state New.
    state_ = eStateRunning;
    director->addTaskFront(combined);
}

void JScriptUrlResolver::merge(const JSpecRank& rank, uint32_t sourceFlags) {
    // JSpecRank's += defines how ranks merge. Flags accumulate bitwise, so reports with flags 1
    // and 4 give 5.
    rank_ += rank;
    sourceFlags_ |= sourceFlags;
}

void JScriptUrlResolver::replay(const JSpecRank& rank, uint32_t sourceFlags) const {
    forward(rank, sourceFlags);
}

void JScriptUrlResolver::handleScriptCompleted() {
    // From here getState reports Done, the state in which further reports are replayed rather than
    // merged.
    state_ = eStateDone;
    forward(rank_, sourceFlags_);
}

void JScriptUrlResolver::handleScriptProxy(const JProxyHostPort& proxy, int32_t delta) {
    const auto found = proxies_.find(proxy);
    if (found != proxies_.end()) {
        // A repeated proxy keeps its larger delta: reports of -5 and then 10 leave 10.
        found->second = std::max(found->second, delta);
        return;
    }
    // The cap counts distinct proxies only. Repeats are handled above, so they still update their
    // delta once the map is full.
    if (proxies_.size() >= kMaxProxies) {
        if (!dropLogged_) {
            dropLogged_ = true;
            QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr,
                          "JScriptUrlResolver: more than %u proxies in %s, the rest dropped",
                          static_cast<unsigned>(kMaxProxies), getUrlLogText(url_).c_str());
        }
        return;
    }
    proxies_.emplace(proxy, delta);
}

void JScriptUrlResolver::forward(const JSpecRank& rank, uint32_t sourceFlags) const {
    for (const auto& [proxy, delta] : proxies_) {
        JSpecRank moved = rank;
        // Each proxy gets its own copy of the rank: level 100 with delta -10 goes out at 90, and
        // rank is untouched for the next proxy.
        moved.addToLevel(delta);
        resolver_->addProxy(proxy, moved, JDetectionFlags(sourceFlags, 0));
    }
}

}  // namespace sockets::jinet
