#include "compose/composite/CompositePresetDlg.h"

#include "app/ErrorBoxes.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "platform/WholeFile.h"
#include "ui/Texts.h"

#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

#include <cerrno>

// ---- name dialog ----

CCompositeNameDlg::CCompositeNameDlg(const std::vector<CompositePreset>& presets, const QString& initialName,
                                     QWidget* parent)
    : CNameDlg(initialName, 64, true, parent), m_presets(presets), m_initialName(initialName)
{
}

std::function<int(CCompositeNameDlg&)>& CCompositeNameDlg::Runner()
{
    static std::function<int(CCompositeNameDlg&)> run;
    return run;
}

int CCompositeNameDlg::Run()
{
    if (!Runner())
        return DoModal();
    setVisible(true);
    hide();
    return Runner()(*this);
}

void CCompositeNameDlg::OnOK()
{
    ReadName();
    if (m_initialName.isEmpty() || m_name != m_initialName) {
        for (const CompositePreset& preset : m_presets) {
            if (preset.name == m_name) {
                AfxMessageBox(Text(u"ids_errsamename"), MB_ICONINFORMATION);
                return;
            }
        }
    }
    CNameDlg::OnOK();
}

// ---- management ----

CCompositeManDlg::FileDialog& CCompositeManDlg::FileDialogRunner()
{
    static FileDialog run;
    return run;
}

std::function<int(CCompositeManDlg&)>& CCompositeManDlg::Runner()
{
    static std::function<int(CCompositeManDlg&)> run;
    return run;
}

int CCompositeManDlg::Run()
{
    if (!Runner())
        return DoModal();
    setVisible(true);
    hide();
    return Runner()(*this);
}

CCompositeManDlg::CCompositeManDlg(QWidget* parent) : CResizableDialog(parent), m_list(new QTreeWidget(this))
{
    LoadCompositePresets(AppProfile(), m_presets);
    setWindowTitle(QStringLiteral("Management"));
    resize(513, 332);
    m_list->setObjectName(ControlName(kListId));
    m_list->setGeometry(8, 10, 387, 314);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setStretchLastSection(false);
    const struct
    {
        int id;
        const char* text;
        int y;
    } buttons[] = {{kRenameId, "Rename...", 10}, {kRemoveId, "Remove", 46}, {kImportId, "Import...", 82},
                   {kExportId, "Export...", 118}, {IDCANCEL, "Cancel", 266}, {IDOK, "OK", 298}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), this);
        button->setObjectName(ControlName(b.id));
        button->setGeometry(405, b.y, 100, 26);
        button->setAutoDefault(b.id == IDOK);
        button->setDefault(b.id == IDOK);
    }
    m_editor = new PresetListEditor(m_list, *this,
                                    {.rename = Item<QPushButton>(kRenameId),
                                     .remove = Item<QPushButton>(kRemoveId),
                                     .exportButton = Item<QPushButton>(kExportId)},
                                    this);
    connect(Item<QPushButton>(kRenameId), &QPushButton::clicked, this, &CCompositeManDlg::OnRename);
    connect(Item<QPushButton>(kImportId), &QPushButton::clicked, this, &CCompositeManDlg::OnImport);
    connect(Item<QPushButton>(kExportId), &QPushButton::clicked, this, &CCompositeManDlg::OnExport);
    connect(Item<QPushButton>(IDOK), &QPushButton::clicked, this, &QDialog::accept);
    connect(Item<QPushButton>(IDCANCEL), &QPushButton::clicked, this, &QDialog::reject);
}

void CCompositeManDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_COMPOSITE_MAN"));
    AnchorDlgItem(kListId, kAnchorTopLeft, kAnchorBottomRight);
    AnchorDlgItem(kRenameId, kAnchorTopRight);
    AnchorDlgItem(kRemoveId, kAnchorTopRight);
    AnchorDlgItem(IDCANCEL, kAnchorBottomRight);
    AnchorDlgItem(IDOK, kAnchorBottomRight);
    m_editor->SetHeaders((m_list->width() - 2 * m_list->frameWidth()) - DpiScaleX(8) -
                         PresetListEditor::IndexWidth() - style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    m_editor->Fill();
}

void CCompositeManDlg::SelectRow(int row)
{
    m_editor->SelectRow(row);
}

void CCompositeManDlg::OnRename()
{
    const int row = m_editor->SelectedRow();
    if (row < 0)
        return;
    CCompositeNameDlg dialog(m_presets, m_presets[std::size_t(row)].name, this);
    if (dialog.Run() != IDOK)
        return;
    m_presets[std::size_t(row)].name = dialog.Name();
    m_editor->ShowName(row, dialog.Name());
}

void CCompositeManDlg::OnRemove()
{
    m_editor->RemoveSelected();
}

QString CCompositeManDlg::ChooseFile(bool save)
{
    if (FileDialogRunner())
        return FileDialogRunner()(save);
    const QString filter = QStringLiteral("Color Composite Preset Files (*.ccp);;%1 (*.*)")
                               .arg(parlo_string(QStringLiteral("ids_allfiles")));
    QFileDialog dialog(this, QString(), QString(), filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("ccp"));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().front()
                                                                                   : QString();
}

void CCompositeManDlg::OnExport()
{
    const QString path = ChooseFile(true);
    if (path.isEmpty())
        return;
    // Written whole or not at all: a full disk keeps the file that was there.
    if (const WholeFileResult saved = SaveWholeFile(path, WriteCompositePresets(m_presets)); !saved) {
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
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 32)
        return;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < file.size())
        return;
    std::vector<CompositePreset> list = ReadCompositePresets(bytes.constData(), std::size_t(bytes.size()));
    if (list.empty())
        return;
    // The menu holds 32 preset items: a longer list would take other commands' ids.
    if (list.size() > kMaxCompositePresets) {
        list.resize(kMaxCompositePresets);
        AfxMessageBox(Text(u"ids_presetlistcut"), MB_ICONINFORMATION);
    }
    m_presets = std::move(list);
    m_editor->Fill();
}

void CCompositeManDlg::OnOK()
{
    AppProfile().WriteBinary(QStringLiteral("ColorComposite"), QStringLiteral("save"), WriteCompositePresets(m_presets));
    EndDialog(IDOK);
}
