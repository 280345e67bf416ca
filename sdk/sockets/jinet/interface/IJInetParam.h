// The network parameters of a configuration: eight numbers an embedding application may set, each
// checked against the values its index accepts. Values may be changed at any time; readers see the
// new value on their next read.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"

namespace sockets::jinet {

class IJInetParam {
public:
    // The parameter indices.
    enum EJInetParam : uint32_t {
        eWpadUsage = 0,          // "customParam_WpadUsage": 0, 1 or 2; default 1
        eWpadFreq = 1,           // "customParam_WpadFreq": 5 or more; default 60
        eForceMultProv = 2,      // "customParam_ForceMultProv": 0 or 1; default 0
        eDisablePacWinHttp = 3,  // "customParam_DisablePacWinHttp": 0 or 1; default 0
        eDisablePacParsing = 4,  // "customParam_DisablePacParsing": 0 or 1; default 0
        eAllowPacParsing = 5,    // "wizardParam_AllowPACparsing": 0 or 1; default 1
        eAllowPort443 = 6,       // "wizardParam_AllowPort443": 0 or 1; default 1
        eUseHttp10 = 7,          // "customParam_UseHTTP10": 0 or 1; default 0
        eParamCount = 8,
    };

    virtual ~IJInetParam() = default;

    // The text "Off" stands for 0 and "On" for 1 (exact case); any other text is read as a
    // decimal number like strtol (leading blanks and a sign allowed, the rest after the digits
    // ignored, no digits giving 0), then stored as by the number form, whose result this is. A
    // number outside the int32_t range fails with 2005 and the same debug line; 2005 for null.
    virtual QDResult setParameter(uint32_t index, const char* value) = 0;
    // Stores value under index: 2016 for an index outside 0-7; 2005 for a value the index does
    // not accept, after the debug line "<operation>: <index>=<value>"; the stored value then stays.
    virtual QDResult setParameter(uint32_t index, int32_t value) = 0;
    // The stored value; 0 for an index outside 0-7.
    virtual int64_t getParameter(uint32_t index) const = 0;
    // The eight names in index order, from "customParam_WpadUsage" to "customParam_UseHTTP10";
    // the array lives as long as the program.
    virtual const char* const* getParameterNames() const = 0;
};

}  // namespace sockets::jinet
