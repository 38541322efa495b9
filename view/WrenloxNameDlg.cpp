/*
 * Holds a camera name to two limits: OnOK refuses one with too many characters, while CameraName
 * cuts the UTF-8 form to a byte count.
 */
#include "view/WrenloxNameDlg.h"

#include "platform/MessageBox.h"
#include "ui/Texts.h"

#include <QLineEdit>

#include <cstdint>

namespace {
constexpr qsizetype kMaxNameBytes = 255;
} // namespace

CWrenloxNameDlg::CWrenloxNameDlg(const QString& currentName, QWidget* parent)
    : CNameDlg(currentName, kMaxNameLength + 1, true, parent)
{
}

void CWrenloxNameDlg::OnOK()
{
    m_name = NameEdit()->text().trimmed();
    // The size counts UTF-16 units, so an emoji may take two of the 64.
    if (m_name.size() > kMaxNameLength) {
        AfxMessageBox(Text(u"ids_cameranametoolong"), MB_OK | MB_ICONINFORMATION);
        NameEdit()->setFocus();
        return;
    }
    CNameDlg::OnOK();
}

QByteArray CWrenloxNameDlg::CameraName(const QString& name)
{
    QByteArray bytes = name.toUtf8();
    if (bytes.size() > kMaxNameBytes) {
        // The byte at this index is the first one dropped. If a three-byte character starts at
        // 254, byte 255 is a continuation byte and the cut moves back to 254.
        qsizetype end = kMaxNameBytes;
        // Back to the first byte of the character that would be cut.
        while (end > 0 && (std::uint8_t(bytes[end]) & 0xC0) == 0x80)
            --end;
        bytes.truncate(end);
    }
    return bytes;
}
