// The one write-all loop and the one piece-by-piece read loop, against real short writes and real
// interruptions: a pipe of one page, emptied slowly by another thread, while a third thread keeps
// sending the blocked writer (or reader) a signal whose handler was installed without
// SA_RESTART. A write that blocks is then cut short (some bytes moved) or fails with EINTR
// (none moved); the bare calls below show that both really happen here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/PieceIo.h"
#include "platform/UniqueFd.h"

using platform::PiecesEnd;
using platform::UniqueFd;

namespace {

std::atomic<int> g_signalsTaken{0};
static_assert(std::atomic<int>::is_always_lock_free, "touched in a signal handler");

void CountSignal(int) {
    g_signalsTaken.fetch_add(1, std::memory_order_relaxed);
}

// SIGUSR1 handled without SA_RESTART while this lives: a blocking call it interrupts returns
// what it moved so far, or fails with EINTR when that was nothing.
class InterruptingSignal {
public:
    InterruptingSignal() {
        struct sigaction action {};
        action.sa_handler = CountSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART
        EXPECT_EQ(::sigaction(SIGUSR1, &action, &m_previous), 0);
    }
    ~InterruptingSignal() { ::sigaction(SIGUSR1, &m_previous, nullptr); }

private:
    struct sigaction m_previous {};
};

// Sends SIGUSR1 to one thread, again and again, while this lives.
class Interrupter {
public:
    explicit Interrupter(pthread_t target)
        : m_thread([this, target] {
              while (!m_stop) {
                  ::pthread_kill(target, SIGUSR1);
                  std::this_thread::sleep_for(std::chrono::microseconds(50));
              }
          }) {}
    ~Interrupter() {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A pipe that holds one page, so that a larger write blocks until the reader catches up.
struct SmallPipe {
    UniqueFd readEnd;
    UniqueFd writeEnd;
};
SmallPipe MakeSmallPipe() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    SmallPipe pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
    EXPECT_GE(::fcntl(pipe.writeEnd.Get(), F_SETPIPE_SZ, 4096), 4096);
    return pipe;
}

// Bytes that show where each one belongs: a lost, doubled or moved piece changes the result.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
    }
    return bytes;
}

// Reads fd to its end in small pieces with pauses, so that a writer keeps waiting for room.
std::string ReadSlowly(int fd) {
    std::string got;
    char piece[512];
    for (;;) {
        const ssize_t n = ::read(fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return got;
        }
        got.append(piece, static_cast<std::size_t>(n));
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
}

// Writes bytes to fd slowly, in small pieces with pauses, so that a reader keeps waiting.
void WriteSlowly(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), std::min<std::size_t>(bytes.size(), 700));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ASSERT_GT(n, 0);
        bytes.remove_prefix(static_cast<std::size_t>(n));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

TEST(PieceIoTest, BareWritesHereAreCutShortAndInterrupted) {
    // The conditions the next test puts WriteAll through, shown with write() itself.
    const InterruptingSignal signal;
    SmallPipe pipe = MakeSmallPipe();
    std::thread reader([fd = pipe.readEnd.Get()] { ReadSlowly(fd); });
    int shortWrites = 0;
    int interrupted = 0;
    {
        const Interrupter interrupter(::pthread_self());
        const std::string chunk = Pattern(64 * 1024);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((shortWrites < 3 || interrupted < 3) && std::chrono::steady_clock::now() < end) {
            const ssize_t n = ::write(pipe.writeEnd.Get(), chunk.data(), chunk.size());
            if (n < 0) {
                if (errno != EINTR) {
                    ADD_FAILURE() << std::strerror(errno);
                    break;
                }
                ++interrupted;
            } else if (static_cast<std::size_t>(n) < chunk.size()) {
                ++shortWrites;
            }
        }
    }
    pipe.writeEnd.Close();
    reader.join();
    EXPECT_GE(shortWrites, 3);
    EXPECT_GE(interrupted, 3);
}

TEST(PieceIoTest, WriteAllHandsOverEveryByteThroughShortWritesAndInterruptions) {
    const InterruptingSignal signal;
    SmallPipe pipe = MakeSmallPipe();
    std::string received;
    std::thread reader([&received, fd = pipe.readEnd.Get()] { received = ReadSlowly(fd); });
    const std::string sent = Pattern(2 * 1024 * 1024 + 17);
    const int signalsBefore = g_signalsTaken;
    bool written = false;
    {
        const Interrupter interrupter(::pthread_self());
        written = platform::WriteAll(pipe.writeEnd.Get(), sent);
    }
    const int signalsDuring = g_signalsTaken - signalsBefore;
    pipe.writeEnd.Close();
    reader.join();
    EXPECT_TRUE(written) << std::strerror(errno);
    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent) << "the bytes arrived out of order or changed";
    // The writer was interrupted all through its wait for the slow reader.
    EXPECT_GT(signalsDuring, 100);
}

