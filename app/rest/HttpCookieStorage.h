// The process's HTTP cookies, as far as sign-out needs them: list them and delete one. The sign-in runs
// in the user's browser, whose cookies the application cannot reach, so the program has no storage; the
// REST client works on whatever storage it is given. Called on the main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace app::rest {

struct HttpCookie {
    std::string name;
    std::string domain;
};

class HttpCookieStorage {
public:
    virtual ~HttpCookieStorage() = default;
    // Every cookie, in the storage's order.
    virtual std::vector<HttpCookie> cookies() const = 0;
    // Removes the cookie with this name and domain; nothing when there is none.
    virtual void deleteCookie(const HttpCookie& cookie) = 0;
};

using HttpCookieStoragePtr = std::shared_ptr<HttpCookieStorage>;

}  // namespace app::rest
