#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/CookieRecords.h"

// The cookies of this process's web engine (the shared web context of ConfigureWebData): read
// and added as plain values. Both calls answer later, on the main thread.

namespace platform {

// A cookie call that has not answered yet. Dropping it drops the answer: the caller's handler
// is never called after that.
class CookieRequest {
public:
    struct Shared;  // what the call's answer finds, whether the request is still there or not
    explicit CookieRequest(std::shared_ptr<Shared> shared);
    CookieRequest(const CookieRequest&) = delete;
    CookieRequest& operator=(const CookieRequest&) = delete;
    ~CookieRequest();

private:
    std::shared_ptr<Shared> m_shared;
};

// Every cookie the engine holds, session cookies included, each with everything the engine
// keeps of it; nothing when the engine could not tell.
std::unique_ptr<CookieRequest> ReadAllCookies(
    std::function<void(std::optional<std::vector<WebCookie>>)> done);

// Puts cookies into the engine as they are (a cookie with the name, domain and path of one the
// engine holds replaces it); done gets how many the engine took, once it has answered for
// each. Ill-formed cookies are not offered.
std::unique_ptr<CookieRequest> AddCookies(std::vector<WebCookie> cookies,
                                          std::function<void(std::size_t added)> done);

}  // namespace platform
