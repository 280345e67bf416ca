#include "sockets/jinet/utility/JIniSection.h"

namespace sockets::jinet {

bool JIniSection::getString(const char* key, const QDString& defaultValue, QDString& value) const {
    for (const JIniEntry& entry : entries_) {
        if (entry.key.icompare(key) == 0) {
            value = entry.value;
            return true;
        }
    }
    value = defaultValue;
    return false;
}

bool JIniSection::getInt(const char* key, int32_t defaultValue, int32_t& value) const {
    QDString text;
    int32_t number = 0;
    if (!getString(key, QDString(), text) || text.toInt32(number, 10)._isQDResultError()) {
        value = defaultValue;
        return false;
    }
    value = number;
    return true;
}

}  // namespace sockets::jinet
