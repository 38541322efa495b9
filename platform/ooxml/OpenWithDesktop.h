#pragma once
// Opening a document with the application the desktop associates with its type.

#include <QString>

#include <functional>

enum class DesktopOpenResult
{
    Opened,
    NoHandler, // the desktop associates no application with the type
    Failed,    // an application is associated, but the file could not be handed over
};

// Answers which application the desktop opens a MIME type with (a .desktop file
// name), empty for none. The default asks `xdg-mime query default`.
using MimeDefaultQuery = std::function<QString(const QString& mimeType)>;
// Installs another query (tests); an empty one restores the default. Returns the
// one it replaces.
MimeDefaultQuery SetMimeDefaultQuery(MimeDefaultQuery query);

// NoHandler when the type has no application, else the file goes to ShellOpen.
DesktopOpenResult OpenWithDesktop(const QString& path, const QString& mimeType);
