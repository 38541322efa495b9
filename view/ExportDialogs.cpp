#include "view/ExportDialogs.h"

#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"

#include <algorithm>

CExportOptionsDlg::CExportOptionsDlg(int imageHeight)
    : m_base(imageHeight * 16 / 1024),
      m_zoom(std::clamp(AppProfile().GetInt(QStringLiteral("ExportOptions"), QStringLiteral("fontzoom"), 100), 25, 400)),
      m_weight(std::clamp(AppProfile().GetInt(QStringLiteral("ExportOptions"), QStringLiteral("fontweight"), 1), 0, 2))
{
}

int CExportOptionsDlg::DoModal()
{
    return IDOK;
}

int CManualCountExportDlg::DoModal()
{
    return IDOK;
}

CManualCountExportDlg ManualCountExportStart(int imageHeight)
{
    const QString section = QStringLiteral("ManualCountExport");
    return CManualCountExportDlg(imageHeight * 100 / 1024,
                                 std::clamp(AppProfile().GetInt(section, QStringLiteral("zoom"), 100), 25, 400),
                                 std::clamp(AppProfile().GetInt(section, QStringLiteral("weight"), 1), 0, 2));
}
