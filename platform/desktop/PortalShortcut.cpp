/*
 * Binds one global shortcut through the desktop portal's GlobalShortcuts interface on the session
 * bus as a chain of asynchronous steps held in a shared State. Start finds the bus, ReadVersion
 * checks the interface version, CreateSession asks for a session and listens for its Closed and
 * Activated signals, and Bind asks for the binding. Each portal method goes through Call, whose
 * pending reply keeps State alive; signal subscriptions hold State only weakly. One GCancellable
 * marks the end: Fail or the destructor cancels it, Release closes the request and the session at
 * the portal, and no handler runs after that.
 */
#include "platform/desktop/PortalShortcut.h"

#include <gio/gio.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/CallbackGuard.h"
#include "platform/GLibHandles.h"
#include "platform/PortalHandles.h"
#include "platform/desktop/BusSubscription.h"

namespace platform {
namespace {

// These are the portal's bus name, its object path and the interfaces used here. Every method call
// and every signal subscription in this file targets kPortalName.
constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
constexpr const char* kSessionInterface = "org.freedesktop.portal.Session";

// Tokens are unique for the life of the process's bus connection, whatever the number of
// shortcuts made on it.
std::string NextToken() {
    // The counter is pre-incremented, so the first token ends in 1, the second in 2, and so on.
    // CreateSession takes two tokens and Bind takes one.
    static unsigned next = 0;
    return "orvenna" + std::to_string(++next);
}

// Falls back to a fixed phrase, so a reason handed to Fail is never empty, even when a call failed
// without a GError or without a message.
std::string ErrorText(const GError* error) {
    return error != nullptr && error->message != nullptr ? error->message : "no reason given";
}

// Turns a response code into readable words for a failure reason. The known responses get words
// and any other code keeps its number, so 7 becomes "response 7".
std::string ResponseText(unsigned code) {
    switch (ReadPortalResponse(code)) {
        case PortalResponse::Success:
            return "granted";
        case PortalResponse::Cancelled:
            return "response 1, the player declined";
        case PortalResponse::Ended:
            return "response 2, ended without an answer";
        case PortalResponse::Unknown:
            break;
    }
    return "response " + std::to_string(code);
}

// A text entry of a results dictionary, whether the portal sends it as a string or as an
// object path.
std::optional<std::string> TextEntry(GVariant* dictionary, const char* key) {
    // A missing key, or a value of any other type such as a uint32, gives nullopt. The string is
    // copied into the result before the GVariantPtr releases value.
    const GVariantPtr value(g_variant_lookup_value(dictionary, key, nullptr));
    if (!value || (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING) &&
                   !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_OBJECT_PATH))) {
        return std::nullopt;
    }
    return g_variant_get_string(value.get(), nullptr);
}

}  // namespace

// Everything a binding in progress needs. It is shared between the owner and every outstanding
// call, so it can outlive a destroyed PortalShortcut until the last reply comes in.
struct PortalShortcut::State : std::enable_shared_from_this<State> {
    Shortcut shortcut;
    std::string parentWindow;
    Handlers handlers;
    // Passed to Start's bus lookup and to every Call. Cancelling it aborts those operations and
    // also makes Ended true, which every callback checks first.
    GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
    // Null until Start's g_bus_get answers. Release sends nothing to the portal while it is null.
    GObjectPtr<GDBusConnection> bus;
    // The Request object whose answer is awaited, and the subscription to that answer.
    std::string pendingRequest;
    BusSubscription answer;
    std::string sessionHandle;  // empty until the portal made the session, and once it is gone
    // Both subscriptions are set in CreateSession's answer: one for the session's Closed signal,
    // and activation for the portal's Activated signal. Release resets them.
    BusSubscription sessionClosed;
    BusSubscription activation;

    // Cancelled once the owner has gone or the shortcut failed: nothing is reported after that.
    bool Ended() const { return g_cancellable_is_cancelled(cancellable.get()) == TRUE; }

