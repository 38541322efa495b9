#pragma once
// The file of the image-processing library's module (libnorvane_ostimar.so), as the
// program's stubs open it: beside the program, as a build keeps it, or in the
// installed copy's folder of libraries (platform/InstallLayout.h), else in
// $NORVANE_BIN_DIR, the build's folder of programs, for programs that run from a
// folder of their own (the tests).

namespace ostimar {

// Opens the module with every binding made now, on the calling thread. Null when it
// cannot be had, after a line on standard error naming the file and why.
void* OpenModuleFile();

// The address of a call in the opened module; null, after a line on standard error
// naming the call and the file, when the module lacks it.
void* ModuleCall(void* module, const char* name);

} // namespace ostimar
