#include "platform/HttpClient.h"

#include <libsoup/soup.h>

#include "platform/GLibHandles.h"

namespace platform {

struct HttpResponse::State {
    GObjectPtr<SoupSession> session;
    GObjectPtr<SoupMessage> message;
    GObjectPtr<GInputStream> body;
};

namespace {

[[noreturn]] void Throw(const GErrorPtr& error) {
    throw HttpError(error ? error->message : "unknown network error");
}

}  // namespace

HttpResponse::HttpResponse(std::unique_ptr<State> state) : m_state(std::move(state)) {}

HttpResponse::~HttpResponse() {
    // Closing drops what is left of the body rather than reading it to its end.
    if (m_state && m_state->body) {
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

std::size_t HttpResponse::Read(char* buffer, std::size_t size) {
    GError* raw = nullptr;
    const gssize n = g_input_stream_read(m_state->body.get(), buffer, size, nullptr, &raw);
    GErrorPtr error(raw);
    if (n < 0) {
        Throw(error);
    }
    return static_cast<std::size_t>(n);
}

std::optional<std::string> HttpResponse::ReadAll(std::size_t maxBytes) {
    std::string body;
    char piece[4096];
    while (const std::size_t n = Read(piece, sizeof piece)) {
        body.append(piece, n);
        if (body.size() > maxBytes) {
            return std::nullopt;
        }
    }
    return body;
}

std::unique_ptr<HttpResponse> HttpGet(const std::string& url, const HttpOptions& options) {
    auto state = std::make_unique<HttpResponse::State>();
    // A session of its own: the caller's thread is the only one that ever touches it.
    state->session.reset(soup_session_new_with_options("user-agent", options.userAgent.c_str(),
                                                       "timeout", options.timeoutSeconds, nullptr));
    soup_session_remove_feature_by_type(state->session.get(), SOUP_TYPE_CONTENT_DECODER);
    state->message.reset(soup_message_new(SOUP_METHOD_GET, url.c_str()));
    if (!state->message) {
        return nullptr;
    }
    GError* raw = nullptr;
    state->body.reset(soup_session_send(state->session.get(), state->message.get(), nullptr, &raw));
    GErrorPtr error(raw);
    if (!state->body) {
        Throw(error);
    }
    return std::make_unique<HttpResponse>(std::move(state));
}

}  // namespace platform
