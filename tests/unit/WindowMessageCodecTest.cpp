// The wire form of the window messages between the launcher and the game host.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "gamehost/GameHostMessages.h"
#include "platform/WindowMessageCodec.h"

using platform::DecodeReply;
using platform::DecodeRequest;
using platform::EncodeReply;
using platform::EncodeRequest;
using platform::WindowMessage;
using platform::WindowMessageReply;
using platform::WindowMessageRequest;
using platform::WindowMessageWords;

namespace {

// The 32-bit extremes; kMaxWord is the all-ones word, which reads back as -1 once sign-extended.
constexpr std::int32_t kMinInt = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();
constexpr std::uint32_t kMaxWord = std::numeric_limits<std::uint32_t>::max();

// What Xlib hands out for a received value: the 32 bits sign-extended.
long Received(std::uint32_t value) {
    // Going through int32_t turns every word from 0x80000000 upward negative: 0xFFFFFFFF gives -1
    // and 0x80000000 gives -2147483648.
    return static_cast<std::int32_t>(value);
}

// The same 32 bits as a sender may hold them before Xlib truncates them.
WindowMessageWords ZeroExtended(const WindowMessageWords& words) {
    WindowMessageWords wide{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        // This is the opposite widening, so -1 becomes 4294967295; the decoders must accept a word
        // in either form, and each round trip is checked with both.
        wide[i] = static_cast<long>(static_cast<std::uint32_t>(words[i]));
    }
    return wide;
}

// Request words are message, wParam, lParam, reply window and serial. Each row has a reply window
// and serial that are either both zero or both non-zero, the only pairs a request decodes from,
// and the rows cover the signed and unsigned extremes of each word.
const WindowMessageRequest kRequests[] = {
    {{kWmGameWndReload, 0, 0}, 0, 0},                  // posted
    {{kWmClose, 0, 0}, 0x00a00007, 1},                 // sent
    {{kWmGameWndAttach, 0x1fffffff, 0}, 0x400001, 9},  // a window id as wParam
    {{kWmGameWndFit, -1, -2}, 0x1fffffff, kMaxWord},
    {{kWmGameWndFit, kMinInt, kMaxInt}, 0x200003, 0x80000000},
    {{kMaxWord, kMaxInt, kMinInt}, 0x3e00001, 0x7fffffff},
    {{0x80000000, -123456, 0}, 0, 0},
    {{0, 0, 0}, 0, 0},
};

// A reply puts message, result and serial on the wire with zeros between them; every serial here
// is non-zero, and a serial behind a zero reply window is a pairing no request decodes from.
const WindowMessageReply kReplies[] = {
    {kWmGameWndAttach, 0, 1},
    {kWmGameWndFit, -1, kMaxWord},
    {kWmClose, kMinInt, 0x80000000},
    {kMaxWord, kMaxInt, 7},
    {0, -246911, 2},
};

TEST(WindowMessageCodecTest, RequestsKeepTheirLayoutAndComeBackWhole) {
    for (const auto& request : kRequests) {
        const WindowMessageWords words = EncodeRequest(request);
        const WindowMessageWords expected = {
            Received(request.message.message),
            Received(static_cast<std::uint32_t>(request.message.wParam)),
            Received(static_cast<std::uint32_t>(request.message.lParam)),
            Received(request.replyWindow), Received(request.serial)};
        EXPECT_EQ(words, expected) << request.message.message;
        EXPECT_EQ(DecodeRequest(words), request) << request.message.message;
        // wParam and lParam are signed but travel as 32-bit patterns, so -1 arrives as 4294967295
        // in the zero-extended form and must still decode to -1.
        EXPECT_EQ(DecodeRequest(ZeroExtended(words)), request) << request.message.message;
        EXPECT_EQ(DecodeRequest(words)->ExpectsReply(), request.serial != 0);
    }
}

TEST(WindowMessageCodecTest, RepliesKeepTheirLayoutAndComeBackWhole) {
    for (const auto& reply : kReplies) {
        const WindowMessageWords words = EncodeReply(reply);
        const WindowMessageWords expected = {Received(reply.message),
                                             Received(static_cast<std::uint32_t>(reply.result)), 0,
                                             0, Received(reply.serial)};
        EXPECT_EQ(words, expected) << reply.result;
        EXPECT_EQ(DecodeReply(words), reply) << reply.result;
        EXPECT_EQ(DecodeReply(ZeroExtended(words)), reply) << reply.result;
    }
}

// A request never has a serial without a reply window, and a reply always does, so neither decoder
// accepts the other's words.
TEST(WindowMessageCodecTest, ARequestIsNoReplyAndAReplyIsNoRequest) {
    for (const auto& request : kRequests) {
        EXPECT_FALSE(DecodeReply(EncodeRequest(request))) << request.message.message;
    }
    for (const auto& reply : kReplies) {
        EXPECT_FALSE(DecodeRequest(EncodeReply(reply))) << reply.result;
    }
}

TEST(WindowMessageCodecTest, RefusesMalformedWords) {
    // 2^32 and -2^31-1 are the first values beyond anything a zero- or sign-extended 32-bit word
    // can produce, so each is refused in any position.
    constexpr long kTooBig = static_cast<long>(kMaxWord) + 1;
    constexpr long kTooSmall = static_cast<long>(kMinInt) - 1;
    const struct {
        const char* what;
        WindowMessageWords words;
        bool request;
        bool reply;
    } cases[] = {
        {"a reply window without serial", {3027, 0, 0, 0x400001, 0}, false, false},
        {"a serial without reply window", {3027, 0, 0, 0, 5}, false, true},
        {"a reply with a third value", {3027, 0, 1, 0, 5}, false, false},
        {"a message number over 32 bits", {kTooBig, 0, 0, 0, 0}, false, false},
        {"a wParam over 32 bits", {3027, kTooBig, 0, 0, 0}, false, false},
        {"a wParam under 32 bits", {3027, kTooSmall, 0, 0, 0}, false, false},
        {"an lParam under 32 bits", {3027, 0, kTooSmall, 0, 0}, false, false},
        {"a reply window over 32 bits", {3027, 0, 0, kTooBig, 1}, false, false},
        {"a serial over 32 bits", {3027, 0, 0, 0, kTooBig}, false, false},
        {"the largest values", {-1, kMinInt, static_cast<long>(kMaxWord), -1, -1}, true, false},
    };
    // The last row shows that each word may use either extension on its own: wParam at the int32
    // minimum and lParam zero-extended at the word maximum both decode as a request, and its
    // non-zero middle words keep it from being a reply.
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeRequest(c.words).has_value(), c.request) << c.what;
        EXPECT_EQ(DecodeReply(c.words).has_value(), c.reply) << c.what;
    }
}

}  // namespace
