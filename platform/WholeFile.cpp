#include "platform/WholeFile.h"

#include <QSaveFile>

#include <algorithm>
#include <cerrno>

int WholeFileResult::CodeOrDefault() const
{
    if (failedAt == SaveStep::None || code != 0)
        return code;
    return failedAt == SaveStep::Open ? EACCES : EIO;
}

bool WriteAll(QIODevice& device, QByteArrayView bytes)
{
    // One write call of more than a gigabyte is not portable; pieces are.
    constexpr qsizetype kPiece = qsizetype(1) << 30;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qsizetype piece = std::min(bytes.size() - done, kPiece);
        const qint64 written = device.write(bytes.data() + done, piece);
        if (written <= 0)
            return false;
        done += qsizetype(written);
    }
    return true;
}

WholeFileResult SaveWholeFile(const QString& path, QByteArrayView bytes, SaveMode mode)
{
    return SaveWholeFileWith(
        path, [bytes](QIODevice& device) { return WriteAll(device, bytes) ? 0 : -1; }, mode);
}

WholeFileResult SaveWholeFileWith(const QString& path, const WholeFileWriter& writer, SaveMode mode)
{
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly) ||
        (mode == SaveMode::OwnerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))) {
        const int code = errno;
        file.cancelWriting();
        return {SaveStep::Open, code, file.errorString()};
    }
    errno = 0;
    int code = writer ? writer(file) : 0;
    if (code != 0) {
        if (code < 0)
            code = errno != 0 ? errno : EIO;
        // Dropped, not committed: the file beside the target goes with the object.
        file.cancelWriting();
        return {SaveStep::Write, code, file.errorString()};
    }
    // The writes went to the file's buffer. Its flush can stop short (a full disk,
    // a file size limit), and commit() would still put the short file in the
    // target's place: the flush is checked here.
    errno = 0;
    if (!file.flush()) {
        const int code = errno != 0 ? errno : EIO;
        file.cancelWriting();
        return {SaveStep::Write, code, file.errorString()};
    }
    errno = 0;
    if (!file.commit())
        return {SaveStep::Commit, errno, file.errorString()};
    return {};
}
