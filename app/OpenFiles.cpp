#include "app/OpenFiles.h"

#include "app/ScopeApp.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"

#include <QFileInfo>
#include <QRegularExpression>

bool IsUrl(const QString& path)
{
    static const QRegularExpression url(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+://"));
    return url.match(path).hasMatch();
}

// The image windows come with the image views: until then a file that exists opens
// no window.

CScopeFrame* CScopeApp::OpenImageFile(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    if (!IsUrl(path) && !QFileInfo::exists(path)) {
        AfxMessageBox(parlo_string(QStringLiteral("ids_filenofound")) + u'\n' + path, MB_OK | MB_ICONINFORMATION);
        return nullptr;
    }
    return nullptr;
}

CScopeView* OpenDibCopyInImageWindow(const BITMAPINFOHEADER*, std::size_t, const QString&)
{
    return nullptr;
}
