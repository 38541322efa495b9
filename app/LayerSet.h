#pragma once
// The measurement layers of one image and their storage as one measurement block:
// a 16-byte format id (one per version of the block), the MD5 digest of the rest,
// the block's total size, the layer count, the current layer, a stored value and,
// from version 5 on, the pixel size, followed by the layer records.
//
// The layers themselves are not read yet: a set keeps the block it was given as it
// came, with its checked header, and gives it back byte for byte when the image is
// saved, so that nothing measured on an image is lost on its way through the
// program.
//
// The sets live in the shared core because the image views hold one each and the
// loaders fill them; the measurement panes and tools above the views work on them.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

class QIODevice;

inline constexpr std::size_t kMsmHeadSize = 36;     // format id, digest, total size
inline constexpr std::size_t kMsmHeaderSize = 56;   // the whole header from version 5 on
inline constexpr int kMsmWrittenVersion = 19;

struct LayerSet
{
    // Pixels per unit; at or below DBL_EPSILON the image is uncalibrated.
    double resolution = 0.0;
    // The block the set was read from, whole; empty for a set without one.
    std::vector<std::uint8_t> block;
};

// The version 1-19 of a block's format id, or 0 for an id of no version.
int MsmBlockVersion(const std::uint8_t* formatId);

// Empties the set (the resolution stays).
void LayerSetClear(LayerSet* set);
// Number of layers of the set.
std::uint32_t LayerSetLayerCount(const LayerSet* set);
void LayerSetSetResolution(LayerSet* set, double resolution);

// Replaces the set's layers by those of the block at `block`, of which `available`
// bytes are readable; from version 5 on the block's pixel size becomes the set's.
// A format id of no version shows "ids_errorfile", a wrong digest or a block that
// claims more bytes than there are "ids_errordata"; the set is then unchanged.
// A block too short for its own header clears the set and shows "ids_errordata".
// The caller keeps the block.
bool LayerSetParseMsm(LayerSet* set, const void* block, std::size_t available);

// Read one block at the position of an open file and parse it. A head that is
// short or whose size is below 36 or beyond the end of the file, and a short body,
// show "ids_errordata" (stop icon); a read error of the device ends silently.
bool LayerSetReadMsmFile(LayerSet* set, QIODevice* file);
bool LayerSetReadMsmStdio(LayerSet* set, std::FILE* stream);

// The byte size of the set's block, and the block itself written into a buffer of
// that size: the block the set was read from, else an empty block of the current
// version holding the set's pixel size.
std::uint32_t LayerSetGetMsmSize(const LayerSet* set);
bool LayerSetWriteMsm(const LayerSet* set, void* buffer);

// The set the measurement panes show; null when none.
void SetActiveLayerSet(LayerSet* set);
LayerSet* ActiveLayerSet();
