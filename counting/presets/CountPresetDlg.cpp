#include "counting/presets/CountPresetDlg.h"

#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "platform/WholeFile.h"
#include "ui/FileFilter.h"
#include "ui/PresetError.h"
#include "ui/Texts.h"

#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

template <>
PresetKind PresetKindOf<CountManualSaveV2>(bool)
{
    return {u".cmpst", "CountManual", "save"};
}

namespace {

// Template 1043 in pixels of the dialog's font (dialog units x 1.5, y x 1.625).
QRect Dlu(int x, int y, int w, int h)
{
    return QRect(x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8);
}

} // namespace

// ---- name dialog ----

CCountPresetNameDlg::CCountPresetNameDlg(const QString& initialName, std::vector<const QString*> names,
                                         QWidget* parent)
    : CNameDlg(initialName, 64, true, parent), m_names(std::move(names)), m_initialName(initialName)
{
}

std::function<int(CCountPresetNameDlg&)>& CCountPresetNameDlg::Runner()
{
    static std::function<int(CCountPresetNameDlg&)> run;
    return run;
}

int CCountPresetNameDlg::Run()
{
    if (!Runner())
        return DoModal();
    setVisible(true); // initialises it
    hide();
    return Runner()(*this);
}

void CCountPresetNameDlg::OnOK()
{
    ReadName();
    if (m_initialName.isEmpty() || m_name != m_initialName) {
        for (const QString* name : m_names) {
            if (name && *name == m_name) {
                AfxMessageBox(Text(u"ids_errsamename"), MB_ICONINFORMATION);
                return;
            }
        }
    }
    CNameDlg::OnOK();
}

// ---- manager ----

CCountPresetDlgBase::FileDialog& CCountPresetDlgBase::FileDialogRunner()
{
    static FileDialog run;
    return run;
}

std::function<int(CCountPresetDlgBase&)>& CCountPresetDlgBase::Runner()
{
    static std::function<int(CCountPresetDlgBase&)> run;
    return run;
}

int CCountPresetDlgBase::Run()
{
    if (!Runner())
        return DoModal();
    setVisible(true);
    hide();
    return Runner()(*this);
}

CCountPresetDlgBase::CCountPresetDlgBase(const PresetKind& kind, QWidget* parent)
    : CResizableDialog(parent), m_kind(kind), m_list(new QTreeWidget(this))
{
    setWindowTitle(QStringLiteral("Management"));
    resize(Dlu(0, 0, 342, 204).size());
    m_list->setObjectName(ControlName(kListId));
    m_list->setGeometry(Dlu(5, 6, 258, 193));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->setStretchLastSection(false);
    const struct
    {
        int id;
        const char* text;
        int y;
    } buttons[] = {{kRenameId, "Rename...", 6}, {kRemoveId, "Remove", 28}, {kImportId, "Import...", 50},
                   {kExportId, "Export...", 72}, {IDCANCEL, "Cancel", 164}, {IDOK, "OK", 183}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), this);
        button->setObjectName(ControlName(b.id));
        button->setGeometry(Dlu(270, b.y, 68, 16));
        button->setAutoDefault(b.id == IDOK);
        button->setDefault(b.id == IDOK);
    }
    m_editor = new PresetListEditor(m_list, *this,
                                    {.rename = Item<QPushButton>(kRenameId),
                                     .remove = Item<QPushButton>(kRemoveId),
                                     .exportButton = Item<QPushButton>(kExportId)},
                                    this);
    connect(Item<QPushButton>(kRenameId), &QPushButton::clicked, this, &CCountPresetDlgBase::OnRename);
    connect(Item<QPushButton>(kImportId), &QPushButton::clicked, this, &CCountPresetDlgBase::OnImport);
    connect(Item<QPushButton>(kExportId), &QPushButton::clicked, this, &CCountPresetDlgBase::OnExport);
    connect(Item<QPushButton>(IDOK), &QPushButton::clicked, this, &QDialog::accept);
    connect(Item<QPushButton>(IDCANCEL), &QPushButton::clicked, this, &QDialog::reject);
}

void CCountPresetDlgBase::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_COUNT_PRESET"));
    AnchorDlgItem(kListId, kAnchorTopLeft, kAnchorBottomRight);
    for (int id : {kRenameId, kRemoveId, kImportId, kExportId})
        AnchorDlgItem(id, kAnchorTopRight);
    AnchorDlgItem(IDCANCEL, kAnchorBottomRight);
    AnchorDlgItem(IDOK, kAnchorBottomRight);
    m_editor->SetHeaders((m_list->width() - 2 * m_list->frameWidth()) - PresetListEditor::IndexWidth() -
                         style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 8);
    Fill();
}

void CCountPresetDlgBase::Fill()
{
    m_editor->Fill();
}

void CCountPresetDlgBase::SelectRow(int row)
{
    m_editor->SelectRow(row);
}

void CCountPresetDlgBase::OnRename()
{
    const int row = m_editor->SelectedRow();
    if (row < 0)
        return;
    std::vector<QString> names;
    for (std::size_t i = 0; i < Count(); ++i)
        names.push_back(NameAt(i));
    std::vector<const QString*> pointers;
    for (const QString& name : names)
        pointers.push_back(&name);
    CCountPresetNameDlg dialog(names[std::size_t(row)], pointers, this);
    if (dialog.Run() != IDOK)
        return;
    SetName(std::size_t(row), dialog.Name());
    m_editor->ShowName(row, dialog.Name());
}

void CCountPresetDlgBase::OnRemove()
{
    m_editor->RemoveSelected();
}

static QString ChooseFile(QWidget* owner, bool save, const QString& extension)
{
    const QString filter = QtNameFilters(MakePresetFileFilter(extension)).join(QStringLiteral(";;"));
    if (CCountPresetDlgBase::FileDialogRunner())
        return CCountPresetDlgBase::FileDialogRunner()(owner, save, filter, extension);
    QFileDialog dialog(owner, QString(), QString(), filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(extension.mid(1));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().front()
                                                                                   : QString();
}

void CCountPresetDlgBase::OnExport()
{
    if (Count() == 0)
        return;
    const QString extension = QString::fromUtf16(m_kind.extension);
    const QString path = ChooseFile(this, true, extension);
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
    const QString path = ChooseFile(this, false, QString::fromUtf16(m_kind.extension));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowPresetError(-4, this);
        return;
    }
    const qint64 length = file.size();
    if (length <= 12 + 16)
        return;
    if (length > kMaxPresetFileBytes) {
        ShowPresetError(-5, this);
        return;
    }
    const QByteArray bytes = file.read(length);
    if (bytes.size() < length)
        return;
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
    const QByteArray blob = ToBlob();
    if (!blob.isEmpty())
        AppProfile().WriteBinary(QString::fromLatin1(m_kind.section), QString::fromLatin1(m_kind.value), blob);
    EndDialog(IDOK);
}
