#pragma once
// What the windows of the feature folders ask of the main window above them: the
// window itself (the receiver of the messages they send), a new MDI child made the
// one way every child is made, a new image window on an image of theirs, and the
// decimal separator they write numbers with. The
// main frame implements it and registers itself once it is made; without one a
// window is made nowhere and no message is sent.

#include "imaging/PackedDib.h"
#include "view/Registered.h"

#include <QChar>

#include <functional>

class CScopeView;
class QByteArray;
class QString;
class QWidget;
struct ImageMetadata;
struct ProgramSettings;

class WindowHost
{
public:
    // Makes the child window's widget with `create`, and the child window around it.
    using ChildFactory = std::function<QWidget*()>;

    virtual ~WindowHost() = default;

    // The main window.
    virtual QWidget* MainWindow() = 0;
    // Makes an MDI child frame around `create()` with the icon `iconId`; with
    // `layout` the status bar takes the child's layout. The child's widget, or null
    // when `create` made none.
    virtual QWidget* CreateChildFrame(const ChildFactory& create, unsigned iconId, bool layout) = 0;
    // Opens `image` (and its measurement block) in a new image window titled
    // `title`; the new view, or null (the image then stays with the caller).
    virtual CScopeView* OpenImage(DibHandle& image, const QByteArray& measurements, const ImageMetadata* metadata,
                                  const QString& title) = 0;
    // The user's decimal separator.
    virtual QChar DecimalSeparator() const = 0;
    // The run's settings, handed to the windows the host makes.
    virtual ProgramSettings& Settings() = 0;
};

// The registered host; null before the main frame is made and after it goes.
inline WindowHost* MainWindowHost() { return Registered<WindowHost>::Get(); }
// Registers `host`; null unregisters.
inline void SetMainWindowHost(WindowHost* host) { Registered<WindowHost>::Set(host); }
// The host's main window, or null without a host.
QWidget* HostMainWindow();
