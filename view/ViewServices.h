#pragma once
// What the image views need of parts above them, as a table of functions that the
// application and the SER and FITS readers fill at start-up. An empty entry is a
// service that is not there: the view goes on without it.

#include "imaging/PackedDib.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct DbImage;

// The open SER file of a SER view.
struct SerState
{
    std::shared_ptr<void> file;   // the open file; closed when released
    std::array<std::uint8_t, 178> header{};
    int frameCount = 0;
    int currentFrame = 0;

    // Closes the file and clears the record.
    void Close() { *this = SerState(); }
};

class CScopeView;
class QWidget;

// How fetching a URL into memory ended.
struct UrlDownload
{
    enum class Outcome
    {
        Received,
        Failed,
        Cancelled,   // by the user
    };
    Outcome outcome = Outcome::Failed;
    QByteArray data;     // the body received; empty unless Received
    QString errorText;   // why a transfer failed, in the transfer's own words
};

struct ViewServices
{
    // The path of an image that was loaded goes to the recent-file list.
    void (*addToRecentFileList)(const QString& path) = nullptr;
    // Opens a SER file and checks its header into the state: negative on failure
    // (-2 a bad file, -3 an unsupported colour format, other values: the file cannot
    // be opened).
    int (*readSerHeader)(const QString& path, SerState* state) = nullptr;
    // Frame n of the open SER file as a 24- or 48-bit image (the caller owns it);
    // null when it cannot be read.
    PackedDib* (*readSerFrame)(SerState* state, int index) = nullptr;
    // A FITS file as a 24- or 48-bit image (the caller owns it); null on any failure.
    PackedDib* (*readFitsImage)(const QString& path) = nullptr;
    // Fetches a URL into memory while a modal progress dialog over `parent` shows
    // the transfer and offers Cancel; returns when the transfer has ended.
    UrlDownload (*downloadUrl)(const QString& url, QWidget* parent) = nullptr;
    // Shows a text in a pane of the main frame's status bar (the pipette's
    // read-out goes to pane 179).
    void (*setStatusPaneText)(int pane, const QString& text) = nullptr;
    // The line-profile dialog redraws when it is visible and shows this view.
    void (*refreshProfileDialog)(CScopeView* view) = nullptr;
    // The same when the view's selection is the profile line shown there.
    void (*refreshProfileIfShown)(CScopeView* view) = nullptr;
    // Samples the view's profile line into a std::vector<COLORREF16>: the full
    // scale, 0 with nothing to sample, -1 without a line. Empty: no line.
    int (*lineProfile)(CScopeView* view, void* samples) = nullptr;
    // Burns the view's grid into a captured frame; the ratio pair of the capture
    // against the calibrated image picks the magnification's resolution.
    void (*burnGridLines)(CScopeView* view, PackedDib* image, int a, int b) = nullptr;

    // What follows the active view. The main toolbar's zoom box shows a ratio.
    void (*showZoomInToolbar)(unsigned num, unsigned den) = nullptr;
    // The compare windows linked to views other than this one refresh.
    void (*refreshCompareViewsExcept)(CScopeView* view) = nullptr;
    // The view's image changed: the compare windows drop their display copy of it.
    void (*compareImageChanged)(CScopeView* view) = nullptr;
    // A live view painted a frame: the compare window showing it redraws its live
    // cells.
    void (*liveViewPainted)(CScopeView* view) = nullptr;
    // The view is closing: its cells in the compare windows empty.
    void (*compareViewClosing)(CScopeView* view) = nullptr;
    // The thumbnail strip of open windows: adds the view or redraws its cell with
    // the new picture; drops the view's cell when it closes; redraws its live cells
    // after a live view painted a frame.
    void (*updateThumbnail)(CScopeView* view) = nullptr;
    void (*thumbnailViewClosing)(CScopeView* view) = nullptr;
    void (*thumbnailLivePainted)(CScopeView* view) = nullptr;
    // The count result list follows the view (true) or lets go of any view (false).
    void (*attachCountResultList)(CScopeView* view, bool attach) = nullptr;
    // A visible line-profile dialog shows this view, and refreshes when it does.
    void (*pointProfileDialogAt)(CScopeView* view) = nullptr;
    // An object segmentation runs on the view.
    bool (*isSegmenting)(const CScopeView* view) = nullptr;
    // Removes the current frame of the open SER file (the frames after it move down)
    // and lowers the header's frame count; false when the file could not be changed.
    bool (*deleteSerFrames)(SerState* state) = nullptr;
    // Adds the commands of a library above the views (the Image and Process
    // commands) to a view as it is made.
    void (*installViewCommands)(CScopeView* view) = nullptr;
    // Adds the Compare command of image and live windows to a view as it is made.
    void (*installCompareCommands)(CScopeView* view) = nullptr;

    // The image database: whether a connection is open; storing new records with
    // their images (the insert dialog first; the keys are written into the
    // records); replacing the bytes of a stored image (false after a reported
    // failure).
    bool (*databaseConnected)() = nullptr;
    bool (*insertDbImages)(std::vector<DbImage>& images) = nullptr;
    bool (*updateDbImageBlob)(const DbImage& image) = nullptr;

    // The browse window shows a folder: the folders pane selects it (and shows
    // itself), the browse window comes up.
    void (*browseFolder)(const QString& folder) = nullptr;
    // The properties window of a file, over `parent`.
    void (*showFileProperties)(const QString& path, QWidget* parent) = nullptr;
};
ViewServices& ViewServicesTable();
