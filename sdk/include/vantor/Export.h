// Marks the declarations that the shared library exports; everything else stays hidden.
#pragma once

#if defined(VANTOR_BUILDING_SDK)
#define VANTOR_EXPORT __attribute__((visibility("default")))
#else
#define VANTOR_EXPORT
#endif
