/*
 * HttpGet opens a session, builds a GET message and blocks until the response headers arrive, then
 * hands all three handles to an HttpResponse as its State. Status and Header read from the kept
 * message, and the body is pulled through Read. ReadPieces and ReadAll are built on Read and turn
 * its failures into their own results. Each failure comes back as an HttpResult, with the network
 * stack's text for network errors.
 */
#include "platform/HttpClient.h"

#include <libsoup/soup.h>

#include "platform/GLibHandles.h"

namespace platform {

// Members are destroyed in reverse order: the body stream goes first, then the message, and the
// session it came from goes last.
struct HttpResponse::State {
    GObjectPtr<SoupSession> session;
    GObjectPtr<SoupMessage> message;
    GObjectPtr<GInputStream> body;
};

namespace {

// A failure of the network, with the network stack's text.
template <typename T>
HttpResult<T> NetworkFailure(const GErrorPtr& error) {
    // A failed GIO call may leave no GError set, so a fixed text stands in for its message.
    return {{}, HttpFailure::Network, error ? error->message : "unknown network error"};
}

}  // namespace

HttpResponse::HttpResponse(std::unique_ptr<State> state) : m_state(std::move(state)) {}

HttpResponse::~HttpResponse() {
    // Closing drops what is left of the body rather than reading it to its end.
    if (m_state && m_state->body) {
        // A failing close is ignored, since nothing can report it from a destructor.
        g_input_stream_close(m_state->body.get(), nullptr, nullptr);
    }
}

unsigned HttpResponse::Status() const {
    return soup_message_get_status(m_state->message.get());
}

std::optional<std::string> HttpResponse::Header(const char* name) const {
    const char* value = soup_message_headers_get_one(
        soup_message_get_response_headers(m_state->message.get()), name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

HttpResult<std::size_t> HttpResponse::Read(char* buffer, std::size_t size) {
    GError* raw = nullptr;
    const gssize n = g_input_stream_read(m_state->body.get(), buffer, size, nullptr, &raw);
    // Taking ownership here frees the error on both the success and the failure path.
    GErrorPtr error(raw);
    if (n < 0) {
        return NetworkFailure<std::size_t>(error);
    }
    return {static_cast<std::size_t>(n)};
}

HttpResult<PiecesEnd> HttpResponse::ReadPieces(std::span<char> buffer,
                                               const PieceConsumer& consume) {
    HttpResult<PiecesEnd> result;
    result.value = platform::ReadPieces(
        [this, &result](std::span<char> piece) -> std::optional<std::size_t> {
            HttpResult<std::size_t> read = Read(piece.data(), piece.size());
            if (!read) {
                result.failure = read.failure;
                result.detail = std::move(read.detail);
                return std::nullopt;
            }
            return read.value;
        },
        buffer, consume);
    return result;
}

HttpResult<std::string> HttpResponse::ReadAll(std::size_t maxBytes) {
    HttpResult<std::string> result;
    char piece[4096];
    const HttpResult<PiecesEnd> read = ReadPieces(piece, [&](std::string_view part) {
        result.value.append(part);
        // Accepts up to exactly maxBytes. With maxBytes 5000, pieces of 4096 bytes reach 8192 on
        // the second piece, so this returns false and the body counts as too large.
        return result.value.size() <= maxBytes;
    });
    if (!read) {
        return {{}, read.failure, read.detail};
    }
    if (read.value == PiecesEnd::Stopped) {
        return {{}, HttpFailure::TooLarge, {}};
    }
    return result;
}

HttpResult<std::unique_ptr<HttpResponse>> HttpGet(const std::string& url,
                                                  const HttpOptions& options) {
    auto state = std::make_unique<HttpResponse::State>();
    // A session of its own: the caller's thread is the only one that ever touches it.
    state->session.reset(soup_session_new_with_options("user-agent", options.userAgent.c_str(),
                                                       "timeout", options.timeoutSeconds, nullptr));
    // Without this feature, compressed bodies would be decoded before the caller reads them.
    soup_session_remove_feature_by_type(state->session.get(), SOUP_TYPE_CONTENT_DECODER);
    state->message.reset(soup_message_new(SOUP_METHOD_GET, url.c_str()));
    // soup_message_new gives null for a URL it cannot parse.
    if (!state->message) {
        return {nullptr, HttpFailure::BadAddress, {}};
    }
    GError* raw = nullptr;
    state->body.reset(soup_session_send(state->session.get(), state->message.get(), nullptr, &raw));
    GErrorPtr error(raw);
    if (!state->body) {
        return NetworkFailure<std::unique_ptr<HttpResponse>>(error);
    }
    return {std::make_unique<HttpResponse>(std::move(state))};
}

}  // namespace platform
