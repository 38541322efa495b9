/*
 * Finds the module's file in a short list of folders, loads it and looks up calls in it by name.
 * OpenModuleFile takes the folders in order and settles on the first that holds the file; the
 * handle it returns is what ModuleCall needs. Failures go to standard error and come back as null.
 */
#include "libs/ostimar/ModuleFile.h"

#include "platform/InstallLayout.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace ostimar {

namespace {

constexpr const char* kFileName = NORVANE_OSTIMAR_MODULE;

// The folder of the running program, from the system's link to its file.
std::string ProgramFolder()
{
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string file(path, std::size_t(length));
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

// Search order: the program's own folder, its library folder, then $NORVANE_BIN_DIR if set and not
// empty.
std::vector<std::string> Folders()
{
    std::vector<std::string> folders;
    if (const std::string folder = ProgramFolder(); !folder.empty()) {
        folders.push_back(folder);
        folders.push_back(folder + '/' + install_layout::kLibraryFolder);
    }
    if (const char* bin = std::getenv("NORVANE_BIN_DIR"); bin && *bin)
        folders.emplace_back(bin);
    return folders;
}

} // namespace

void* OpenModuleFile()
{
    std::string looked;
    for (const std::string& folder : Folders()) {
        const std::string path = folder + '/' + kFileName;
        if (::access(path.c_str(), F_OK) != 0) {
            looked += (looked.empty() ? "" : ", ") + folder;
            // Only a missing file moves the search on. One that exists but does not load ends it
            // below, so the message names the real cause instead of "missing".
            continue;
        }
        // RTLD_NOW: the module's own bindings are made here, not by the first
        // call of each function on whatever thread makes it.
        if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
            return module;
        const char* reason = ::dlerror();
        std::fprintf(stderr, "Image-processing library %s does not load: %s\n", path.c_str(),
                     reason ? reason : "no reason given");
        return nullptr;
    }
    std::fprintf(stderr, "Image-processing library %s is missing (looked in %s)\n", kFileName,
                 looked.empty() ? "no folder" : looked.c_str());
    return nullptr;
}

void* ModuleCall(void* module, const char* name)
{
    void* call = ::dlsym(module, name);
    if (!call)
        std::fprintf(stderr, "Image-processing library %s lacks %s\n", kFileName, name);
    return call;
}

} // namespace ostimar
