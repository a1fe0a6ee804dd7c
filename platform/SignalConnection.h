#pragma once

#include <glib-object.h>

#include <functional>
#include <type_traits>
#include <utility>

#include "platform/CallbackGuard.h"

namespace platform {

namespace signal_detail {
template <typename Signature>
struct Result;
template <typename R, typename... Args>
struct Result<R(Args...)> {
    using Type = R;
};
}  // namespace signal_detail

// One handler connected to a GObject signal, disconnected when this goes (or when the object
// is finalised first). The handler runs inside GuardCallback: an exception it throws is logged
// and the signal gets the fallback result.
//
//   m_draw = SignalConnection::Connect<gboolean(GtkWidget*, cairo_t*)>(
//       widget, "draw", FALSE, [this](GtkWidget*, cairo_t* cr) { ...; return FALSE; });
class SignalConnection {
public:
    SignalConnection() = default;
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;
    SignalConnection(SignalConnection&& other) noexcept { MoveFrom(other); }
    SignalConnection& operator=(SignalConnection&& other) noexcept {
        if (this != &other) {
            Disconnect();
            MoveFrom(other);
        }
        return *this;
    }
    ~SignalConnection() { Disconnect(); }

    // Connects handler, whose signature is the signal's without the trailing user data, to
    // signal of instance. fallback is what the signal gets when the handler throws.
    template <typename Signature, typename Handler,
              typename Result = typename signal_detail::Result<Signature>::Type>
    static SignalConnection Connect(gpointer instance, const char* signal, Result fallback,
                                    Handler&& handler) {
        return Thunk<Signature>::Make(instance, signal, std::move(fallback),
                                      std::forward<Handler>(handler));
    }
    // The same for signals without a result.
    template <typename Signature, typename Handler>
    static SignalConnection Connect(gpointer instance, const char* signal, Handler&& handler) {
        return Thunk<Signature>::Make(instance, signal, std::forward<Handler>(handler));
    }

    void Disconnect() {
        if (m_instance != nullptr) {
            g_object_remove_weak_pointer(m_instance, reinterpret_cast<gpointer*>(&m_instance));
            g_signal_handler_disconnect(m_instance, m_id);  // frees the handler
            m_instance = nullptr;
        }
    }

private:
    template <typename Signature>
    struct Thunk;
    template <typename R, typename... Args>
    struct Thunk<R(Args...)> {
        std::function<R(Args...)> body;
        [[no_unique_address]] std::conditional_t<std::is_void_v<R>, int, R> fallback{};

        static R Call(Args... args, gpointer data) {
            auto* self = static_cast<Thunk*>(data);
            if constexpr (std::is_void_v<R>) {
                GuardCallback([&] { self->body(args...); });
            } else {
                return GuardCallback(self->fallback, [&] { return self->body(args...); });
            }
        }
        static void Destroy(gpointer data, GClosure*) { delete static_cast<Thunk*>(data); }

        template <typename Handler>
        static SignalConnection Make(gpointer instance, const char* signal, Handler&& handler) {
            return Attach(instance, signal, new Thunk{std::forward<Handler>(handler)});
        }
        template <typename Handler, typename F>
        static SignalConnection Make(gpointer instance, const char* signal, F fallback,
                                     Handler&& handler) {
            return Attach(instance, signal, new Thunk{std::forward<Handler>(handler), fallback});
        }
        static SignalConnection Attach(gpointer instance, const char* signal, Thunk* thunk) {
            SignalConnection connection;
            connection.m_id = g_signal_connect_data(instance, signal, G_CALLBACK(&Thunk::Call),
                                                    thunk, &Thunk::Destroy, GConnectFlags{});
            if (connection.m_id != 0) {
                connection.m_instance = G_OBJECT(instance);
                g_object_add_weak_pointer(connection.m_instance,
                                          reinterpret_cast<gpointer*>(&connection.m_instance));
            }
            return connection;
        }
    };

    void MoveFrom(SignalConnection& other) {
        m_id = std::exchange(other.m_id, 0);
        if (other.m_instance != nullptr) {
            m_instance = other.m_instance;
            g_object_remove_weak_pointer(m_instance,
                                         reinterpret_cast<gpointer*>(&other.m_instance));
            other.m_instance = nullptr;
            g_object_add_weak_pointer(m_instance, reinterpret_cast<gpointer*>(&m_instance));
        }
    }

    GObject* m_instance = nullptr;  // cleared by GObject when the instance is finalised
    gulong m_id = 0;
};

}  // namespace platform
