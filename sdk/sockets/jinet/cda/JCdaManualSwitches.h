// The two persisted switches that decide which detection phases a CDA run uses: "Enabled" (manual
// connection entries are in use) and "Use" (2: the manual entries only, no automatic detection),
// both numbers under ConnectionInfo/Manual. Read afresh by every load, so a change takes effect at
// the next run or address. Not owned: the configuration, which outlives the switches. Scheduler
// thread of the run only.
#pragma once

namespace sockets::jinet {

class JInetConfig;

class JCdaManualSwitches {
public:
    // Whose persistent context holds the switches; null: load reads nothing.
    void setConfig(JInetConfig* config) { config_ = config; }

    // Reads both switches. Manual use is on only when "Enabled" reads as a number other than 0 (a
    // missing or unreadable value counts as 0); "Use" is read only then, and automatic detection is
    // off only when it reads 2 (missing or unreadable counts as 1). Without a configuration or a
    // manual entry: manual off, automatic on.
    void load();

    bool isManualEnabled() const { return manualEnabled_; }
    bool isAutomaticEnabled() const { return automatic_; }

private:
    JInetConfig* config_ = nullptr;  // not owned; null until set
    bool manualEnabled_ = false;     // as of the last load
    bool automatic_ = true;          // as of the last load
};

}  // namespace sockets::jinet
