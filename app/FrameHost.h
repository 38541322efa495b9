#pragma once
// The main frame as the windows below it see it: the main window, the one way MDI
// children are made, a new image window on an image of theirs, and the rules of the
// browse window's composition commands. The main frame owns one and registers it
// while it lives; the host made last is the registered one.

#include "browse/BrowseHost.h"
#include "view/WindowHost.h"

class CMainFrame;

class FrameHost : public WindowHost, public BrowseHost
{
public:
    explicit FrameHost(CMainFrame& frame);
    ~FrameHost() override;
    FrameHost(const FrameHost&) = delete;
    FrameHost& operator=(const FrameHost&) = delete;

    // The host registered now.
    bool IsRegistered() const;

    QWidget* MainWindow() override;
    QWidget* CreateChildFrame(const ChildFactory& create, unsigned iconId, bool layout) override;
    CScopeView* OpenImage(DibHandle& image, const QByteArray& measurements, const ImageMetadata* metadata,
                          const QString& title) override;
    QChar DecimalSeparator() const override;
    ProgramSettings& Settings() override;
    bool CompositionEnabled(unsigned commandId) override;
    BrowseEvents& Events() override { return m_events; }
    BrowseWindows& Windows() override { return m_windows; }
    BrowseState& Browsing() override;
    bool OffersTelescopeMenus() const override;
    bool ReadsTelescopeFiles() const override;

private:
    CMainFrame& m_frame;
    BrowseEvents m_events;
    BrowseWindows m_windows;
    // Where the application object is not a CScopeApp (and so keeps none).
    BrowseState m_ownBrowsing;
};
