// How a code-grant authoriser's flow names its redirect address to the authorisation server.
#pragma once

namespace vantor {
namespace auth {

enum ERedirectMode {
    // The given redirect address; the flow watches the host's navigations for it.
    eRedirectModeNormal = 0,
    // "urn:ietf:wg:oauth:2.0:oob" in its place.
    eRedirectModeOutOfBand = 1,
    // "urn:ietf:wg:oauth:2.0:oob:auto" in its place.
    eRedirectModeOutOfBandAuto = 2
};

}  // namespace auth
}  // namespace vantor
