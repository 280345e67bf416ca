/*
 * Marks all three credential texts secure at construction, before anything is assigned.
 */
#include "sockets/jinet/auth/JCredentials.h"

namespace sockets::jinet {

JCredentials::JCredentials() {
    domain_.setSecure(true);
    user_.setSecure(true);
    password_.setSecure(true);
}

}  // namespace sockets::jinet
