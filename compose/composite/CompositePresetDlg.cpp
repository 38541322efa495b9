/*
 * Lets the user rename, remove, import and export composite presets on a working list. The
 * constructor fills the list from the profile, import replaces it and export writes it to a file.
 * The profile is written in OnOK, so changes made before that stay in the dialog's list.
 */
#include "compose/composite/CompositePresetDlg.h"

#include "core/ErrorBoxes.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "platform/WholeFile.h"
#include "ui/Texts.h"

#include <QFile>

#include <cerrno>
#include <utility>

// ---- name dialog ----

namespace {

QStringList NamesOf(const std::vector<CompositePreset>& presets)
{
    QStringList names;
    for (const CompositePreset& preset : presets)
        names.push_back(preset.name);
    return names;
}

} // namespace

// The names of the given presets go to the base class, which asks for the name and compares it
// with them.
CCompositeNameDlg::CCompositeNameDlg(const std::vector<CompositePreset>& presets, const QString& initialName,
                                     QWidget* parent)
    : CUniqueNameDlg(initialName, NamesOf(presets), 64, parent)
{
}

// ---- management ----

CCompositeManDlg::CCompositeManDlg(QWidget* parent, FileDialog chooseFile)
    : CPresetManagerDlg(QStringLiteral("IDD_COMPOSITE_MAN"),
                        {.size = QSize(513, 332),
                         .list = QRect(8, 10, 387, 314),
                         .buttons = {QRect(405, 10, 100, 26), QRect(405, 46, 100, 26), QRect(405, 82, 100, 26),
                                     QRect(405, 118, 100, 26), QRect(405, 266, 100, 26), QRect(405, 298, 100, 26)},
                         .anchorFileButtons = false,
                         .nameMargin = DpiScaleX(8)},
                        parent),
      m_chooseFile(std::move(chooseFile))
{
    LoadCompositePresets(AppProfile(), m_presets);
}

// Only returns the new name; the list itself changes in RenamePreset. Without OK there is no name
// and the preset keeps its own.
std::optional<QString> CCompositeManDlg::AskNewName(int row)
{
    CCompositeNameDlg dialog(m_presets, m_presets[std::size_t(row)].name, this);
    if (dialog.DoModal() != IDOK)
        return std::nullopt;
    return dialog.Name();
}

QString CCompositeManDlg::ChooseFile(bool save)
{
    if (m_chooseFile)
        return m_chooseFile(save);
    return RunFileDialog(save,
                         QStringLiteral("Color Composite Preset Files (*.ccp);;%1 (*.*)")
                             .arg(parlo_string(QStringLiteral("ids_allfiles"))),
                         QStringLiteral("ccp"));
}

void CCompositeManDlg::OnExport()
{
    const QString path = ChooseFile(true);
    if (path.isEmpty())
        return;
    // Written whole or not at all: a full disk keeps the file that was there.
    if (const WholeFileResult saved = SaveWholeFile(path, WriteCompositePresets(m_presets)); !saved) {
        // The error box is shown after errno is set from the save result, with EIO when that
        // carries no code.
        errno = saved.code != 0 ? saved.code : EIO;
        ShowLastErrorBox();
    }
}

void CCompositeManDlg::OnImport()
{
    const QString path = ChooseFile(false);
    if (path.isEmpty())
        return;
    QFile file(path);
    // The first 32 bytes are the format id and the digest, so a file of that size or less holds no
    // presets.
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 32)
        return;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < file.size())
        return;
    std::vector<CompositePreset> list = ReadCompositePresets(bytes.constData(), std::size_t(bytes.size()));
    // A file of another format, with a wrong digest or without presets leaves the current list as
    // it was.
    if (list.empty())
        return;
    // The menu holds 32 preset items: a longer list would take other commands' ids.
    if (list.size() > kMaxCompositePresets) {
        list.resize(kMaxCompositePresets);
        AfxMessageBox(Text(u"ids_presetlistcut"), MB_ICONINFORMATION);
    }
    // The imported list replaces the current one; nothing is merged. Fill follows so that the rows
    // shown match the new list.
    m_presets = std::move(list);
    Fill();
}

void CCompositeManDlg::OnOK()
{
    // Stored in the same format as an exported file, under the key that LoadCompositePresets
    // reads.
    AppProfile().WriteBinary(QStringLiteral("ColorComposite"), QStringLiteral("save"), WriteCompositePresets(m_presets));
    EndDialog(IDOK);
}
