#include "counting/presets/CountPresetDlg.h"

#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "ui/FileFilter.h"
#include "ui/PresetError.h"
#include "ui/Texts.h"

#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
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
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);
    m_list->setColumnCount(2);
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
    connect(Item<QPushButton>(kRenameId), &QPushButton::clicked, this, &CCountPresetDlgBase::OnRename);
    connect(Item<QPushButton>(kRemoveId), &QPushButton::clicked, this, &CCountPresetDlgBase::OnRemove);
    connect(Item<QPushButton>(kImportId), &QPushButton::clicked, this, &CCountPresetDlgBase::OnImport);
    connect(Item<QPushButton>(kExportId), &QPushButton::clicked, this, &CCountPresetDlgBase::OnExport);
    connect(Item<QPushButton>(IDOK), &QPushButton::clicked, this, &QDialog::accept);
    connect(Item<QPushButton>(IDCANCEL), &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CCountPresetDlgBase::UpdateSelectionButtons);
}

void CCountPresetDlgBase::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_COUNT_PRESET"));
    AnchorDlgItem(kListId, kAnchorTopLeft, kAnchorBottomRight);
    for (int id : {kRenameId, kRemoveId, kImportId, kExportId})
        AnchorDlgItem(id, kAnchorTopRight);
    AnchorDlgItem(IDCANCEL, kAnchorBottomRight);
    AnchorDlgItem(IDOK, kAnchorBottomRight);
    m_list->setHeaderLabels({Text(u"ids_index"), Text(u"ids_name")});
    const int index = DpiScaleX(50);
    m_list->setColumnWidth(0, index);
    m_list->setColumnWidth(1, (m_list->width() - 2 * m_list->frameWidth()) - index -
                                  style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 8);
    Fill();
}

void CCountPresetDlgBase::Fill()
{
    m_list->clear();
    for (std::size_t i = 0; i < Count(); ++i)
        new QTreeWidgetItem(m_list, {QString::number(i + 1), NameAt(i)});
    Item<QPushButton>(kRenameId)->setEnabled(false);
    Item<QPushButton>(kRemoveId)->setEnabled(false);
    Item<QPushButton>(kExportId)->setEnabled(Count() > 0);
}

void CCountPresetDlgBase::SelectRow(int row)
{
    m_list->clearSelection();
    if (row >= 0 && row < m_list->topLevelItemCount()) {
        QTreeWidgetItem* item = m_list->topLevelItem(row);
        item->setSelected(true);
        m_list->setCurrentItem(item);
    }
}

int CCountPresetDlgBase::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.size() == 1 ? m_list->indexOfTopLevelItem(selected.front()) : -1;
}

void CCountPresetDlgBase::UpdateSelectionButtons()
{
    const bool one = m_list->selectedItems().size() == 1;
    Item<QPushButton>(kRenameId)->setEnabled(one);
    Item<QPushButton>(kRemoveId)->setEnabled(one);
}

void CCountPresetDlgBase::OnRename()
{
    const int row = SelectedRow();
    if (row < 0 || std::size_t(row) >= Count())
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
    m_list->topLevelItem(row)->setText(1, dialog.Name());
}

void CCountPresetDlgBase::OnRemove()
{
    const int row = SelectedRow();
    if (row < 0 || std::size_t(row) >= Count())
        return;
    Erase(std::size_t(row));
    Fill();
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
    QSaveFile file(path);
    const QByteArray blob = ToBlob();
    if (!file.open(QIODevice::WriteOnly) || file.write(PresetFileBytes(m_kind.extension, blob)) < 0 ||
        !file.commit()) {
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
