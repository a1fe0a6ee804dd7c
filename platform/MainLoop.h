#pragma once

#include <glib.h>

#include <functional>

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

// Runs work on a worker thread and returns once it has finished, running the main loop
// meanwhile: a caller on the main thread waits, but windows keep painting and every task the
// worker hands over with RunOnMainThread has run by the time this returns. An exception thrown
// by work is thrown again here.
void RunOnWorkerAndWait(std::function<void()> work);

}  // namespace platform
