#pragma once
// What the browse windows need of the program above them. The composition
// commands over the browse list (stitching, HDR, focus stacking, colour composite)
// and the batch save of the strip's selection are the application's: the browse
// windows tell it through the signals of the registered host's BrowseEvents, which
// its main frame connects once. Whether focus stacking or the colour composite can
// run over the list is the application's rule too: it answers through the
// BrowseHost it registers. The main window and the making of child frames come
// from view/WindowHost.h.

#include "browse/BrowseStore.h"
#include "view/Registered.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class CCompareView;
class CScopeView;
class QWidget;

// The views travel by pointer only.
Q_DECLARE_OPAQUE_POINTER(CScopeView*)

class BrowseEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The browse window's composition command `commandId` over the browse list.
    void compositionRequested(unsigned commandId);
    // The strip's Save: the views that need it are to be saved, asking as
    // File > Batch Save does, over `parent`.
    void saveRequested(const std::vector<CScopeView*>& views, QWidget* parent);
};

// The browse windows of one main window, each while it is open: at most one
// folder browser (a CBrowseFrame), one thumbnail strip (a CThumbnailFrame) and one
// folders pane (a CFoldersPane), with the maker of a pane still waiting to be shown.
struct BrowseWindows
{
    QPointer<QWidget> browser;
    QPointer<QWidget> strip;
    QPointer<QWidget> foldersPane;
    std::function<void()> makeFoldersPane;
    // Every compare view, in creation order, and the one that shows the live video.
    std::vector<CCompareView*> compareViews;
    CCompareView* liveCompare = nullptr;
};

class BrowseHost
{
public:
    virtual ~BrowseHost() = default;
    // Whether the composition command `commandId` (focus stacking or the colour
    // composite) can run over the browse list.
    virtual bool CompositionEnabled(unsigned commandId) = 0;
    // Where the browse windows' requests go.
    virtual BrowseEvents& Events() = 0;
    virtual BrowseWindows& Windows() = 0;
    // The run's sorting, icon mode and metrics of the folder browser.
    virtual BrowseState& Browsing() = 0;
    // The browse windows' popup menus are the telescope program's.
    virtual bool OffersTelescopeMenus() const = 0;
    // The browser's thumbnails are read as the telescope program reads its files.
    virtual bool ReadsTelescopeFiles() const = 0;
};

// The host's answer; the microscopy program's menus without a host.
inline bool BrowseMenusAreTelescopes()
{
    const BrowseHost* host = Registered<BrowseHost>::Get();
    return host && host->OffersTelescopeMenus();
}

// The registered host; null before the main frame is made and after it goes, when
// the two commands are disabled.
inline BrowseHost* RegisteredBrowseHost() { return Registered<BrowseHost>::Get(); }
// Registers `host`; null unregisters.
inline void SetBrowseHost(BrowseHost* host) { Registered<BrowseHost>::Set(host); }
// The registered host's browse windows; null without a host.
inline BrowseWindows* RegisteredBrowseWindows()
{
    BrowseHost* host = RegisteredBrowseHost();
    return host ? &host->Windows() : nullptr;
}

