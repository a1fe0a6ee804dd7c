/*
 * Descriptor I/O in pieces. WriteAll loops write(2) until every byte is written. ReadPieces drives
 * any PieceSource, such as DescriptorSource's read(2) wrapper, and hands each filled part of one
 * reused buffer to a consumer.
 */
#include "platform/PieceIo.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            // No progress and no error: taken as a full device (as gnulib's full_write does),
            // rather than trying forever.
            errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

PiecesEnd ReadPieces(const PieceSource& source, std::span<char> buffer,
                     const PieceConsumer& consume) {
    for (;;) {
        const std::optional<std::size_t> n = source(buffer);
        if (!n) {
            return PiecesEnd::Failed;
        }
        // A source that fills nothing means the end, and an empty buffer would always report that.
        if (*n == 0) {
            return PiecesEnd::End;
        }
        // The piece views the shared buffer, which the next read overwrites, so consume must copy
        // whatever it keeps.
        if (!consume({buffer.data(), *n})) {
            return PiecesEnd::Stopped;
        }
    }
}

PieceSource DescriptorSource(int fd) {
    return [fd](std::span<char> buffer) -> std::optional<std::size_t> {
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            // At end of file read returns 0, which ReadPieces takes as End.
            if (n >= 0) {
                return static_cast<std::size_t>(n);
            }
            if (errno != EINTR) {
                return std::nullopt;
            }
        }
    };
}

}  // namespace platform
