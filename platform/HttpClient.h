#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

// Plain HTTP GETs over the desktop's network stack: the desktop's proxy settings, TLS through
// GIO's back end, redirects followed. Nothing is added to a request but the user agent; bodies
// arrive as the server sent them (no content decoding). Blocking: use it on a worker thread.

namespace platform {

// A request that did not get an answer, or a body that broke off: the text says why.
class HttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct HttpOptions {
    std::string userAgent;
    // Seconds allowed for connecting and for each wait on the server (for the headers, then
    // for every piece of the body); 0: no limit.
    unsigned timeoutSeconds = 0;
};

// One response whose headers have arrived; the body is read from it piece by piece.
class HttpResponse {
public:
    struct State;
    explicit HttpResponse(std::unique_ptr<State> state);
    ~HttpResponse();
    HttpResponse(const HttpResponse&) = delete;
    HttpResponse& operator=(const HttpResponse&) = delete;

    unsigned Status() const;
    // The header's value as sent; nothing when the response has no such header.
    std::optional<std::string> Header(const char* name) const;
    // Reads up to size bytes of the body into buffer. 0 at the end of the body, also when the
    // connection was closed before the announced length; bytes past the announced length are
    // not part of the body. Throws HttpError when the connection fails or stays silent for
    // longer than the time-out.
    std::size_t Read(char* buffer, std::size_t size);
    // The rest of the body, or nothing when it is longer than maxBytes. Throws as Read does.
    std::optional<std::string> ReadAll(std::size_t maxBytes);

private:
    std::unique_ptr<State> m_state;
};

// Sends a GET for url and waits for the response headers. Nothing when url is not an address
// that can be requested. Throws HttpError when no answer arrives: the name does not resolve,
// the connection is refused or times out, the server closes without answering.
std::unique_ptr<HttpResponse> HttpGet(const std::string& url, const HttpOptions& options);

}  // namespace platform
