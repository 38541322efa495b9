#pragma once
// Dark- and flat-field files (".dfc", ".ffc"): an 8-byte signature, the window
// size, the channel count and the averaged samples as 32-bit floats, all
// little-endian. Written to a temporary file first, so a failed write never
// replaces a good file.

#include "libs/wrenlox/FramePipeline.h"

#include <filesystem>

namespace wrenlox {

bool WriteFieldFile(const std::filesystem::path& path, const FieldData& field, bool dark);
// 1 read, 0 the file is not a field file of this kind, -1 it cannot be read.
int ReadFieldFile(const std::filesystem::path& path, bool dark, FieldData& field);

// Writes bytes to `path` through a temporary file in the same folder.
bool WriteFileAtomically(const std::filesystem::path& path, const void* data, std::size_t size);

std::filesystem::path PathFromUtf16(const char16_t* path);

} // namespace wrenlox
