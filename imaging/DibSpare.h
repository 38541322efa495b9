#pragma once
// DibFree keeps the memory of the last large block freed for the next large block
// of about its size (see PackedDib.cpp): a fresh block is faulted in and cleared
// page by page by the system, which costs several times clearing memory already
// mapped. A kept block up to 256 MB stays mapped; the pages of a larger one are
// given back to the system lazily, when it needs them.

// Gives the kept memory back to the system at once.
void DibReleaseSpareMemory();
