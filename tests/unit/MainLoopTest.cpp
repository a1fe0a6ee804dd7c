// The main loop helpers, on a GLib main loop without any display.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/MainLoop.h"

using platform::RunOnMainThread;
using platform::SourceId;

namespace {

// Runs the default main context until done() or a second has passed.
template <typename Done>
bool IterateUntil(Done done) {
    const gint64 end = g_get_monotonic_time() + G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < end) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return done();
}

TEST(MainLoopTest, AWorkersTaskRunsOnTheMainThreadInOrder) {
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            RunOnMainThread([&, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        }
        RunOnMainThread([] { throw std::runtime_error("logged, not thrown through GLib"); });
    });
    worker.join();
    ASSERT_TRUE(IterateUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    for (const auto& id : threads) {
        EXPECT_EQ(id, mainThread);
    }
}

TEST(MainLoopTest, WaitingForAWorkerKeepsTheMainLoopRunning) {
    // Only a main loop that runs while the caller waits can make the timer tick.
    std::atomic<int> ticks{0};
    SourceId timer = SourceId::Timeout(5, [&] { return ++ticks > 0; });
    std::vector<int> handed;
    platform::RunOnWorkerAndWait([&] {
        RunOnMainThread([&] { handed.push_back(1); });
        const gint64 end = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
        while (ticks < 3 && g_get_monotonic_time() < end) {
            g_usleep(1000);
        }
        RunOnMainThread([&] { handed.push_back(2); });
    });
    EXPECT_GE(ticks, 3);
    // Everything the worker handed over has run by the time the wait ends.
    EXPECT_EQ(handed, (std::vector<int>{1, 2}));

    EXPECT_THROW(platform::RunOnWorkerAndWait([] { throw std::runtime_error("from the worker"); }),
                 std::runtime_error);
}

TEST(MainLoopTest, AWorkersResultReachesItsOwnerOnTheMainThread) {
    const std::thread::id mainThread = std::this_thread::get_id();
    platform::Workers workers;
    std::optional<std::thread::id> workedOn;
    std::optional<std::pair<int, std::thread::id>> handed;
    workers.Start(
        [&] {
            workedOn = std::this_thread::get_id();
            return 42;
        },
        [&](int result) {
            handed = {result, std::this_thread::get_id()};
        });
    bool voidDone = false;
    workers.Start([] {}, [&] { voidDone = true; });
    ASSERT_TRUE(IterateUntil([&] { return handed && voidDone; }));
    EXPECT_NE(*workedOn, mainThread);
    EXPECT_EQ(handed->first, 42);
    EXPECT_EQ(handed->second, mainThread);

    // A worker that throws is logged and hands nothing back; the next one still works.
    bool thrownDone = false;
    workers.Start([]() -> int { throw std::runtime_error("logged on the worker"); },
                  [&](int) { thrownDone = true; });
    bool afterDone = false;
    workers.Start([] {}, [&] { afterDone = true; });
    ASSERT_TRUE(IterateUntil([&] { return afterDone; }));
    IterateUntil([] { return false; });
    EXPECT_FALSE(thrownDone);
}

TEST(MainLoopTest, AWorkerThatFinishesAfterItsOwnerHasGoneHandsBackToNobody) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The worker hands back a copy of probe: once only the test holds it, the worker has ended
    // and the task that carried the result has run and been dropped.
    const auto probe = std::make_shared<int>(7);
    bool done = false;
    {
        platform::Workers workers;
        workers.Start(
            [released, probe] {
                released.wait();
                return probe;
            },
            [&](const std::shared_ptr<int>&) { done = true; });
    }  // the owner goes while the worker is still busy
    release.set_value();
    ASSERT_TRUE(IterateUntil([&] { return probe.use_count() == 1; }));
    EXPECT_FALSE(done) << "a result reached an owner that is gone";
}

TEST(MainLoopTest, ATimerRepeatsUntilItSaysStopOrItsHolderGoes) {
    int ticks = 0;
    SourceId timer = SourceId::Timeout(1, [&] { return ++ticks < 3; });
    ASSERT_TRUE(timer);
    ASSERT_TRUE(IterateUntil([&] { return !timer; }));
    EXPECT_EQ(ticks, 3);

    int stray = 0;
    {
        SourceId gone = SourceId::Timeout(1, [&] {
            ++stray;
            return true;
        });
        SourceId moved = std::move(gone);  // the source follows its holder
        EXPECT_FALSE(gone);
        EXPECT_TRUE(moved);
    }
    IterateUntil([] { return false; });
    EXPECT_EQ(stray, 0) << "a timer whose holder went never fires";
}

}  // namespace
