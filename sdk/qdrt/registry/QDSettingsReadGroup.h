// Reads of settings that belong together, such as the fields of one record, answered from one reading of
// each preferences file: while a group lives, the clear entries reading on its thread take a file's values
// (with the values queued for it in this process) at their first read and answer the group's later reads
// from them, so that the record costs one read of the file and its fields come from one moment. A change
// of a file made on the thread meanwhile ends the group's reading of that file, so the group's later reads
// see it; changes made elsewhere are seen by the reads after the group. Groups nest: an inner one joins the
// outermost, which holds the readings until it ends. Lives on the stack of one thread.
#pragma once

#include <map>

#include "platform/prefs/PrefValue.h"
#include "qdrt/core/QDNoncopyable.h"
#include "qdrt/registry/QDSettingsWriteQueue.h"

class QDSettingsReadGroup : private QDNoncopyable {
public:
    QDSettingsReadGroup();
    ~QDSettingsReadGroup();

    // The group the calling thread reads in; null outside one.
    static QDSettingsReadGroup* current();

    // The reading of file, null before the group's first read of it.
    const platform::prefs::PrefTable* find(const QDSettingsWriteQueue::File& file) const;
    // Keeps values as the reading of file; they stay where they are until the group ends or forgets them.
    const platform::prefs::PrefTable& keep(const QDSettingsWriteQueue::File& file,
                                           platform::prefs::PrefTable values);
    // Drops the reading of file, which the thread is changing.
    void forget(const QDSettingsWriteQueue::File& file);

private:
    bool outermost_;  // whether this group holds the readings; an inner group only joins
    std::map<QDSettingsWriteQueue::File, platform::prefs::PrefTable> readings_;
};
