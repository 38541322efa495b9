#pragma once
// A system library opened the first time it is needed instead of by the loader at
// start-up. Large libraries that serve one command (video, network, FITS) drag
// dozens of their own dependencies in with them; linked directly, the loader maps
// and relocates them all before the program's first line runs. Their users keep
// a table of function pointers and fill it through Bind() once Load() succeeds.
//
// Header-only and free of Qt, so the maker's libraries and the camera SDKs can use
// it as well as the program.

#include <dlfcn.h>

#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class LazyLibrary
{
public:
    // The names are tried in order with the system's search path; give the
    // versioned file name (libfoo.so.N) first, since the bare name exists only
    // where the development package is installed.
    LazyLibrary(std::initializer_list<const char*> fileNames)
        : m_fileNames(fileNames.begin(), fileNames.end())
    {
    }
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // Safe from any thread; the library stays open for the rest of the process,
    // as it would have when linked.
    bool Load()
    {
        std::call_once(m_once, [this] { Open(); });
        return m_handle != nullptr;
    }

    // Null when the library did not load or lacks the name; Error() says why.
    void* Symbol(const char* name)
    {
        if (!Load())
            return nullptr;
        void* address = ::dlsym(m_handle, name);
        if (!address) {
            std::lock_guard lock(m_errorMutex);
            if (m_error.empty())
                m_error = std::string(name) + " is missing from " + m_loadedName;
        }
        return address;
    }

    // Fills one entry of a function table; false when the name is missing.
    template <class Fn>
    bool Bind(Fn& entry, const char* name)
    {
        entry = reinterpret_cast<Fn>(Symbol(name));
        return entry != nullptr;
    }

    std::string Error() const
    {
        std::lock_guard lock(m_errorMutex);
        return m_error;
    }

private:
    void Open()
    {
        std::string reasons;
        for (const std::string& name : m_fileNames) {
            if ((m_handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL))) {
                m_loadedName = name;
                return;
            }
            const char* reason = ::dlerror();
            if (!reasons.empty())
                reasons += "; ";
            reasons += reason ? reason : name + ": cannot be opened";
        }
        std::lock_guard lock(m_errorMutex);
        m_error = reasons;
    }

    std::vector<std::string> m_fileNames;
    std::once_flag m_once;
    void* m_handle = nullptr;
    std::string m_loadedName;
    mutable std::mutex m_errorMutex;
    std::string m_error;
};

} // namespace platform
