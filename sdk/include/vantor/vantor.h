// Everything a host of the library includes: the exported functions, the public interfaces and values.
#pragma once

#include <vantor/Export.h>
#include <vantor/RuntimeConfig.h>
#include <vantor/auth/Auth.h>
#include <vantor/auth/EAuthType.h>
#include <vantor/auth/ERedirectMode.h>
#include <vantor/auth/custom/AuthCustom.h>
#include <vantor/auth/http/AuthHttp.h>
#include <vantor/auth/utility/AuthUtility.h>
#include <vantor/foundation/RCode.h>
#include <vantor/http/Http.h>
#include <vantor/http/custom/HttpCustom.h>
#include <vantor/logging/ILogEvent.h>
#include <vantor/logging/ILogEventListener.h>
#include <vantor/types/ITypes.h>
#include <vantor/types/RefPtr.h>
