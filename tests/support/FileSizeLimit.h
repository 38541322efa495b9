#pragma once
// A disk that fills up, for the calling process: while the object lives no file it
// writes grows past `bytes` (RLIMIT_FSIZE), and a write beyond fails with EFBIG as
// on a full disk instead of ending the process with SIGXFSZ.

#include <sys/resource.h>

#include <csignal>

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_saved.rlim_max};
        m_holds = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() { Release(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool Holds() const { return m_holds; }
    // Lifts the limit early (before tools are started that inherit it).
    void Release()
    {
        if (m_released)
            return;
        m_released = true;
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
    bool m_holds = false;
    bool m_released = false;
};
