/*
 * Copies the camera's presets into a vector, lets the user edit that copy and gives it back in one
 * call on OK. A PresetListEditor drives the list widget and is handed the dialog itself as the
 * source of rows, so the private overrides of the header are its way into the vector. File
 * commands work on the vector directly and therefore refill the list themselves. The constructor
 * builds the controls before the editor, which needs them; OnInitDialog then sets anchors and
 * headers and fills the list once more.
 */
#include "camera/PresetManDlg.h"

#include "libs/camsdk/CameraDevice.h"
#include "libs/parlo/parlo.h"
#include "ui/FileFilter.h"
#include "ui/PresetError.h"

#include <QFileDialog>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

#include <cstring>

QString PresetFileFilter()
{
    return QtNameFilters(MakeFileFilter(QStringLiteral("Preset Files|*.pgt"))).join(QStringLiteral(";;"));
}

CPresetManDlg::CPresetManDlg(camsdk::ICameraPresets* presets, QWidget* parent)
    : CResizableDialog(parent), m_interface(presets)
{
    // Without a camera interface the dialog still opens, with an empty list and an all-zero model
    // name. The name also stays zero when GetModelName answers with a negative value.
    if (m_interface) {
        char16_t name[64] = {};
        if (m_interface->GetModelName(name) >= 0)
            std::memcpy(m_modelName.data(), name, m_modelName.size());
        const int count = m_interface->GetCount();
        for (int i = 0; i < count; ++i) {
            CameraPreset p;
            m_interface->GetPreset(unsigned(i), p.bytes.data());
            m_presets.push_back(p);
        }
    }
    setWindowTitle(QStringLiteral("Management"));
    resize(460, 300);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(ControlName(kListId));
    m_list->setGeometry(8, 8, 340, 250);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const struct
    {
        int id;
        const char* text;
    } buttons[] = {{kRenameId, "&Rename..."}, {kRemoveId, "Re&move"},      {kUpId, "&Up"},
                   {kDownId, "&Down"},        {kImportId, "&Import..."}, {kExportId, "&Export..."}};
    int y = 8;
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), this);
        button->setObjectName(ControlName(b.id));
        button->setGeometry(356, y, 96, 26);
        y += 32;
    }
    // Created after the button loop because Item has to find the buttons. Remove, Up and Down are
    // only handed over here; Rename is also connected to the dialog below, since it has to open a
    // second dialog for the new name.
    m_editor = new PresetListEditor(m_list, *this,
                                    {Item<QPushButton>(kRenameId), Item<QPushButton>(kRemoveId),
                                     Item<QPushButton>(kUpId), Item<QPushButton>(kDownId)},
                                    this);
    connect(Item<QPushButton>(kRenameId), &QPushButton::clicked, this, &CPresetManDlg::Rename);
    connect(Item<QPushButton>(kImportId), &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), PresetFileFilter());
        if (!path.isEmpty())
            Import(path);
    });
    connect(Item<QPushButton>(kExportId), &QPushButton::clicked, this, [this] {
        QString path = QFileDialog::getSaveFileName(this, QString(), QString(), PresetFileFilter());
        if (path.isEmpty())
            return;
        // A path without any dot gets the extension: "list" becomes "list.pgt", while "list.bak"
        // is kept as typed.
        if (!path.contains(QLatin1Char('.')))
            path += QStringLiteral(".pgt");
        Export(path);
    });
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(ControlName(IDOK));
    ok->setGeometry(276, 266, 84, 26);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(ControlName(IDCANCEL));
    cancel->setGeometry(368, 266, 84, 26);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_editor->Fill(-1);
}

void CPresetManDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_PRESETMAN"));
    AnchorDlgItem(kListId, kAnchorTopLeft, kAnchorBottomRight);
    for (int id : {kRenameId, kRemoveId, kUpId, kDownId, kImportId, kExportId})
        AnchorDlgItem(id, kAnchorTopRight);
    AnchorDlgItem(IDOK, kAnchorBottomRight);
    AnchorDlgItem(IDCANCEL, kAnchorBottomRight);
    // The width passed on is what remains beside the index column, with room kept for a vertical
    // scroll bar and 8 pixels to spare.
    m_editor->SetHeaders(m_list->viewport()->width() - PresetListEditor::IndexWidth() -
                         style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 8);
    m_editor->Fill(-1);
}

void CPresetManDlg::SelectRow(int row)
{
    m_editor->SelectRow(row);
}

void CPresetManDlg::Rename()
{
    // The editor gets a callback that asks for the name of a given row. An empty optional stands
    // for a cancelled dialog, which differs from a name that happens to be an empty string.
    m_editor->RenameSelected([this](int row) -> std::optional<QString> {
        CCameraPresetRenameDlg dialog(m_presets, row, this);
        if (dialog.DoModal() != IDOK)
            return std::nullopt;
        return dialog.Name();
    });
}

void CPresetManDlg::Remove()
{
    m_editor->RemoveSelected();
}

void CPresetManDlg::MoveUp()
{
    m_editor->MoveSelectedUp();
}

void CPresetManDlg::MoveDown()
{
    m_editor->MoveSelectedDown();
}

void CPresetManDlg::Import(const QString& path)
{
    const int result = ReadCameraPresetFile(path, m_presets, m_modelName);
    if (result < 0) {
        ShowPresetError(result, this);
        return;
    }
    // The reader filled m_presets without the editor's knowledge, so the rows must be rebuilt from
    // it.
    m_editor->Fill(-1);
}

void CPresetManDlg::Export(const QString& path)
{
    if (const int result = WriteCameraPresets(m_presets, path, m_modelName); result < 0)
        ShowPresetError(result, this);
}

void CPresetManDlg::OnOK()
{
    // An empty vector has no front(), hence the null pointer with a count of 0. Otherwise one
    // pointer to the first record's bytes stands for the whole array, which relies on the records
    // lying back to back: a further member in CameraPreset would shift those after the first.
    if (m_interface)
        m_interface->SetPresets(m_presets.empty() ? nullptr : m_presets.front().bytes.data(),
                                unsigned(m_presets.size()));
    CResizableDialog::OnOK();
}

namespace {

QStringList NamesOf(const CameraPresetList& presets)
{
    QStringList names;
    for (const CameraPreset& preset : presets)
        names.push_back(preset.Name());
    return names;
}

} // namespace

// The limit is one above the longest name, as with the region names, where 64 allows 63
// characters. The list of names includes the preset's own. at() throws for an index outside the
// list, and a negative one becomes a huge unsigned value and is caught the same way.
CCameraPresetRenameDlg::CCameraPresetRenameDlg(const CameraPresetList& presets, int index, QWidget* parent)
    : CUniqueNameDlg(presets.at(std::size_t(index)).Name(), NamesOf(presets), CameraPreset::kMaxNameLength + 1,
                     parent)
{
}