    void Start();
    void ReadVersion();
    void CreateSession();
    void Bind();
    void Fail(const std::string& reason);
    // Gives back what the portal holds for us: the awaited request and the session.
    void Release();

    // Calls method of the portal with parameters (floating or not) and hands the reply, or
    // the error, to done, unless this has ended by then.
    void Call(const char* path, const char* interface, const char* method, GVariant* parameters,
              const char* replyType,
              std::function<void(State&, GVariant* reply, const GError* error)> done);
    // A call that the portal answers with a Request: its Response is listened for at the path
    // the request will have before the call goes out (options carries the token as
    // "handle_token"), and answered gets the response code and the results.
    void Ask(const char* method, GVariant* parameters, const std::string& token,
             std::function<void(State&, unsigned code, GVariant* results)> answered);
    // The handler sees a signal's parameters only while State is alive and not Ended. The returned
    // BusSubscription is what ties the match to this State.
    BusSubscription Subscribe(const char* interface, const char* member, const char* path,
                              std::function<void(State&, GVariant*)> handle);
};

namespace {

// Owned by the pending call and deleted in its callback. The shared_ptr keeps State alive until
// the reply arrives, even after the owner is destroyed.
struct CallData {
    std::shared_ptr<PortalShortcut::State> state;
    std::function<void(PortalShortcut::State&, GVariant*, const GError*)> done;
};

// GLib frees this through the destroy notifier when the subscription ends. The pointer is weak, so
// a subscription never keeps State alive by itself.
struct SignalData {
    std::weak_ptr<PortalShortcut::State> state;
    std::function<void(PortalShortcut::State&, GVariant*)> handle;
};

}  // namespace

// replyType is passed to GLib, so a reply of a different type arrives as an error with a null
// reply, and done reports it as a failed call. A timeout of -1 means the default timeout. The
// callback always adopts CallData, so it is freed even when the call was cancelled.
void PortalShortcut::State::Call(const char* path, const char* interface, const char* method,
                                 GVariant* parameters, const char* replyType,
                                 std::function<void(State&, GVariant*, const GError*)> done) {
    g_dbus_connection_call(
        bus.get(), kPortalName, path, interface, method, parameters,
        replyType != nullptr ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
        cancellable.get(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
            const std::unique_ptr<CallData> call(static_cast<CallData*>(data));
            GError* rawError = nullptr;
            const GVariantPtr reply(
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &rawError));
            const GErrorPtr error(rawError);
            // A cancelled call still reaches this callback, with a cancellation error. Checking
            // Ended drops it, along with any reply that arrives after a Fail.
            if (call->state->Ended()) {
                return;
            }
            GuardCallback([&] { call->done(*call->state, reply.get(), error.get()); });
        },
        new CallData{shared_from_this(), std::move(done)});
}

BusSubscription PortalShortcut::State::Subscribe(const char* interface, const char* member,
                                                 const char* path,
                                                 std::function<void(State&, GVariant*)> handle) {
    const guint id = g_dbus_connection_signal_subscribe(
        bus.get(), kPortalName, interface, member, path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
           GVariant* parameters, gpointer data) {
            // Copies: the handler may end the subscription that brought it.
            const auto* signal = static_cast<const SignalData*>(data);
            const std::shared_ptr<State> state = signal->state.lock();
            const auto handle = signal->handle;
            // An expired pointer means State has been freed, because the owner and every pending
            // call are gone. An Ended state drops the signal as well.
            if (!state || state->Ended()) {
                return;
            }
            GuardCallback([&] { handle(*state, parameters); });
        },
        new SignalData{weak_from_this(), std::move(handle)},
        [](gpointer data) { delete static_cast<SignalData*>(data); });
    return BusSubscription(bus.get(), id);
}

