/*
 * Owns one D-Bus signal subscription and holds its own reference to the connection until it
 * unsubscribes. The class is move-only; an id of 0 means nothing is held.
 */
#pragma once

#include <gio/gio.h>

#include <utility>

#include "platform/GLibHandles.h"

namespace platform {

// One signal subscription on a D-Bus connection (g_dbus_connection_signal_subscribe), ended
// when this goes or is reset.
class BusSubscription {
public:
    BusSubscription() = default;
    // Takes a new reference on bus.
    BusSubscription(GDBusConnection* bus, guint id)
        : m_bus(G_DBUS_CONNECTION(g_object_ref(bus))), m_id(id) {}
    BusSubscription(const BusSubscription&) = delete;
    BusSubscription& operator=(const BusSubscription&) = delete;
    BusSubscription(BusSubscription&& other) noexcept
        : m_bus(std::move(other.m_bus)), m_id(std::exchange(other.m_id, 0)) {}
    BusSubscription& operator=(BusSubscription&& other) noexcept {
        if (this != &other) {
            // The old subscription ends before the other's is taken over, so it is not left
            // subscribed.
            Reset();
            m_bus = std::move(other.m_bus);
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }
    ~BusSubscription() { Reset(); }

    void Reset() {
        if (m_id != 0) {
            // Unsubscribes while the connection reference is still held, then drops it.
            g_dbus_connection_signal_unsubscribe(m_bus.get(), m_id);
            m_id = 0;
        }
        m_bus.reset();
    }

private:
    GObjectPtr<GDBusConnection> m_bus;
    guint m_id = 0;
};

}  // namespace platform
