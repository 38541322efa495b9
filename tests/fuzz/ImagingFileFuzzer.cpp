// Feeds arbitrary bytes to the imaging side's own files: the watermark picture (a
// bitmap file, read at each kind of transparency) and the kernel lists of the
// filter sheet. A kernel list that reads is written again and must read back the
// same. Built with libFuzzer, or linked into the corpus replay test.

#include "imaging/WatermarkBitmap.h"
#include "imageui/dialogs/KernelFiles.h"
#include "tests/fuzz/FuzzFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

void KernelFile(const FuzzFile& file)
{
    KernelList list;
    if (ReadKernelFile(file.Path(), list) != KernelFileStatus::Read)
        return;
    // The kernel page's editor shows every kernel as its grid.
    for (const KernelHandle& kernel : list) {
        KernelGridValues(kernel.get(), true);
        KernelGridValues(kernel.get(), false);
    }
    static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/kernelfuzz-XXXXXX")
                                                                         : QDir::tempPath() + QStringLiteral("/kernelfuzz-XXXXXX"));
    const QString path = folder.filePath(QStringLiteral("kernels.dat"));
    Require(WriteKernelFile(path, list), "a kernel list that was read cannot be written");
    KernelList again;
    Require(ReadKernelFile(path, again) == KernelFileStatus::Read, "a written kernel list does not read");
    Require(again.size() == list.size(), "a written kernel list reads back another count");
    for (std::size_t i = 0; i < list.size(); ++i)
        Require(KernelName(again[i].get()) == KernelName(list[i].get()), "a written kernel reads back another name");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    for (int transparency : {0, 50}) {
        DibHandle picture;
        ReadWatermarkBitmap(data, size, transparency, picture);
    }
    const FuzzFile file(data, size);
    if (file.Ok())
        KernelFile(file);
    return 0;
}