// The Response subscription goes in before the method call. The portal may send Response before
// the call's own reply arrives, and a subscription made afterwards could miss it.
void PortalShortcut::State::Ask(const char* method, GVariant* parameters, const std::string& token,
                                std::function<void(State&, unsigned, GVariant*)> answered) {
    const auto predicted =
        PortalHandlePath("request", g_dbus_connection_get_unique_name(bus.get()), token);
    if (!predicted) {
        // parameters may be floating. Sinking it and then unreffing it frees it either way, since
        // on this path it is never passed to a call.
        g_variant_unref(g_variant_ref_sink(parameters));
        Fail("no unique name on the session bus");
        return;
    }
    // This lambda is shared by the first subscription and by any replacement. It drops the
    // subscription and forgets the request first, so a later Release will not Close a request that
    // has already answered.
    auto onResponse = [answered](State& self, GVariant* response) {
        self.answer.Reset();
        self.pendingRequest.clear();
        if (!g_variant_is_of_type(response, G_VARIANT_TYPE("(ua{sv})"))) {
            self.Fail("the desktop portal answered in an unknown form");
            return;
        }
        // The type check above guarantees that g_variant_get fills in both code and rawResults.
        guint32 code = 2;
        GVariant* rawResults = nullptr;
        g_variant_get(response, "(u@a{sv})", &code, &rawResults);
        // Owns the dictionary taken with the @ format, so it is freed as soon as answered returns.
        // answered must not keep the pointer.
        const GVariantPtr results(rawResults);
        answered(self, code, results.get());
    };
    // Recorded before the call goes out, so Release can still Close the request if the owner goes
    // away before the reply arrives.
    pendingRequest = *predicted;
    answer = Subscribe(kRequestInterface, "Response", predicted->c_str(), onResponse);
    const std::string name = method;
    Call(kPortalPath, kShortcutsInterface, method, parameters, "(o)",
         [name, onResponse](State& self, GVariant* reply, const GError* error) {
             // A failed call means no Response will ever come, so the chain fails here. On success
             // the reply only confirms the request's path; the answer itself arrives through
             // onResponse.
             if (reply == nullptr) {
                 self.Fail("the desktop portal's " + name + " failed: " + ErrorText(error));
                 return;
             }
             const char* handle = nullptr;
             g_variant_get(reply, "(&o)", &handle);
             // A portal older than the handle tokens puts the request elsewhere.
             if (self.pendingRequest != handle && !self.pendingRequest.empty()) {
                 // Reached only while the answer is still awaited: an empty pendingRequest means
                 // Response already came and cleared it. The new subscription replaces the one at
                 // the predicted path.
                 self.pendingRequest = handle;
                 self.answer = self.Subscribe(kRequestInterface, "Response", handle, onResponse);
             }
         });
}

void PortalShortcut::State::Start() {
    // The State pointer is put on the heap for the callback, which adopts and frees it. It keeps
    // State alive until the bus lookup finishes.
    g_bus_get(
        G_BUS_TYPE_SESSION, cancellable.get(),
        [](GObject*, GAsyncResult* result, gpointer data) {
            const std::unique_ptr<std::shared_ptr<State>> state(
                static_cast<std::shared_ptr<State>*>(data));
            GError* rawError = nullptr;
            GDBusConnection* connection = g_bus_get_finish(result, &rawError);
            const GErrorPtr error(rawError);
            // Taken into ownership before the Ended check, so the connection's reference is also
            // released when the shortcut ended in the meantime.
            GObjectPtr<GDBusConnection> owned(connection);
            if ((*state)->Ended()) {
                return;
            }
            GuardCallback([&] {
                // Only a live connection is moved into State. ReadVersion is the next step of the
                // chain.
                if (!owned) {
                    (*state)->Fail("no session bus: " + ErrorText(error.get()));
                    return;
                }
                (*state)->bus = std::move(owned);
                (*state)->ReadVersion();
            });
        },
        new std::shared_ptr<State>(shared_from_this()));
}

