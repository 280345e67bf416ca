/*
 * Keeps the proxies reported during a run in a map keyed by descriptor, folding a report into the
 * entry of the same proxy, or of the first one it matches, by adding ranks and joining flags.
 * After each report the listener is told that proxy with everything gathered for it so far.
 * saveProxies writes the collection as ";"-joined lists into the configuration's connection-info
 * entry: HTTP proxies once plainly and once with their flag mask, every other kind as SOCKS.
 */
#include "sockets/jinet/sniff/JProxyCollector.h"

#include <memory>
#include <string>

#include "qdrt/registry/QDClearEntry.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/interface/JInetConfig.h"

namespace sockets::jinet {

namespace {

// "a:1" then "b:2" yields "a:1;b:2", with no separator before the first item.
void appendItem(std::string& list, const std::string& item) {
    if (!list.empty()) {
        list += ";";
    }
    list += item;
}

// An empty list leaves the stored value as it was, so a run that found no HTTP proxy keeps the
// earlier Proxy and ProxyNotes.
void writeIfSet(QDClearEntry& entry, const char* name, const std::string& value) {
    if (!value.empty()) {
        (void)entry.setString(name, value.c_str());
    }
}

}  // namespace

void JProxyCollector::addProxy(const JProxyDescriptor& proxy, const JSpecRank& rank,
                               const JDetectionFlags& flags) {
    const auto exact = proxies_.find(proxy);
    if (exact != proxies_.end()) {
        exact->second.rank += rank;
        exact->second.flags |= flags;
        tell(exact->first, exact->second);
        return;
    }
    for (auto it = proxies_.begin(); it != proxies_.end(); ++it) {
        if (!it->first.matches(proxy)) {
            continue;
        }
        // The map key is const, so the completed descriptor is copied out and the entry erased and
        // reinserted under it; key and merged are copies because it is invalid after the erase.
        JProxyDescriptor key = it->first;
        key.complete(proxy);
        Entry merged = it->second;
        merged.rank += rank;
        merged.flags |= flags;
        proxies_.erase(it);
        proxies_[key] = merged;
        tell(key, merged);
        return;
    }
    const Entry entry{rank, flags};
    proxies_.emplace(proxy, entry);
    tell(proxy, entry);
}

void JProxyCollector::tell(const JProxyDescriptor& proxy, const Entry& entry) {
    if (listener_ != nullptr) {
        listener_->addProxy(proxy, entry.rank, entry.flags);
    }
}

void JProxyCollector::saveProxies() {
    std::string http;
    std::string notes;
    std::string socks;
    // Items come in the map's key order, which sets their order in each saved list.
    for (const auto& [proxy, entry] : proxies_) {
        // Whole and with an IPv6 literal in brackets: the settings-store sniffer reads it back.
        const std::string text = std::string(proxy.getHostText().c_str()) + ":" + std::to_string(proxy.port);
        if (proxy.kind == eProxyHttp) {
            appendItem(http, text);
            appendItem(notes, text + "," + std::to_string(entry.flags.getMask()));
        } else {
            appendItem(socks, text);
        }
    }
    if (config_ == nullptr) {
        return;
    }
    const std::shared_ptr<QDClearEntry> stored = config_->getPersistentContext().openConnectionInfoEntry();
    if (stored == nullptr) {
        return;
    }
    writeIfSet(*stored, "Proxy", http);
    writeIfSet(*stored, "ProxyNotes", notes);
    writeIfSet(*stored, "SOCKS", socks);
}

}  // namespace sockets::jinet
