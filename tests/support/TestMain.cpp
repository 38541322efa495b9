// Entry point of every test program: a private temporary home, then the
// application object (a QApplication on the offscreen platform for widget tests),
// then the tests.

#include "platform/ThreadHandOff.h"

#include <gtest/gtest.h>

#ifdef NORVANE_APP_TEST
#include "app/ScopeApp.h"
#endif

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <tuple>

#if defined(NORVANE_THREAD_SANITIZER)
#include <cerrno>
#include <cstdarg>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

// Races inside libraries we do not build (Qt, FFmpeg, the system's) are listed in
// the suppressions file; TSAN_OPTIONS may add to this.
extern "C" const char* __tsan_default_options()
{
    return "suppressions=" NORVANE_TEST_SOURCE_DIR "/tests/tsan.supp second_deadlock_stack=1";
}

// QProcess starts its child with clone(CLONE_VM | CLONE_VFORK): until its exec the
// child runs the sanitizer's interceptors on the parent thread's own state, and
// afterwards the sanitizer no longer sees that thread's locks, so every later
// test reports races that are none. Under the sanitizer the tests' processes are
// started by fork instead, which it follows; QProcess notices no difference.
// GoogleTest's death tests clone with no sharing at all (a signal only), which is
// a fork already: they are started by fork too. Any other sharing is refused, so
// that a library that needs it fails plainly rather than running unseen.
extern "C" int clone(int (*childMain)(void*), void* stack, int flags, void* argument, ...)
{
    (void)stack;
    constexpr int kVfork = CLONE_VM | CLONE_VFORK;
    const int sharing = flags & kVfork;
    if ((sharing != 0 && sharing != kVfork) || (flags & ~(kVfork | CLONE_PIDFD | CSIGNAL)) != 0) {
        errno = ENOSYS;
        return -1;
    }
    int* pidfd = nullptr;
    if (flags & CLONE_PIDFD) {
        va_list rest;
        va_start(rest, argument);
        pidfd = va_arg(rest, int*);
        va_end(rest);
    }
    const pid_t pid = fork();
    if (pid == 0)
        _exit(childMain(argument));
    if (pid > 0 && pidfd)
        *pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    return pid;
}
#endif

#if defined(__SANITIZE_ADDRESS__)
#define NORVANE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NORVANE_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(NORVANE_ADDRESS_SANITIZER)
// The OpenCL runtime that OpenCV loads (pocl) runs LLVM on its worker threads, and
// LLVM puts in an alternate signal stack of its own, taken from the heap. At the
// thread's end the sanitizer unmaps whatever alternate stack is in place, cannot
// unmap heap memory and aborts the test. Without an alternate stack of its own the
// sanitizer leaves the one it finds alone; it then cannot report a stack overflow
// in detail, which a crash still shows. ASAN_OPTIONS may add to this.
extern "C" const char* __asan_default_options()
{
    return "use_sigaltstack=0";
}

// A library a test loads and unloads (the OpenGL driver under a surface plot, a
// camera SDK) may keep blocks in its own globals; once it is unmapped, the leak
// checker no longer sees those globals and reports the blocks as leaked, from an
// "<unknown module>" that no suppression can name. Under the sanitizer libraries
// therefore stay loaded for the life of the test program: this definition takes
// the place of the system's for every library the program loads.
extern "C" int dlclose(void*)
{
    return 0;
}

// Leaks inside libraries we do not build are listed in the suppressions file;
// LSAN_OPTIONS may add to this.
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" NORVANE_TEST_SOURCE_DIR "/tests/lsan.supp";
}
#endif

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);

    QTemporaryDir home(QDir::tempPath() + "/norvane-test-XXXXXX");
    if (!home.isValid())
        return 2;
    const QString root = home.path();
    for (const char* sub : {"config", "data", "cache", "tmp", "runtime", "Documents"})
        QDir().mkpath(root + '/' + sub);
    QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (root + "/cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toUtf8());
    qputenv("NORVANE_SYSTEM_STORE", (root + "/config/system.reg").toUtf8());
    if (qEnvironmentVariableIsEmpty("NORVANE_BIN_DIR"))
        qputenv("NORVANE_BIN_DIR", NORVANE_TEST_BIN_DIR);
    if (qEnvironmentVariableIsEmpty("NORVANE_SOURCE_DIR"))
        qputenv("NORVANE_SOURCE_DIR", NORVANE_TEST_SOURCE_DIR);
#if defined(NORVANE_ADDRESS_SANITIZER)
    // The program and the probes some tests start are sanitized too, load the same
    // OpenCL runtime and the same libraries, but have no default options of their
    // own: they get the same settings through the environment they inherit.
    for (const auto& [name, option, ours] : {std::tuple{"ASAN_OPTIONS", "use_sigaltstack", __asan_default_options()},
                                             std::tuple{"LSAN_OPTIONS", "suppressions", __lsan_default_options()}}) {
        const QByteArray options = qgetenv(name);
        if (!options.contains(option))
            qputenv(name, options.isEmpty() ? QByteArray(ours) : options + ':' + ours);
    }
#endif
    const QByteArray outerTmp = qgetenv("TMPDIR");
    // A test that runs again in a child process of this program gives it this folder
    // (tests/support/ProgramFixture.cpp).
    qputenv("NORVANE_TEST_OUTER_TMPDIR", QDir::tempPath().toUtf8());
    qputenv("TMPDIR", (root + "/tmp").toUtf8());

    // The tests that need a display ask for xcb (X11_TESTS in cmake/NorvaneBuild.cmake).
    // Without a display Qt would abort; on the offscreen platform they say what
    // they miss.
    if (qgetenv("QT_QPA_PLATFORM") == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // OpenGL pictures are drawn by Mesa's software renderer, the same on every machine.
    if (qgetenv("QT_QPA_PLATFORM") == "xcb" && qEnvironmentVariableIsEmpty("LIBGL_ALWAYS_SOFTWARE"))
        qputenv("LIBGL_ALWAYS_SOFTWARE", "1");

#if defined(NORVANE_APP_TEST)
    // The application object itself, without its start-up.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = std::make_unique<CScopeApp>(argc, argv);
#elif defined(NORVANE_GUI_TEST)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = std::make_unique<QApplication>(argc, argv);
#else
    auto app = std::make_unique<QCoreApplication>(argc, argv);
#endif
    const int result = RUN_ALL_TESTS();
    app.reset();
    // The temporary home is removed with `home`, which was made in the outer TMPDIR.
    if (outerTmp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", outerTmp);
    return result;
}
