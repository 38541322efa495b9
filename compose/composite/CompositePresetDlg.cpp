#include "compose/composite/CompositePresetDlg.h"

#include "app/ErrorBoxes.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "ui/Texts.h"

#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QSaveFile>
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
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setColumnCount(2);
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
    connect(Item<QPushButton>(kRenameId), &QPushButton::clicked, this, &CCompositeManDlg::OnRename);
    connect(Item<QPushButton>(kRemoveId), &QPushButton::clicked, this, &CCompositeManDlg::OnRemove);
    connect(Item<QPushButton>(kImportId), &QPushButton::clicked, this, &CCompositeManDlg::OnImport);
    connect(Item<QPushButton>(kExportId), &QPushButton::clicked, this, &CCompositeManDlg::OnExport);
    connect(Item<QPushButton>(IDOK), &QPushButton::clicked, this, &QDialog::accept);
    connect(Item<QPushButton>(IDCANCEL), &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CCompositeManDlg::UpdateSelectionButtons);
}

void CCompositeManDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_COMPOSITE_MAN"));
    AnchorDlgItem(kListId, kAnchorTopLeft, kAnchorBottomRight);
    AnchorDlgItem(kRenameId, kAnchorTopRight);
    AnchorDlgItem(kRemoveId, kAnchorTopRight);
    AnchorDlgItem(IDCANCEL, kAnchorBottomRight);
    AnchorDlgItem(IDOK, kAnchorBottomRight);
    m_list->setHeaderLabels({Text(u"ids_index"), Text(u"ids_name")});
    const int index = DpiScaleX(50);
    m_list->setColumnWidth(0, index);
    m_list->setColumnWidth(1, (m_list->width() - 2 * m_list->frameWidth()) - DpiScaleX(8) - index -
                                  style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    Fill();
}

void CCompositeManDlg::Fill()
{
    m_list->clear();
    for (std::size_t i = 0; i < m_presets.size(); ++i)
        new QTreeWidgetItem(m_list, {QString::number(i + 1), m_presets[i].name});
    Item<QPushButton>(kRenameId)->setEnabled(false);
    Item<QPushButton>(kRemoveId)->setEnabled(false);
    Item<QPushButton>(kExportId)->setEnabled(!m_presets.empty());
}

void CCompositeManDlg::SelectRow(int row)
{
    m_list->clearSelection();
    if (row >= 0 && row < m_list->topLevelItemCount()) {
        m_list->topLevelItem(row)->setSelected(true);
        m_list->setCurrentItem(m_list->topLevelItem(row));
    }
}

int CCompositeManDlg::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.size() == 1 ? m_list->indexOfTopLevelItem(selected.front()) : -1;
}

void CCompositeManDlg::UpdateSelectionButtons()
{
    const bool one = m_list->selectedItems().size() == 1;
    Item<QPushButton>(kRenameId)->setEnabled(one);
    Item<QPushButton>(kRemoveId)->setEnabled(one);
}

void CCompositeManDlg::OnRename()
{
    const int row = SelectedRow();
    if (row < 0 || std::size_t(row) >= m_presets.size())
        return;
    CCompositeNameDlg dialog(m_presets, m_presets[std::size_t(row)].name, this);
    if (dialog.Run() != IDOK)
        return;
    m_presets[std::size_t(row)].name = dialog.Name();
    m_list->topLevelItem(row)->setText(1, dialog.Name());
}

void CCompositeManDlg::OnRemove()
{
    const int row = SelectedRow();
    if (row < 0 || std::size_t(row) >= m_presets.size())
        return;
    m_presets.erase(m_presets.begin() + row);
    Fill();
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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(WriteCompositePresets(m_presets)) < 0 || !file.commit()) {
        if (errno == 0)
            errno = EIO;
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
    Fill();
}

void CCompositeManDlg::OnOK()
{
    AppProfile().WriteBinary(QStringLiteral("ColorComposite"), QStringLiteral("save"), WriteCompositePresets(m_presets));
    EndDialog(IDOK);
}
