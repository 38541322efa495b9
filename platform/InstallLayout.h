#pragma once
// Where an installed copy of the program keeps its files, relative to the folder of
// its programs (<prefix>/bin): the libraries it opens by name (the camera SDKs and
// the image-processing module) and its data (brand, splash and dye files, the
// interface texts, the report templates). A build keeps all of these in its one
// folder of programs or beside it, and the program looks there first; the install
// rules (cmake/Install.cmake) put the files in these folders.

namespace install_layout {

inline constexpr char kLibraryFolder[] = "../lib/norvane";
inline constexpr char kDataFolder[] = "../share/norvane";

} // namespace install_layout
