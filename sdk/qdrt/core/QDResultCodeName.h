// Names of result codes for texts and logs: the enum name of a named code ("QDError::eNotFound"),
// else the answer of a registered provider, else the range text of the code's category.
// Providers are registered before other threads ask for names: the list has no lock.
#pragma once

#include "qdrt/core/QDResultCode.h"

// Returns a static name for `code`, or null when it does not know the code.
using QDResultCodeNameProvider = const char* (*)(QDResultCode code);

// Never null; the text is static.
const char* qdResultCodeName(QDResultCode code) noexcept;

// Appends a provider, asked in registration order for codes without a built-in name. Null is ignored.
void registerCodeNameProvider(QDResultCodeNameProvider provider);
