/*
 * Reads whole files into an image record and makes paths for temporary files. ReadFileBytes does
 * the work silently and reports how it ended, while LoadFileBytes adds the error box for a file
 * that could not be opened. The reason travels between them in errno, so nothing may overwrite it
 * on the way.
 */
#include "core/DbImage.h"

#include "core/BrandInfo.h"
#include "core/ErrorBoxes.h"
#include "platform/KnownFolders.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileLoad ReadFileBytes(DbImage& image, const QString& path)
{
    image.FreeData();
    const QByteArray native = QFile::encodeName(path);
    errno = 0;
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FileLoad::OpenFailed;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // When fstat worked but the path is a folder or a device, errno is normally still 0 and
        // EISDIR stands in. The code is kept aside because close may change errno.
        const int code = errno ? errno : EISDIR;
        ::close(fd);
        errno = code;
        return FileLoad::OpenFailed;
    }
    if (info.st_size <= 0) {
        ::close(fd);
        return FileLoad::Empty;
    }
    const std::uint64_t size = std::uint64_t(info.st_size);
    std::unique_ptr<std::uint8_t[]> data(new (std::nothrow) std::uint8_t[size]);
    if (!data) {
        ::close(fd);
        errno = ENOMEM;
        return FileLoad::OpenFailed;
    }
    std::uint64_t done = 0;
    // One read may return less than asked (above 2 GiB it always does).
    while (done < size) {
        // Asks for at most 1 GiB at a time: a file of 2.5 GiB takes at least three reads.
        const ssize_t got =
            ::read(fd, data.get() + done, std::size_t(std::min<std::uint64_t>(size - done, std::uint64_t(1) << 30)));
        // An error and an early end of file both stop here; the count below then turns them into
        // Short.
        if (got <= 0)
            break;
        done += std::uint64_t(got);
    }
    ::close(fd);
    if (done != size)
        return FileLoad::Short;
    // The record takes the buffer only when it is complete, so after any failure it stays as empty
    // as FreeData left it.
    image.data = std::move(data);
    image.size = size;
    return FileLoad::Ok;
}

bool LoadFileBytes(DbImage& image, const QString& path)
{
    const FileLoad result = ReadFileBytes(image, path);
    if (result == FileLoad::OpenFailed)
        ShowLastErrorBox();
    return result == FileLoad::Ok;
}

bool GetUniqueTempPath(QString& path)
{
    const QString product = Brand().productName;
    // The product name becomes one folder name: a slash, "." or ".." would lead to some other
    // folder than one directly inside the temporary folder.
    if (product.isEmpty() || product == u'.' || product == QStringLiteral("..") || product.contains(u'/'))
        return false;
    // Copies of the user's pictures go here, in a folder every user sees: this
    // one is the user's alone.
    const QString folder = QDir(TempFolder()).filePath(product);
    if (!MakePrivateFolder(folder))
        return false;
    path = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toLower());
    return true;
}
