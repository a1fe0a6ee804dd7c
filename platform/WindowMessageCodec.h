#pragma once

#include <array>
#include <cstdint>
#include <optional>

// The launcher and the game host talk through numbered window messages carried by X client
// messages; the numbers belong to the game host's side of the program. This is their wire form,
// kept free of X11 so that it can be checked on its own.

namespace platform {

// One message as its handler sees it.
struct WindowMessage {
    std::uint32_t message = 0;
    std::int32_t wParam = 0;
    std::int32_t lParam = 0;

    bool operator==(const WindowMessage&) const = default;
};

// The five values of a client message of format 32, as XClientMessageEvent::data.l holds
// them: each a 32-bit value in a long. Values are written sign-extended, the way Xlib hands
// received ones out; reading takes either extension.
using WindowMessageWords = std::array<long, 5>;

// A message on its way: posted (no reply address) or sent (the reply goes to replyWindow and
// carries serial). replyWindow and serial are both 0 for a posted message and both nonzero for
// a sent one; other combinations are not written and not read.
struct WindowMessageRequest {
    WindowMessage message;
    std::uint32_t replyWindow = 0;
    std::uint32_t serial = 0;

    bool ExpectsReply() const { return replyWindow != 0; }
    bool operator==(const WindowMessageRequest&) const = default;
};

// The answer to a sent message: the handler's result, with the request's number and serial
// (never 0) so the sender can tell it from a late answer to an earlier request.
struct WindowMessageReply {
    std::uint32_t message = 0;
    std::int32_t result = 0;
    std::uint32_t serial = 0;

    bool operator==(const WindowMessageReply&) const = default;
};

// Layout: {message, wParam, lParam, replyWindow, serial}.
WindowMessageWords EncodeRequest(const WindowMessageRequest& request);
// Layout: {message, result, 0, 0, serial}: no reply window but a serial, which no request has.
WindowMessageWords EncodeReply(const WindowMessageReply& reply);

// Nothing for a value that is no 32-bit value, for a reply, and for a reply window without a
// serial or the other way round.
std::optional<WindowMessageRequest> DecodeRequest(const WindowMessageWords& words);
// Nothing for a value that is no 32-bit value and for anything but the reply layout.
std::optional<WindowMessageReply> DecodeReply(const WindowMessageWords& words);

}  // namespace platform