TEST(PieceIoTest, WriteAllReportsAFailureWithItsErrno) {
    const UniqueFd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(full);
    errno = 0;
    EXPECT_FALSE(platform::WriteAll(full.Get(), "no room"));
    EXPECT_EQ(errno, ENOSPC);

    const UniqueFd readOnly(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    errno = 0;
    EXPECT_FALSE(platform::WriteAll(readOnly.Get(), "not for writing"));
    EXPECT_EQ(errno, EBADF);

    // Nothing to write is done at once, whatever the descriptor.
    EXPECT_TRUE(platform::WriteAll(-1, ""));
}

TEST(PieceIoTest, ADescriptorIsReadWholeThroughInterruptions) {
    const InterruptingSignal signal;
    SmallPipe pipe = MakeSmallPipe();
    const std::string sent = Pattern(256 * 1024 + 3);
    std::thread writer([&pipe, &sent] {
        WriteSlowly(pipe.writeEnd.Get(), sent);
        pipe.writeEnd.Close();
    });
    std::string received;
    std::size_t largestPiece = 0;
    const int signalsBefore = g_signalsTaken;
    PiecesEnd end = PiecesEnd::Failed;
    {
        const Interrupter interrupter(::pthread_self());
        std::vector<char> buffer(1000);
        end = platform::ReadPieces(platform::DescriptorSource(pipe.readEnd.Get()), buffer,
                                   [&](std::string_view piece) {
                                       received.append(piece);
                                       largestPiece = std::max(largestPiece, piece.size());
                                       return true;
                                   });
    }
    const int signalsDuring = g_signalsTaken - signalsBefore;
    ReadSlowly(pipe.readEnd.Get());  // what a failed read left, so that the writer can end
    writer.join();
    EXPECT_EQ(end, PiecesEnd::End) << std::strerror(errno);
    EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size() << " bytes";
    EXPECT_LE(largestPiece, 1000u);
    // The reader waited for the slow writer, interrupted all the while.
    EXPECT_GT(signalsDuring, 100);
}

TEST(PieceIoTest, BareReadsHereAreInterrupted) {
    // The condition the previous test puts DescriptorSource through, shown with read() itself.
    const InterruptingSignal signal;
    SmallPipe pipe = MakeSmallPipe();
    const Interrupter interrupter(::pthread_self());
    char byte = 0;
    errno = 0;
    EXPECT_EQ(::read(pipe.readEnd.Get(), &byte, 1), -1);  // nothing is ever written
    EXPECT_EQ(errno, EINTR);
}

TEST(PieceIoTest, ReadingStopsWhenTheConsumerSaysSoAndReportsAFailedSource) {
    SmallPipe pipe = MakeSmallPipe();
    ASSERT_TRUE(platform::WriteAll(pipe.writeEnd.Get(), "abcdefghij"));
    std::vector<std::string> pieces;
    std::vector<char> buffer(4);
    EXPECT_EQ(platform::ReadPieces(platform::DescriptorSource(pipe.readEnd.Get()), buffer,
                                   [&](std::string_view piece) {
                                       pieces.emplace_back(piece);
                                       return pieces.size() < 2;
                                   }),
              PiecesEnd::Stopped);
    EXPECT_EQ(pieces, (std::vector<std::string>{"abcd", "efgh"}));

    errno = 0;
    EXPECT_EQ(platform::ReadPieces(platform::DescriptorSource(-1), buffer,
                                   [](std::string_view) { return true; }),
              PiecesEnd::Failed);
    EXPECT_EQ(errno, EBADF);
}

TEST(PieceIoTest, AnySourceIsReadInPiecesOfTheBuffer) {
    // A source that hands out a text a few bytes at a time, then fails.
    std::string_view text = "the body of an answer";
    bool failNow = false;
    const platform::PieceSource source = [&](std::span<char> buffer) -> std::optional<std::size_t> {
        if (failNow) {
            return std::nullopt;
        }
        const std::size_t n = std::min<std::size_t>({buffer.size(), text.size(), 3});
        text.copy(buffer.data(), n);
        text.remove_prefix(n);
        return n;
    };
    std::string received;
    std::vector<char> buffer(8);
    EXPECT_EQ(platform::ReadPieces(source, buffer,
                                   [&](std::string_view piece) {
                                       received.append(piece);
                                       return true;
                                   }),
              PiecesEnd::End);
    EXPECT_EQ(received, "the body of an answer");

    text = "cut off";
    received.clear();
    EXPECT_EQ(platform::ReadPieces(source, buffer,
                                   [&](std::string_view piece) {
                                       received.append(piece);
                                       failNow = true;
                                       return true;
                                   }),
              PiecesEnd::Failed);
    EXPECT_EQ(received, "cut");
}

}  // namespace
