#pragma once
// The measurement block of a JPEG file written without touching its picture: a
// save that changed only the measurements replaces the file's one APP9 segment
// (tag "MSMB") and copies every other byte, so the compressed image data stays
// as it was instead of being decoded and encoded again (which loses quality).

#include <QByteArray>
#include <QString>

#include <optional>

// The file's bytes with its measurement segment replaced by one holding `block`
// (removed when `block` is empty). The new segment goes where the old one was,
// or after the leading application segments. Nothing when the bytes are not a
// well-formed JPEG header or the block does not fit one segment.
std::optional<QByteArray> ReplaceJpegMeasurementSegment(const QByteArray& jpeg, const QByteArray& block);

// Rewrites the file at `path` so; the old file stays whole when anything fails
// (false, with the reason in `error`).
bool RewriteJpegMeasurementBlock(const QString& path, const QByteArray& block, QString* error);
