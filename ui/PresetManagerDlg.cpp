/*
 * Builds the preset manager window from a layout supplied by the derived class and hands list
 * handling to a PresetListEditor, for which the dialog itself is the preset source. The
 * constructor creates, names and connects the controls; OnInitDialog translates and anchors them,
 * sizes the columns and fills the list. Rename, import and export start here and reach the derived
 * class through virtual calls.
 */
#include "ui/PresetManagerDlg.h"

#include "libs/parlo/parlo.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

CPresetManagerDlg::CPresetManagerDlg(const QString& templateName, const Layout& layout, QWidget* parent)
    : CResizableDialog(parent)
    , m_templateName(templateName)
    , m_anchorFileButtons(layout.anchorFileButtons)
    , m_nameMargin(layout.nameMargin)
    , m_list(new QTreeWidget(this))
{
    setWindowTitle(QStringLiteral("Management"));
    resize(layout.size);
    m_list->setObjectName(ControlName(kListId));
    m_list->setGeometry(layout.list);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    if (layout.allColumnsShowFocus)
        m_list->setAllColumnsShowFocus(true);
    // The name column keeps the width computed in OnInitDialog, which leaves room for the scroll
    // bar.
    m_list->header()->setStretchLastSection(false);
    // The order must match Layout::buttons, since one index picks both the id and the rectangle.
    const struct
    {
        int id;
        const char* text;
    } buttons[] = {{kRenameId, "Rename..."}, {kRemoveId, "Remove"}, {kImportId, "Import..."},
                   {kExportId, "Export..."}, {IDCANCEL, "Cancel"},  {IDOK, "OK"}};
    for (int i = 0; i < 6; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(buttons[i].text), this);
        button->setObjectName(ControlName(buttons[i].id));
        button->setGeometry(layout.buttons[i]);
        // Qt makes push buttons in a dialog auto-default, so without this Enter would press the
        // focused button instead of OK.
        button->setAutoDefault(buttons[i].id == IDOK);
        button->setDefault(buttons[i].id == IDOK);
    }
    // Comes after the loop because the buttons are looked up by the ids given there. The editor
    // only stores the source while it is constructed; calling the presets' virtual methods now
    // would be too early, as the derived class does not exist yet.
    m_editor = new PresetListEditor(m_list, *this,
                                    {.rename = Item<QPushButton>(kRenameId),
                                     .remove = Item<QPushButton>(kRemoveId),
                                     .exportButton = Item<QPushButton>(kExportId)},
                                    this);
    // Remove is missing from these connections because the editor has connected it already; a
    // second one would delete two presets at one click if a row were still selected.
    connect(Item<QPushButton>(kRenameId), &QPushButton::clicked, this, &CPresetManagerDlg::OnRename);
    connect(Item<QPushButton>(kImportId), &QPushButton::clicked, this, &CPresetManagerDlg::OnImport);
    connect(Item<QPushButton>(kExportId), &QPushButton::clicked, this, &CPresetManagerDlg::OnExport);
    connect(Item<QPushButton>(IDOK), &QPushButton::clicked, this, &QDialog::accept);
    connect(Item<QPushButton>(IDCANCEL), &QPushButton::clicked, this, &QDialog::reject);
}

void CPresetManagerDlg::OnInitDialog()
{
    parlo_dialog(this, m_templateName);
    AnchorDlgItem(kListId, kAnchorTopLeft, kAnchorBottomRight);
    AnchorDlgItem(kRenameId, kAnchorTopRight);
    AnchorDlgItem(kRemoveId, kAnchorTopRight);
    if (m_anchorFileButtons) {
        AnchorDlgItem(kImportId, kAnchorTopRight);
        AnchorDlgItem(kExportId, kAnchorTopRight);
    }
    AnchorDlgItem(IDCANCEL, kAnchorBottomRight);
    AnchorDlgItem(IDOK, kAnchorBottomRight);
    // A list 300 wide with a frame of 1, a margin of 8, an index column of 50 and a scroll bar of
    // 16 leaves 298 - 8 - 50 - 16 = 224 for the name.
    m_editor->SetHeaders((m_list->width() - 2 * m_list->frameWidth()) - m_nameMargin - PresetListEditor::IndexWidth() -
                         style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // The first call that reads the presets, so the derived class must have them loaded before the
    // dialog is initialised.
    Fill();
}

void CPresetManagerDlg::Fill()
{
    m_editor->Fill();
}

void CPresetManagerDlg::SelectRow(int row)
{
    m_editor->SelectRow(row);
}

void CPresetManagerDlg::OnRename()
{
    m_editor->RenameSelected([this](int row) { return AskNewName(row); });
}

void CPresetManagerDlg::OnRemove()
{
    m_editor->RemoveSelected();
}

QString CPresetManagerDlg::RunFileDialog(bool save, const QString& filter, const QString& suffix)
{
    QFileDialog dialog(this, QString(), QString(), filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Opening accepts only a file that exists, while saving also takes a new name.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(suffix);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().front()
                                                                                   : QString();
}
