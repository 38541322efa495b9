#pragma once
// Whole reads and writes at a file position, for the FITS reader and writer, the
// SER movie code and the video muxer's file: a transfer cut short (a signal, a
// large block) goes on where it stopped until the block is done.

#include <cstddef>
#include <cstdint>

// Reads exactly `bytes` bytes at `offset`; false on an error or at the end of the
// file.
bool ReadFullyAt(int fd, void* out, std::size_t bytes, std::uint64_t offset);

// Writes all `bytes` bytes at `offset`; false on an error or when the file takes
// no more.
bool WriteFullyAt(int fd, const void* data, std::size_t bytes, std::uint64_t offset);
