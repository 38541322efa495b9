#pragma once
// Saving a whole file: written beside its target and renamed over it only when
// complete, so a failure at any step leaves the file that was there (or none) and
// never half a file. Widget-free: what to show the user is the caller's business.

#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <functional>

// Where a save stopped.
enum class SaveStep
{
    None,   // saved
    Open,   // the file beside the target could not be made
    Write,  // the bytes did not all go out
    Commit, // the finished file could not take the target's place
};

struct WholeFileResult
{
    SaveStep failedAt = SaveStep::None;
    // The errno value of the step that failed; 0 where the system set none (a
    // target that exists but may not be written is refused without a call).
    int code = 0;
    // The file's own account of the failure (QFileDevice::errorString).
    QString text;

    bool Ok() const { return failedAt == SaveStep::None; }
    explicit operator bool() const { return Ok(); }
    // The code, or the nearest errno value where the system gave none: access
    // refused for a file that could not be opened, an I/O error afterwards.
    int CodeOrDefault() const;
};

// Extra demands on the saved file.
enum class SaveMode
{
    Plain,
    // Readable and writable by the user alone, set before a byte is written
    // (settings and passwords, whatever the umask).
    OwnerOnly,
};

// Writes the bytes as the whole file.
WholeFileResult SaveWholeFile(const QString& path, QByteArrayView bytes, SaveMode mode = SaveMode::Plain);

// Opens the file and lets the writer fill it; the writer returns 0 when it wrote
// everything, else an errno value (-1: take errno, EIO where that is 0). Nothing
// the writer wrote replaces the target unless it returned 0.
using WholeFileWriter = std::function<int(QIODevice& device)>;
WholeFileResult SaveWholeFileWith(const QString& path, const WholeFileWriter& writer, SaveMode mode = SaveMode::Plain);

// Writes all the bytes to a device, in pieces a single call takes: false when the
// device takes fewer.
bool WriteAll(QIODevice& device, QByteArrayView bytes);
