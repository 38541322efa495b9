/*
 * Moves whole blocks between memory and a given file position with pread and pwrite. Both public
 * functions give one loop a lambda that makes the system call, and the loop goes on from where a
 * short transfer stopped.
 */
#include "platform/PositionalIo.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace {

// Calls `transfer(at, count, offset)` until every byte has gone, each call for at
// most 1 GiB; a call a signal interrupted is repeated.
template <class Byte, class Transfer>
bool TransferFully(Byte* at, std::size_t bytes, std::uint64_t offset, Transfer transfer)
{
    constexpr std::size_t kMostPerCall = std::size_t(1) << 30;
    while (bytes > 0) {
        const ssize_t n = transfer(at, std::min(bytes, kMostPerCall), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means no progress, such as a read at the end of the file; bytes moved by earlier
        // rounds stay moved.
        if (n <= 0)
            return false;
        // If 100 bytes are wanted at offset 10 and 60 arrive, the next round asks for 40 at offset
        // 70.
        at += n;
        bytes -= std::size_t(n);
        offset += std::uint64_t(n);
    }
    return true;
}

} // namespace

bool ReadFullyAt(int fd, void* out, std::size_t bytes, std::uint64_t offset)
{
    return TransferFully(static_cast<char*>(out), bytes, offset,
                         [fd](char* at, std::size_t count, off_t from) { return ::pread(fd, at, count, from); });
}

bool WriteFullyAt(int fd, const void* data, std::size_t bytes, std::uint64_t offset)
{
    return TransferFully(static_cast<const char*>(data), bytes, offset,
                         [fd](const char* at, std::size_t count, off_t to) { return ::pwrite(fd, at, count, to); });
}
