#include "platform/MainLoop.h"

#include <exception>
#include <thread>
#include <utility>

#include "platform/CallbackGuard.h"
#include "platform/GLibHandles.h"

namespace platform {

// Lives as long as the source: the source's destroy notice frees it. The holder only clears
// its pointer, so a source that ends by itself and a holder that goes never free it twice.
struct SourceId::State {
    std::function<bool()> tick;
    std::function<void(int)> childEnded;
    SourceId* holder = nullptr;
    guint id = 0;

    static void OnChildEnded(GPid, gint status, gpointer data) {
        auto* state = static_cast<State*>(data);
        GuardCallback([&] { state->childEnded(status); });
    }

    static gboolean OnTick(gpointer data) {
        auto* state = static_cast<State*>(data);
        const bool again = GuardCallback(false, [&] { return state->tick(); });
        return again ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    }
    static void OnDestroy(gpointer data) {
        auto* state = static_cast<State*>(data);
        if (state->holder != nullptr) {
            state->holder->m_state = nullptr;
        }
        delete state;
    }
};

SourceId::SourceId(SourceId&& other) noexcept : m_state(std::exchange(other.m_state, nullptr)) {
    if (m_state != nullptr) {
        m_state->holder = this;
    }
}

SourceId& SourceId::operator=(SourceId&& other) noexcept {
    if (this != &other) {
        Reset();
        m_state = std::exchange(other.m_state, nullptr);
        if (m_state != nullptr) {
            m_state->holder = this;
        }
    }
    return *this;
}

SourceId SourceId::Timeout(guint intervalMs, std::function<bool()> tick) {
    SourceId source;
    auto* state = new State{std::move(tick), {}, nullptr, 0};
    state->id = g_timeout_add_full(G_PRIORITY_DEFAULT, intervalMs, &State::OnTick, state,
                                   &State::OnDestroy);
    source.m_state = state;
    state->holder = &source;
    return source;  // the move constructor points the state at its final holder
}

SourceId SourceId::ChildWatch(int pid, std::function<void(int status)> ended) {
    SourceId source;
    auto* state = new State{{}, std::move(ended), nullptr, 0};
    state->id = g_child_watch_add_full(G_PRIORITY_DEFAULT, static_cast<GPid>(pid),
                                       &State::OnChildEnded, state, &State::OnDestroy);
    source.m_state = state;
    state->holder = &source;
    return source;
}

void SourceId::Reset() {
    if (m_state != nullptr) {
        State* state = std::exchange(m_state, nullptr);
        state->holder = nullptr;
        g_source_remove(state->id);  // runs OnDestroy, which frees the state
    }
}

namespace {

gboolean RunTask(gpointer data) {
    auto* task = static_cast<std::function<void()>*>(data);
    GuardCallback([&] { (*task)(); });
    return G_SOURCE_REMOVE;
}

void DeleteTask(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void RunOnMainThread(std::function<void()> task) {
    // Always queued: g_main_context_invoke would run the task on a worker that finds the main
    // context free at that moment.
    g_idle_add_full(G_PRIORITY_DEFAULT, RunTask, new std::function<void()>(std::move(task)),
                    DeleteTask);
}

void Workers::StartThread(std::function<void()> body) {
    std::thread([body = std::move(body)] {
        try {
            body();
        } catch (const std::exception& error) {
            g_critical("unexpected error in a worker: %s", error.what());
        } catch (...) {
            g_critical("unexpected error in a worker");
        }
    }).detach();
}

void RunOnWorkerAndWait(std::function<void()> work) {
    GMainLoopPtr loop(g_main_loop_new(nullptr, FALSE));
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued after every task the work handed over, so those run first.
        RunOnMainThread([&loop] { g_main_loop_quit(loop.get()); });
    });
    g_main_loop_run(loop.get());
    worker.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace platform
