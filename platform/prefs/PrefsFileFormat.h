// The text of a preferences file: one UTF-8 JSON array with a record per value, in key order.
//
//   [
//     {"key": "AuthInfo/Data", "text": "c2VjcmV0"},
//     {"key": "Retries", "number": -1},
//     {"key": "Blob", "data": "AAEC"},
//     {"key": "Hosts", "list": [{"text": "a"}, {"number": 2}]},
//     {"key": "User", "dictionary": [{"key": "name", "text": "Ada"}]},
//     {"key": "Seen", "date": "2019-03-05T14:07:09.000Z"}
//   ]
//
// An array rather than an object, because keys may be empty and must keep their exact bytes; a
// dictionary is written the same way, its records in key order. Numbers are whole signed 64-bit numbers;
// data is standard Base64 with padding; a date is UTC with milliseconds and a four-digit year (years 1 to
// 9999). The reader takes exactly this
// shape (with any JSON white space and members in either order) and nothing else: a file it refuses is
// damaged. Stateless; safe on any thread.
#pragma once

#include <string>

#include "platform/prefs/PrefValue.h"

namespace platform::prefs {

// Lists and dictionaries nest at most this deep, so that reading a hostile file cannot exhaust the stack.
constexpr int kMaxNestingDepth = 32;

// Whether a file can hold value under key: 0; EILSEQ when the key or a text is not valid UTF-8, EINVAL
// when lists and dictionaries nest deeper than kMaxNestingDepth or a date falls outside the years 1 to 9999.
int checkPrefsRecord(const std::string& key, const PrefValue& value);

// The file text of table into out. 0, or the first failure checkPrefsRecord finds in table (out then
// untouched).
int formatPrefsFile(const PrefTable& table, std::string& out);

// The values of a file text into out (replaced). False when the text is not such a file (a key given
// twice included); out is then untouched.
bool parsePrefsFile(const std::string& text, PrefTable& out);

}  // namespace platform::prefs
