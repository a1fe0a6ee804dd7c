#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/PieceIo.h"

// Plain HTTP GETs over the desktop's network stack: the desktop's proxy settings, TLS through
// GIO's back end, redirects followed. Nothing is added to a request but the user agent; bodies
// arrive as the server sent them (no content decoding). Blocking: use it on a worker thread.
// Failures are results, never exceptions.

namespace platform {

// Why a request, or the reading of its body, gave nothing (more).
enum class HttpFailure {
    None,
    BadAddress,  // the URL is not an address that can be requested
    Network,     // no answer, or a body that broke off or stalled: detail says why
    TooLarge,    // the body is longer than the caller takes
};

// A value, or the failure that left it empty.
template <typename T>
struct HttpResult {
    T value{};
    HttpFailure failure = HttpFailure::None;
    std::string detail;  // for Network: the network stack's own text

    explicit operator bool() const { return failure == HttpFailure::None; }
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
    // Reads up to size bytes of the body into buffer: how many, 0 at the end of the body, also
    // when the connection was closed before the announced length; bytes past the announced
    // length are not part of the body. Fails (Network) when the connection fails or stays
    // silent for longer than the time-out.
    HttpResult<std::size_t> Read(char* buffer, std::size_t size);
    // Reads the rest of the body into buffer piece by piece and hands each piece to consume,
    // until the body ends (End) or consume returns false (Stopped). Fails as Read does.
    HttpResult<PiecesEnd> ReadPieces(std::span<char> buffer, const PieceConsumer& consume);
    // The rest of the body. Fails with TooLarge when it is longer than maxBytes, else as Read
    // does.
    HttpResult<std::string> ReadAll(std::size_t maxBytes);

private:
    std::unique_ptr<State> m_state;
};

// Sends a GET for url and waits for the response headers. Fails with BadAddress when url is not
// an address that can be requested, with Network when no answer arrives: the name does not
// resolve, the connection is refused or times out, the server closes without answering.
HttpResult<std::unique_ptr<HttpResponse>> HttpGet(const std::string& url,
                                                  const HttpOptions& options);

}  // namespace platform