void PortalShortcut::State::ReadVersion() {
    // Reads the interface's version property. If the portal lacks the interface, the Get fails
    // with an error. A value that is not a uint32 counts as 0, and any version below 1 fails.
    Call(kPortalPath, "org.freedesktop.DBus.Properties", "Get",
         g_variant_new("(ss)", kShortcutsInterface, "version"), "(v)",
         [](State& self, GVariant* reply, const GError* error) {
             if (reply == nullptr) {
                 self.Fail("the desktop portal offers no global shortcuts: " + ErrorText(error));
                 return;
             }
             GVariant* rawValue = nullptr;
             g_variant_get(reply, "(v)", &rawValue);
             const GVariantPtr value(rawValue);
             const guint32 version = g_variant_is_of_type(value.get(), G_VARIANT_TYPE_UINT32)
                                         ? g_variant_get_uint32(value.get())
                                         : 0;
             if (version < 1) {
                 self.Fail("the desktop portal offers no global shortcuts (version " +
                           std::to_string(version) + ")");
                 return;
             }
             self.CreateSession();
         });
}

// Two tokens are used: the first predicts the Request path for Ask, and the second names the
// session. For example, the first CreateSession in a process uses tokens ending in 1 and 2, and
// its Bind then uses one ending in 3.
void PortalShortcut::State::CreateSession() {
    const std::string token = NextToken();
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "session_handle_token",
                          g_variant_new_string(NextToken().c_str()));
    Ask("CreateSession", g_variant_new("(a{sv})", &options), token,
        [](State& self, unsigned code, GVariant* results) {
            if (ReadPortalResponse(code) != PortalResponse::Success) {
                self.Fail("the desktop portal refused a session: " + ResponseText(code));
                return;
            }
            // The session's path comes back in the results, not in the reply. A missing or
            // malformed path fails, because Bind and Release both address the session by it.
            const auto session = TextEntry(results, "session_handle");
            if (!session || !g_variant_is_object_path(session->c_str())) {
                self.Fail("the desktop portal named no session");
                return;
            }
            // Stored before the subscriptions are made, so Closed and Activated can compare
            // against it from their first signal.
            self.sessionHandle = *session;
            self.sessionClosed = self.Subscribe(kSessionInterface, "Closed", session->c_str(),
                                                [](State& closed, GVariant*) {
                                                    // Cleared first, so Fail's Release sends no Close to
                                                    // a session the desktop has already ended.
                                                    closed.sessionHandle.clear();
                                                    closed.Fail("the desktop closed the session");
                                                });
            // Listened for before the binding: a press may come as soon as it is bound. Every
            // session's presses come from the one portal object; the session is the first
            // argument, an object path, which a bus's argument match does not take.
            self.activation = self.Subscribe(
                kShortcutsInterface, "Activated", kPortalPath,
                [](State& pressed, GVariant* parameters) {
                    // A signal of any other shape is ignored; it does not fail the shortcut.
                    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) {
                        return;
                    }
                    const char* session = nullptr;
                    const char* id = nullptr;
                    g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
                    // A press counts only when both this State's session and its shortcut id
                    // match. The handler is copied before it is called, so the call stays valid
                    // even if the handler destroys the owner.
                    if (pressed.sessionHandle == session && pressed.shortcut.id == id &&
                        pressed.handlers.activated) {
                        const auto activated = pressed.handlers.activated;
                        activated();
                    }
                });
            self.Bind();
        });
}

