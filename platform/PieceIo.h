#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

// Bytes moved piece by piece: the one loop that writes the whole of a buffer and the one that
// reads a source in pieces. Files, pipes and the HTTP body all go through these two.

namespace platform {

// Writes all of bytes to fd: a write interrupted by a signal (EINTR) is made again, and a short
// write goes on with the rest. False when a write fails; errno then tells why, and what was
// written before stays written. A write that takes nothing fails with ENOSPC.
bool WriteAll(int fd, std::string_view bytes);

// Fills the start of buffer with the source's next bytes: how many, 0 at the end, nothing when
// the source failed (the source keeps why).
using PieceSource = std::function<std::optional<std::size_t>(std::span<char> buffer)>;
// Takes one piece; false stops the reading.
using PieceConsumer = std::function<bool(std::string_view piece)>;

enum class PiecesEnd {
    End,      // the source had no more bytes
    Stopped,  // consume returned false
    Failed,   // the source failed
};

// Reads source into buffer piece by piece and hands each piece to consume, until the source
// ends or fails or consume returns false. buffer must not be empty.
PiecesEnd ReadPieces(const PieceSource& source, std::span<char> buffer,
                     const PieceConsumer& consume);

// fd's bytes as a source: read(2), made again after EINTR. When it fails, errno tells why
// (ReadPieces runs nothing after the failed read).
PieceSource DescriptorSource(int fd);

}  // namespace platform
