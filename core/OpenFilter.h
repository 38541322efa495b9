#pragma once
// The filter list of the open dialog: one entry per format of the image-file
// library, the edition's own files, every supported file, and all files. The
// entry of every supported file is the one the dialog starts with.

#include <QList>
#include <QString>
#include <QStringList>

struct FileFilterEntry
{
    QString text;       // what the dialog shows, such as "JPEG Image (*.jpg;*.jpeg)"
    QString patterns;   // ';'-joined, such as "*.jpg;*.jpeg"
};

struct OpenFilter
{
    QList<FileFilterEntry> entries;
    int initialIndex = 0;   // the entry of every supported file
};

// The library's format that the astronomy edition leaves out of its lists (the
// program's own image file, which only the ordinary edition opens).
inline constexpr int kOrdinaryEditionFormat = 16;

// The patterns of a library format: "*.ext" of every extension the library gives
// it, in its table's order, joined by ';' ("*.jpg;*.jpeg;*.jpe;*.jfif").
QString LibraryFormatPatterns(int format);

// True when the image-file library reads files of this name's extension in this
// edition.
bool IsEditionLibraryFile(const QString& path, bool astronomy);

// `allSupportedText` is the text of "ids_allsupported", `allFilesText` the
// all-files entry's own text.
OpenFilter BuildOpenFilter(bool astronomy, const QString& allSupportedText, const QString& allFilesText);

// The filters as Qt's file dialog takes them: each entry's text followed by its
// patterns in the dialog's own form, which the dialog hides.
QStringList DialogNameFilters(const OpenFilter& filter);
