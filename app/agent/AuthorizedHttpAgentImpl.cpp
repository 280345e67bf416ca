/*
 * Defines the final agent's destructor out of line, defaulted.
 */
#include "app/agent/AuthorizedHttpAgentImpl.h"

namespace app::agent {

AuthorizedHttpAgentImpl::~AuthorizedHttpAgentImpl() = default;

}  // namespace app::agent
