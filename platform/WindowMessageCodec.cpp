/*
 * Converts window messages, requests and replies to and from the five long values of a format-32 X
 * client message. Encoding narrows each field to 32 bits and sign-extends it through Word.
 * Decoding first range-checks every word with ValuesOf, then checks the layout that tells posted,
 * sent and reply apart, so a reply is not read as a request nor a request as a reply.
 */
#include "platform/WindowMessageCodec.h"

#include <cstddef>
#include <limits>

namespace platform {
namespace {

// Xlib sign-extends what it receives and truncates what it sends, so a 32-bit value reaches
// us as either extension: both are the same value on the wire.
long Word(std::uint32_t value) {
    return static_cast<long>(static_cast<std::int32_t>(value));
}

// Accepts INT32_MIN up to UINT32_MAX, the range of either extension: -1 and 4294967295 both give
// 0xFFFFFFFF, while a wider long is rejected.
std::optional<std::uint32_t> ValueOf(long word) {
    const long long wide = word;
    if (wide < std::numeric_limits<std::int32_t>::min() ||
        wide > static_cast<long long>(std::numeric_limits<std::uint32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(wide);
}

// One out-of-range word rejects the whole message.
std::optional<std::array<std::uint32_t, 5>> ValuesOf(const WindowMessageWords& words) {
    std::array<std::uint32_t, 5> values{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto value = ValueOf(words[i]);
        if (!value) {
            return std::nullopt;
        }
        values[i] = *value;
    }
    return values;
}

}  // namespace

WindowMessageWords EncodeRequest(const WindowMessageRequest& request) {
    // wParam and lParam go out as their bit pattern: -2 becomes 0xFFFFFFFE and decodes back to -2.
    return {Word(request.message.message), Word(static_cast<std::uint32_t>(request.message.wParam)),
            Word(static_cast<std::uint32_t>(request.message.lParam)), Word(request.replyWindow),
            Word(request.serial)};
}

WindowMessageWords EncodeReply(const WindowMessageReply& reply) {
    return {Word(reply.message), Word(static_cast<std::uint32_t>(reply.result)), 0, 0,
            Word(reply.serial)};
}

std::optional<WindowMessageRequest> DecodeRequest(const WindowMessageWords& words) {
    const auto values = ValuesOf(words);
    if (!values) {
        return std::nullopt;
    }
    const auto [message, wParam, lParam, replyWindow, serial] = *values;
    if ((replyWindow == 0) != (serial == 0)) {
        return std::nullopt;
    }
    return WindowMessageRequest{
        {message, static_cast<std::int32_t>(wParam), static_cast<std::int32_t>(lParam)},
        replyWindow,
        serial};
}

std::optional<WindowMessageReply> DecodeReply(const WindowMessageWords& words) {
    const auto values = ValuesOf(words);
    if (!values) {
        return std::nullopt;
    }
    const auto [message, result, unused, replyWindow, serial] = *values;
    // A posted request fails here on serial 0, a sent one on its reply window.
    if (unused != 0 || replyWindow != 0 || serial == 0) {
        return std::nullopt;
    }
    return WindowMessageReply{message, static_cast<std::int32_t>(result), serial};
}

}  // namespace platform
