// Keeps log records until a consumer is attached and replays them to it. As a listener it receives every
// record the logger dispatches. Implementations lock internally; a replay calls the consumer with that
// lock held, so the consumer must not log through the logger during the replay.
#pragma once

#include <memory>

#include "qdrt/log/ILogFormatter.h"
#include "qdrt/log/ILogListener.h"
#include "qdrt/log/ILogTarget.h"

class ILogBuffer : public ILogListener {
public:
    // Turns keeping new records on or off; records already kept stay.
    virtual void setEnabled(bool enabled) = 0;
    // Discards every kept record and stops keeping new ones.
    virtual void clear() = 0;
    // Hands every kept record, oldest first, to listener; with clearAfter then behaves as clear(). Does
    // nothing when listener is empty or no record is kept.
    virtual void replayTo(const std::shared_ptr<ILogListener>& listener, bool clearAfter) = 0;
    // Formats every kept record, oldest first, with formatter and writes the lines it makes to target; with
    // clearAfter then behaves as clear(). Does nothing when either pointer is empty or no record is kept.
    virtual void replayTo(const std::shared_ptr<ILogTarget>& target,
                          const std::shared_ptr<ILogFormatter>& formatter, bool clearAfter) = 0;
};