// Builds BindShortcuts(session, [(id, properties)], parent window, options). preferred_trigger is
// left out when it is empty, so the desktop chooses the key.
void PortalShortcut::State::Bind() {
    const std::string token = NextToken();
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&properties, "{sv}", "description",
                          g_variant_new_string(shortcut.description.c_str()));
    if (!shortcut.preferredTrigger.empty()) {
        g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                              g_variant_new_string(shortcut.preferredTrigger.c_str()));
    }
    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    // Passing &properties adds the built dictionary to the shortcut entry and ends that builder.
    // &shortcuts and &options are handled the same way in the call below.
    g_variant_builder_add(&shortcuts, "(sa{sv})", shortcut.id.c_str(), &properties);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    Ask("BindShortcuts",
        g_variant_new("(oa(sa{sv})sa{sv})", sessionHandle.c_str(), &shortcuts, parentWindow.c_str(),
                      &options),
        token, [](State& self, unsigned code, GVariant* results) {
            if (ReadPortalResponse(code) != PortalResponse::Success) {
                self.Fail("the desktop portal refused the binding: " + ResponseText(code));
                return;
            }
            // The shortcuts the session now holds, each with the trigger the desktop gave it.
            std::optional<std::string> trigger;
            // When the results carry no shortcuts list, the binding counts as made with no known
            // trigger. When they do carry one, the list must name this id.
            const GVariantPtr bound(
                g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})")));
            if (bound) {
                GVariantIter iter;
                g_variant_iter_init(&iter, bound.get());
                const char* id = nullptr;
                GVariant* rawProperties = nullptr;
                while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &rawProperties)) {
                    const GVariantPtr boundProperties(rawProperties);
                    if (self.shortcut.id == id) {
                        // A matching entry without a trigger_description still sets trigger, to an
                        // empty string. So only a list that lacks this id leads to the failure
                        // below.
                        trigger =
                            TextEntry(boundProperties.get(), "trigger_description").value_or("");
                    }
                }
                if (!trigger) {
                    self.Fail("the desktop portal bound the session without the shortcut");
                    return;
                }
            }
            // bound receives "" when the desktop gave no trigger. The handler is copied first
            // because it may destroy the owner.
            if (self.handlers.bound) {
                const auto boundHandler = self.handlers.bound;
                boundHandler(trigger.value_or(""));
            }
        });
}

// Repeated calls do no further work, because each handle is cleared after its Close. The
// subscriptions are reset first, so the closing cannot bring a Closed signal back into this State.
void PortalShortcut::State::Release() {
    answer.Reset();
    sessionClosed.Reset();
    activation.Reset();
    if (!bus) {
        return;
    }
    // Fire and forget, but written out now: the process may be on its way out.
    if (!pendingRequest.empty()) {
        g_dbus_connection_call(bus.get(), kPortalName, pendingRequest.c_str(), kRequestInterface,
                               "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                               nullptr, nullptr);
        pendingRequest.clear();
    }
    if (!sessionHandle.empty()) {
        g_dbus_connection_call(bus.get(), kPortalName, sessionHandle.c_str(), kSessionInterface,
                               "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                               nullptr, nullptr);
        sessionHandle.clear();
    }
    // Blocks until the queued Close messages are written out, since no reply is awaited for them.
    g_dbus_connection_flush_sync(bus.get(), nullptr, nullptr);
}

// Acts at most once. The first call cancels, and that makes every later Fail, and every pending
// callback, return early.
void PortalShortcut::State::Fail(const std::string& reason) {
    if (Ended()) {
        return;
    }
    // Cancelled before Release, so anything the closing sets off already sees Ended.
    g_cancellable_cancel(cancellable.get());
    Release();
    // A copy: the handler may destroy the owner.
    const auto failed = handlers.failed;
    if (failed) {
        failed(reason);
    }
}

// State is filled in before Start. Start uses shared_from_this, which needs State to be owned by a
// shared_ptr, and make_shared has already done that.
PortalShortcut::PortalShortcut(Shortcut shortcut, std::string parentWindow, Handlers handlers)
    : m_state(std::make_shared<State>()) {
    m_state->shortcut = std::move(shortcut);
    m_state->parentWindow = std::move(parentWindow);
    m_state->handlers = std::move(handlers);
    m_state->Start();
}

// After a Fail, Ended is already true and Release has already run. Otherwise, cancelling here
// stops any later reply or signal from reaching handlers that may refer to the destroyed owner.
// State itself lives on while a pending call still holds it.
PortalShortcut::~PortalShortcut() {
    if (!m_state->Ended()) {
        g_cancellable_cancel(m_state->cancellable.get());
        m_state->Release();
    }
}

}  // namespace platform
