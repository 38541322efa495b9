#pragma once
// Loads a camera SDK the way the program does: by file name from the folder of the
// built program, with entry points looked up by name.

#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>

#include <dlfcn.h>
#include <string>

class SdkLibrary
{
public:
    explicit SdkLibrary(const char* fileName)
    {
        // ctest hands the test programs NORVANE_BIN_DIR; run by hand they find the
        // folder beside their own.
        QString dir = BinDir();
        if (dir.isEmpty())
            dir = QCoreApplication::applicationDirPath() + "/../bin";
        const std::string path = dir.toStdString() + "/" + fileName;
        m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            m_error = dlerror();
    }
    ~SdkLibrary()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    SdkLibrary(const SdkLibrary&) = delete;
    SdkLibrary& operator=(const SdkLibrary&) = delete;

    bool loaded() const { return m_handle != nullptr; }
    const std::string& error() const { return m_error; }
    template <class Fn>
    Fn entry(const char* name) const
    {
        return m_handle ? reinterpret_cast<Fn>(dlsym(m_handle, name)) : nullptr;
    }

private:
    void* m_handle = nullptr;
    std::string m_error;
};
