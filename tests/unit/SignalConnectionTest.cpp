// Signal connections on a plain GObject, without any display.
#include <glib-object.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/GLibHandles.h"
#include "platform/SignalConnection.h"

using platform::SignalConnection;

namespace {

TEST(SignalConnectionTest, TheHandlerGoesWithItsConnectionOrItsObject) {
    platform::GObjectPtr<GObject> object(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr)));
    int notified = 0;
    {
        // The handler counts emissions, so the count shows whether the connection still holds at
        // each step.
        SignalConnection connection = SignalConnection::Connect<void(GObject*, GParamSpec*)>(
            object.get(), "notify", [&](GObject*, GParamSpec*) { ++notified; });
        g_signal_emit_by_name(object.get(), "notify", nullptr);
        EXPECT_EQ(notified, 1);
        SignalConnection moved = std::move(connection);
        g_signal_emit_by_name(object.get(), "notify", nullptr);
        // Emitting after the move still counts, so moving the connection keeps the handler
        // attached.
        EXPECT_EQ(notified, 2);
    }
    g_signal_emit_by_name(object.get(), "notify", nullptr);
    EXPECT_EQ(notified, 2) << "disconnected when the connection went";

    // The object may go first; the connection then has nothing left to disconnect.
    SignalConnection outlives = SignalConnection::Connect<void(GObject*, GParamSpec*)>(
        object.get(), "notify", [&](GObject*, GParamSpec*) { throw std::runtime_error("logged"); });
    // The handler throws. The test only carries on if that exception does not leave the emit call.
    g_signal_emit_by_name(object.get(), "notify", nullptr);
    // Releasing the object here means it goes before outlives, which is destroyed at the end of
    // the test.
    object.reset();
}

}  // namespace
