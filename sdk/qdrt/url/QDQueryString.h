// The parameters of a URL query or a form body: a map from key to value, sorted by key in byte order
// (case-sensitive, each key once), read from and written as "key=value&key=value". Owns its keys and
// values; secure keys and values stay secure in the map and make the text written from them secure. Used
// by one thread at a time.
#pragma once

#include <cstring>
#include <map>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

class QDQueryString {
public:
    QDQueryString() = default;
    // An empty map, then update(query, decode).
    QDQueryString(const QDString& query, bool decode);
    QDQueryString(const QDQueryString& other) = default;
    // Copies the other's map; nothing happens on self-assignment.
    QDQueryString& operator=(const QDQueryString& other);
    ~QDQueryString() = default;

    // Replaces other's map with a copy of this one.
    void copyTo(QDQueryString& other) const;

    // Adds the pairs of the query text to the map: pairs are separated by "&", the key is what comes
    // before the first "=" of a pair and the value everything after it. A pair without "=" (an empty one
    // included) is dropped with a debug line. With decode both sides are URL-decoded. A key already in
    // the map takes the new value, so of repeated keys the last wins; the map is not emptied first.
    void update(const QDString& query, bool decode);
    // The text of the map in key order: "key=value" pieces joined by "&", URL-encoded with encode (blanks
    // as "%20"). Entries with an empty value are left out. Failures are logged and the work goes on.
    QDString encode(bool encode) const;

    // The value of key, inserted empty when the key is missing.
    QDString& operator[](const QDString& key);
    // Copies the value (text and secure flag) into value; 2008 (QDError::eNotFound) when the key is
    // missing, value then untouched.
    QDResult getValue(const QDString& key, QDString& value) const;
    QDResult getValue(const char* key, QDString& value) const;
    // QDStatus::eYes when the key is present, else eNo (also for null).
    QDResultCode hasKey(const char* key) const;
    // Removes the pair; 2008 when the key is missing.
    QDResult remove(const QDString& key);
    void clear();
    // QDStatus::eYes when the map holds nothing, else eNo.
    QDResultCode isEmpty() const;

private:
    // strcmp order of the texts.
    struct KeyOrder {
        bool operator()(const QDString& a, const QDString& b) const {
            return std::strcmp(a.c_str(), b.c_str()) < 0;
        }
    };

    void addPair(const char* pair, size_t length, bool secure, bool decode);

    std::map<QDString, QDString, KeyOrder> parameters_;  // key to value; empty values are kept
};
