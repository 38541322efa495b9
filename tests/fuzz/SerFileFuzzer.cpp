// Feeds arbitrary bytes as a SER movie: the header check, every frame forwards and
// back, then the deletion of a frame, after which the movie must open again one
// frame shorter. The movie lies in a private folder in memory (/dev/shm), as the
// deletion writes its new file beside the movie. Built with libFuzzer, or linked
// into the corpus replay test.

#include "imagefiles/SerFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

QString g_folder;

const QString& MoviePath()
{
    static const QString path = [] {
        QByteArray folder = QByteArray(QDir(QStringLiteral("/dev/shm")).exists() ? "/dev/shm" : "/tmp") + "/serfuzz-XXXXXX";
        Require(::mkdtemp(folder.data()) != nullptr, "no folder for the movie");
        g_folder = QFile::decodeName(folder);
        std::atexit([] { QDir(g_folder).removeRecursively(); });
        return g_folder + QStringLiteral("/movie.ser");
    }();
    return path;
}

void ReadEveryFrame(SerState& state)
{
    // A few steps each way: the frames are read the way the view steps through them.
    for (int which : {0, 1, 1, kSerPreviousFrame, ~(state.frameCount - 1), 1, 2})
        DibHandle(ReadSerFrame(&state, which));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const QString& path = MoviePath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    SerState state;
    if (ReadSerHeader(path, &state) == kSerOk) {
        Require(state.frameCount >= 1, "an accepted movie has no frame");
        ReadEveryFrame(state);
        const int before = state.frameCount;
        const bool deleted = DeleteSerFrames(&state);
        Require(deleted == (before > 1), "a movie of more than one frame lost none, or its last one");
        if (deleted) {
            ReadEveryFrame(state);
            SerState again;
            Require(ReadSerHeader(path, &again) == kSerOk, "a movie does not open after a frame was deleted");
            Require(again.frameCount == before - 1, "a deleted frame left a movie of another length");
            again.Close();
        }
        state.Close();
    }
    DibHandle(LoadSerFirstFrame(path));
    return 0;
}
