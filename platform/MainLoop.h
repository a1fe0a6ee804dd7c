#pragma once

#include <glib.h>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

// The main loop's sources as owned values: timers that stop when their owner goes, and the one
// way for a worker thread to hand work back to the main thread.

namespace platform {

// Owns one GLib source id and removes the source when it goes or is reset, so a callback can
// never reach an object that is gone. Empty when no source runs.
class SourceId {
public:
    SourceId() = default;
    SourceId(const SourceId&) = delete;
    SourceId& operator=(const SourceId&) = delete;
    SourceId(SourceId&& other) noexcept;
    SourceId& operator=(SourceId&& other) noexcept;
    ~SourceId() { Reset(); }

    // Calls tick on the main thread after intervalMs and again every intervalMs for as long as
    // it returns true; false stops the timer (and empties this holder). An exception thrown by
    // tick is logged and stops the timer.
    static SourceId Timeout(guint intervalMs, std::function<bool()> tick);
    // Calls ended on the main thread with the wait status once child process pid has ended,
    // and reaps it. pid must be a child of this process that nothing else waits for.
    static SourceId ChildWatch(int pid, std::function<void(int status)> ended);

    explicit operator bool() const { return m_state != nullptr; }
    // Stops the source, if one runs.
    void Reset();

private:
    struct State;
    State* m_state = nullptr;  // shared with the running source, which frees it
};

// Runs task on the main thread (the thread running the default main context), from any thread,
// as soon as the main loop is back; tasks run in the order they were given. An exception thrown
// by task is logged. Workers hand their results to windows only through this.
void RunOnMainThread(std::function<void()> task);

// Work an owner (a window, say) starts on worker threads. Each result reaches the owner on the
// main thread, and only while this object lives: an owner that holds one as a member and
// starts its workers here never hears from a worker that finishes after it has gone. Workers
// are not waited for; they must not touch the owner, only hand back what they made.
class Workers {
public:
    Workers() = default;
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    // Results of workers still running are dropped from here on.
    ~Workers() = default;

    // Runs work() on a new worker thread, then done(result) on the main thread (done() for a
    // work without result), unless this object has gone by then. The result must be copyable.
    // An exception thrown by work is logged, and done is then not called; one thrown by done
    // is logged as RunOnMainThread's are.
    template <typename Work, typename Done>
    void Start(Work work, Done done) {
        std::weak_ptr<const char> alive = m_alive;
        StartThread([work = std::move(work), done = std::move(done), alive]() mutable {
            if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
                work();
                RunOnMainThread([done = std::move(done), alive]() mutable {
                    if (!alive.expired()) {
                        done();
                    }
                });
            } else {
                RunOnMainThread([done = std::move(done), alive, result = work()]() mutable {
                    if (!alive.expired()) {
                        done(std::move(result));
                    }
                });
            }
        });
    }

private:
    // Starts a detached thread that runs body and logs what it throws.
    static void StartThread(std::function<void()> body);

    // Only its weak copies travel to the workers: expired once this object has gone. Created
    // and released on the main thread, where the results are looked at.
    std::shared_ptr<const char> m_alive = std::make_shared<const char>('\0');
};

// Runs work on a worker thread and returns once it has finished, running the main loop
// meanwhile: a caller on the main thread waits, but windows keep painting and every task the
// worker hands over with RunOnMainThread has run by the time this returns. An exception thrown
// by work is thrown again here.
void RunOnWorkerAndWait(std::function<void()> work);

}  // namespace platform
