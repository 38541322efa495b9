#pragma once
// Folder, name and extension of the images the program saves without asking for a
// name: quick saves, automatic and timed captures, the batch save of untitled
// images. Also the default extension of a save that carries measurements.

#include "core/CaptureOffers.h"
#include "core/SaveTypes.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <mutex>

struct ImageFileInfo;

// The application object's naming state, seen by reference so that the UI thread
// and the save workers share one copy. The counters are touched only under `mutex`.
struct AutoSaveState
{
    const QString& extension;   // without the dot, such as "tif"
    const QString& title;       // prefix of every name
    const int& nameStyle;       // 0-5 time-stamp styles, 6 running number
    const int& subfolder;       // date sub-folder mode
    const int& astroSubfolder;  // target and date sub-folder mode (offers.targetSubfolders)
    const QString& target;      // the astronomy target, "NA" for none
    std::mutex& mutex;
    int& counter;               // the last running number given
    QString& lastPath;          // the last base path of a unique name
    int& nextNumber;            // the next number for it
    const CaptureOffers& offers; // the folder section, sub-folders and file types
};

struct AutoSaveRequest
{
    QString folder;                 // empty: the program's automatic-capture folder
    QString baseName;               // empty: a time stamp or running number
    const QDateTime* time = nullptr; // of the time stamp; null: now
    std::uint32_t blockSize = 0;    // measurement block to be embedded, 0 for none
    bool raw = false;               // a raw frame: ".dng", or ".fit" with the telescope's files
    bool deep = false;              // more than 8 bits per channel
    int runningNumber = 0;          // of name style 6; 0 takes the next one
    bool unique = false;            // keeps apart names given before any file is written
};

// The full path of an automatic save. The folder with its sub-folder is created.
// With `options`, its format becomes the path's format and, for a known format, its
// options the library's default options of that format.
QString BuildAutoSavePath(AutoSaveState& state, const AutoSaveRequest& request, ImageFileInfo* options);

// The automatic extension with its dot for a measurement block of that size: the
// automatic extension when it can carry the block (or is "bmp" and ("Auto", "BMP")
// allows it), else the default save extension. A size of 0 keeps it.
QString SaveExtensionForMeasurements(const SaveTypes& types, const QString& autoSaveExtension, std::uint32_t blockSize);

// Turns the automatic extension "bmp" into "tif" unless ("Auto", "BMP") allows BMP.
void FixAutoSaveFormat(QString& autoSaveExtension);

// The extension, with its dot, that a save carrying a block of that size falls back
// to: the last one chosen in Save As (forSaving) or the automatic one in the profile,
// then the application's automatic extension, when it can carry the block; else the
// program's fallback extension. A null automatic extension is the stored one
// ("titleext", "ext", the program's automatic type when none is stored), which the
// application reads at start and keeps.
QString GetDefaultSaveExtension(const SaveTypes& types, std::uint32_t blockSize, bool forSaving,
                                const QString& autoSaveExtension = QString());
