#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/WindowMessageCodec.h"
#include "platform/XWindowId.h"

// Window messages between processes on one X display: numbered messages with two values,
// carried by client messages to an X window. A posted message is sent and forgotten; a sent
// one waits for the receiver's handler to answer. Everything here runs on the main thread.

namespace platform {

// The X window id of widget's own window, the address other processes send messages to; none
// while the widget has no window (not realized) or on a display that is not X11.
XWindowId XidOf(GtkWidget* widget);

// Takes the window messages that reach one widget's X window and answers the sent ones.
class WindowMessageReceiver {
public:
    // Gets a message and returns the result a sender waits for (ignored for a posted message).
    // It may send messages itself, to any process, this one included; it may destroy the
    // receiver.
    using Handler = std::function<std::int32_t(const WindowMessage& message)>;

    // Listens on widget's GDK window, realizing the widget when it is not yet: give a window or
    // a widget with a GDK window of its own (a GtkSocket, a GtkDrawingArea), else the messages
    // are its parent's. A GDK window drawn inside its parent is made a real X window first.
    // Messages reach the X window the widget has now: XidOf(widget) is the address to hand out.
    explicit WindowMessageReceiver(GtkWidget* widget);
    WindowMessageReceiver(const WindowMessageReceiver&) = delete;
    WindowMessageReceiver& operator=(const WindowMessageReceiver&) = delete;
    // Stops listening; messages that arrive later are dropped and their senders get no answer.
    ~WindowMessageReceiver();

    // Sets what handles the messages. Without a handler messages are dropped and sent ones
    // answered with 0; a handler that throws answers 0 as well.
    void SetHandler(Handler handler);

private:
    struct Listener;
    std::unique_ptr<Listener> m_listener;
};

// Puts message on the X window targetXid and returns at once. False when the window does not
// exist (or is no window id at all); true says nothing about whether it was handled.
bool PostWindowMessage(XWindowId targetXid, const WindowMessage& message);

// Puts message on the X window targetXid and waits for its handler's result, running the main
// loop meanwhile: messages sent to this process (a handler that sends back, for one) are
// handled during the wait, and so is everything else the loop does. Nothing when the window
// does not exist, which is known at once, or when no answer has come within timeout (the
// receiver is hung, has no handler of ours, or went away during the wait).
std::optional<std::int32_t> SendWindowMessage(XWindowId targetXid, const WindowMessage& message,
                                              std::chrono::milliseconds timeout);

}  // namespace platform
