/*
 * Runs the preset manager window of the counting dialogs for whatever record kind the derived
 * template holds. The list is reached only through virtual calls such as Count, ToBlob and
 * ReplaceFromBlob, while m_kind supplies the file extension and the profile place. Export and
 * import move the edited list to and from files, and OnOK alone writes it to the profile.
 */
#include "counting/presets/CountPresetDlg.h"

#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "platform/WholeFile.h"
#include "ui/FileFilter.h"
#include "ui/PresetError.h"
#include "ui/Texts.h"

#include <QFile>

template <>
PresetKind PresetKindOf<CountManualSaveV2>(bool)
{
    return {u".cmpst", "CountManual", "save"};
}

namespace {

// Template 1043 in pixels of the dialog's font (dialog units x 1.5, y x 1.625).
QRect Dlu(int x, int y, int w, int h)
{
    // The division drops fractions: the height 204 becomes 331, not 331.5.
    return QRect(x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8);
}

} // namespace

// ---- name dialog ----

CCountPresetNameDlg::CCountPresetNameDlg(const QString& initialName, QStringList names, QWidget* parent)
    : CUniqueNameDlg(initialName, std::move(names), 64, parent)
{
}

// ---- manager ----

CCountPresetDlgBase::CCountPresetDlgBase(const PresetKind& kind, QWidget* parent)
    : CPresetManagerDlg(QStringLiteral("IDD_COUNT_PRESET"),
                        {.size = Dlu(0, 0, 342, 204).size(),
                         .list = Dlu(5, 6, 258, 193),
                         .buttons = {Dlu(270, 6, 68, 16), Dlu(270, 28, 68, 16), Dlu(270, 50, 68, 16),
                                     Dlu(270, 72, 68, 16), Dlu(270, 164, 68, 16), Dlu(270, 183, 68, 16)},
                         .allColumnsShowFocus = true},
                        parent)
    , m_kind(kind)
{
}

std::optional<QString> CCountPresetDlgBase::AskNewName(int row)
{
    QStringList names;
    for (std::size_t i = 0; i < Count(); ++i)
        names.push_back(NameAt(i));
    CCountPresetNameDlg dialog(names[row], names, this);
    if (dialog.DoModal() != IDOK)
        return std::nullopt;
    return dialog.Name();
}

QString CCountPresetDlgBase::ChooseFile(bool save)
{
    const QString extension = QString::fromUtf16(m_kind.extension);
    const QString filter = QtNameFilters(MakePresetFileFilter(extension)).join(QStringLiteral(";;"));
    if (m_fileDialog)
        return m_fileDialog(this, save, filter, extension);
    // The replacement chooser gets the extension with its dot, RunFileDialog without it: ".cmpst"
    // is passed as "cmpst".
    return RunFileDialog(save, filter, extension.mid(1));
}

void CCountPresetDlgBase::OnExport()
{
    if (Count() == 0)
        return;
    const QString path = ChooseFile(true);
    if (path.isEmpty())
        return;
    // Written whole or not at all: a full disk keeps the file that was there.
    if (!SaveWholeFile(path, PresetFileBytes(m_kind.extension, ToBlob()))) {
        AfxMessageBox(Text(u"ids_erropenfile"), MB_ICONEXCLAMATION);
        return;
    }
}

void CCountPresetDlgBase::OnImport()
{
    const QString path = ChooseFile(false);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowPresetError(-4, this);
        return;
    }
    const qint64 length = file.size();
    // The extension's six UTF-16 units take 12 bytes and the digest 16, so a file of 28 bytes or
    // less holds no list and is passed over without a message.
    if (length <= 12 + 16)
        return;
    if (length > kMaxPresetFileBytes) {
        ShowPresetError(-5, this);
        return;
    }
    const QByteArray bytes = file.read(length);
    if (bytes.size() < length)
        return;
    // The prefix is checked first because the blob starts at byte 12 only behind a matching one.
    // ReplaceFromBlob swaps the list only after a successful read, so a refused file leaves the
    // edited presets as they were.
    if (CheckPresetFilePrefix(bytes, m_kind.extension) != PresetFileCheck::Accepted ||
        !ReplaceFromBlob(bytes.constData() + 12, std::size_t(bytes.size() - 12))) {
        ShowPresetError(-5, this);
        return;
    }
    // The menus hold 32 preset items: a longer list would take other commands' ids.
    if (Count() > kMaxPresets) {
        CutTo(kMaxPresets);
        AfxMessageBox(Text(u"ids_presetlistcut"), MB_ICONINFORMATION);
    }
    Fill();
}

void CCountPresetDlgBase::OnOK()
{
    // For the kinds using PresetListToBlob even an empty list gives a digest and "[]", so removing
    // the last preset is stored too. An empty blob leaves the profile value untouched.
    const QByteArray blob = ToBlob();
    if (!blob.isEmpty())
        AppProfile().WriteBinary(QString::fromLatin1(m_kind.section), QString::fromLatin1(m_kind.value), blob);
    EndDialog(IDOK);
}
