#pragma once
// The fuzz input as a file, for readers that take a path: an anonymous memory file
// named through /proc, gone when the object is.

#include <QString>

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

class FuzzFile
{
public:
    FuzzFile(const std::uint8_t* data, std::size_t size)
    {
        m_fd = memfd_create("fuzz", 0);
        if (m_fd >= 0 && write(m_fd, data, size) != ssize_t(size)) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~FuzzFile()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FuzzFile(const FuzzFile&) = delete;
    FuzzFile& operator=(const FuzzFile&) = delete;

    bool Ok() const { return m_fd >= 0; }
    QString Path() const { return QStringLiteral("/proc/self/fd/%1").arg(m_fd); }

private:
    int m_fd = -1;
};
