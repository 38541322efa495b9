#pragma once
// What the image views ask of parts above them and need an answer for, as a table
// of functions that the application fills at start-up. An empty entry is a service
// that is not there: the view goes on without it. What the views only tell those
// parts goes by the signals of ViewEvents.

#include "imagefiles/SerFile.h"
#include "imaging/PackedDib.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct DbImage;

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
    // Fetches a URL into memory while a modal progress dialog over `parent` shows
    // the transfer and offers Cancel; returns when the transfer has ended.
    UrlDownload (*downloadUrl)(const QString& url, QWidget* parent) = nullptr;
    // Samples the view's profile line into a std::vector<COLORREF16>: the full
    // scale, 0 with nothing to sample, -1 without a line. Empty: no line.
    int (*lineProfile)(CScopeView* view, void* samples) = nullptr;
    // Burns the view's grid into a captured frame; the ratio pair of the capture
    // against the calibrated image picks the magnification's resolution.
    void (*burnGridLines)(CScopeView* view, PackedDib* image, int a, int b) = nullptr;

    // The image database: whether a connection is open; storing new records with
    // their images (the insert dialog first; the keys are written into the
    // records); replacing the bytes of a stored image (false after a reported
    // failure).
    std::function<bool()> databaseConnected;
    std::function<bool(std::vector<DbImage>& images)> insertDbImages;
    std::function<bool(const DbImage& image)> updateDbImageBlob;
};
ViewServices& ViewServicesTable();
