// The JEDI request line: "JEDI ", the URL-encoded parameters and " HTTP/1.0", with no line end.
// Composing, parsing (blanks or tabs between the three tokens; anything after a blank or tab
// behind "HTTP/1.0" is ignored) and the single parameters of the map. The map is a QDQueryString:
// sorted by key, keys compared case-sensitively. Free functions over the caller's values.
#pragma once

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/url/QDQueryString.h"

namespace sockets::jinet {

// "JEDI " + the map URL-encoded in key order (pairs with an empty value left out) + " HTTP/1.0".
QDString composeJediRequestLine(const QDQueryString& params);

// Adds the decoded parameters of the line to params (earlier entries stay; a key present takes the
// new value): 2000; 2025 "Malformed JEDI message" for a line whose first token is not "JEDI", whose
// third is not "HTTP/1.0", or that lacks a token, params then unchanged. A line end left on the
// line makes the third token malformed. A pair without "=" is dropped, the line still good.
QDResult parseJediRequestLine(QDQueryString& params, const QDString& line);
// The same for a zero-terminated one-byte text, each byte taken as one character.
QDResult parseJediRequestLine(QDQueryString& params, const char* line);

// Adds the URL-decoded pairs of a bare parameter text (such as a ping reply's body) to params.
void parseJediParams(QDQueryString& params, const QDString& text);

// Stores value under name, replacing an earlier value: 2000.
QDResult setJediParam(QDQueryString& params, const char* name, const char* value);
// True when name is present with a non-empty value; value receives it (empty when absent).
bool getJediParam(const QDQueryString& params, const char* name, QDString& value);

}  // namespace sockets::jinet
