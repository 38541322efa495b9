/*
 * Passes the requests of lower windows on to the main frame, the application object or the
 * composition rules. The constructor registers the object under both host interfaces and the
 * destructor withdraws it. Requests that go to the application object have a fallback for when
 * there is none.
 */
#include "app/FrameHost.h"

#include "app/MainFrame.h"
#include "app/MultiImageJobResults.h"
#include "app/ScopeApp.h"

FrameHost::FrameHost(CMainFrame& frame) : m_frame(frame)
{
    SetMainWindowHost(this);
    SetBrowseHost(this);
}

FrameHost::~FrameHost()
{
    // Each entry is cleared only if it is still this object. When a newer host has registered in
    // the meantime, destroying the older one leaves the newer in place.
    if (MainWindowHost() == this)
        SetMainWindowHost(nullptr);
    if (RegisteredBrowseHost() == this)
        SetBrowseHost(nullptr);
}

bool FrameHost::IsRegistered() const
{
    return MainWindowHost() == this;
}

QWidget* FrameHost::MainWindow()
{
    return &m_frame;
}

QWidget* FrameHost::CreateChildFrame(const ChildFactory& create, unsigned iconId, bool layout)
{
    return m_frame.CreateChildFrame(create, iconId, layout);
}

BrowseState& FrameHost::Browsing()
{
    CScopeApp* app = CScopeApp::Instance();
    return app ? app->Browsing() : m_ownBrowsing;
}

QChar FrameHost::DecimalSeparator() const
{
    const CScopeApp* app = CScopeApp::Instance();
    return app ? app->DecimalSeparator() : u'.';
}

ProgramSettings& FrameHost::Settings()
{
    return m_frame.Settings();
}

CScopeView* FrameHost::OpenImage(DibHandle& image, const QByteArray& measurements, const ImageMetadata* metadata,
                                 const QString& title)
{
    CScopeApp* app = CScopeApp::Instance();
    // Without an application object the image is left untouched and the caller gets null.
    return app ? app->OpenDibInNewWindow(image, measurements, metadata, false, 0.0, true, 0, 0, title) : nullptr;
}

bool FrameHost::CompositionEnabled(unsigned commandId)
{
    return MultiImageJobResults::BrowserCompositionEnabled(commandId);
}

bool FrameHost::OffersTelescopeMenus() const
{
    return m_frame.HasTelescopeMenus();
}

bool FrameHost::ReadsTelescopeFiles() const
{
    return m_frame.Offers().saveTypes.telescopeFiles;
}
