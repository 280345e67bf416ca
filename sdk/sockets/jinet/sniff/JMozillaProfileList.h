// Reads a Mozilla browser's profile list, "profiles.ini" in the browser's base folder, and picks the
// profile in use. Any thread; reads the file synchronously.
#pragma once

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace sockets::jinet {

// The folder of the profile in use into profilePath (emptied first; empty when no section
// qualifies), and 2000; 2008 "Mozilla registry list not found" when baseFolder holds no regular
// "profiles.ini". A profile section qualifies with an "IsRelative" number and a non-empty "Path"; its
// folder is baseFolder, "/" and Path when IsRelative is not 0, else Path. The choice, first match
// winning: the profile whose Path an "[Install...]" section names as its "Default" (the profile the
// browser uses now); then a profile marked "Default=1"; then the profile named "Default"; then the
// first profile that qualifies. "[General]" is never a profile.
QDResult readMozillaProfileList(const QDString& baseFolder, QDString& profilePath);

}  // namespace sockets::jinet
