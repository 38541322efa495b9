/*
 * Modal dialogs that collect a sequence name, edits to the saved library, or a step delay, and
 * leave the result for the caller to read after IDOK. Where input needs checking, OnOK shows a
 * message and returns without calling the base class, which keeps the dialog open. The management
 * dialog works on its own copy of the library, in which entry i belongs to list row i, so a change
 * to one is carried over to the other. Only its OnOK writes to the profile.
 */
#include "camera/SequenceDialogs.h"

#include "capture/SequenceRules.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "ui/SpinButtonCtrl.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString SequenceDialogsStr(const char* key) { return parlo_string(QString::fromLatin1(key)); }

constexpr int kNameLength = 256; // 255 characters and the terminator

} // namespace

// ---------------------------------------------------------------------------

CSequenceNameDlg::CSequenceNameDlg(const std::vector<SequenceItem>& library, const QString& oldName,
                                   QWidget* parent)
    : CNameDlg(oldName, kNameLength, true, parent), m_library(library), m_oldName(oldName)
{
}

void CSequenceNameDlg::OnOK()
{
    ReadName();
    // An empty old name means a new sequence, so the search runs whatever was typed. A rename to
    // the unchanged name skips it, because the entry would otherwise match itself.
    if (m_oldName.isEmpty() || m_oldName != m_name) {
        const bool taken = std::any_of(m_library.begin(), m_library.end(),
                                       [&](const SequenceItem& item) { return item.name == m_name; });
        if (taken) {
            NameEdit()->setFocus();
            AfxMessageBox(SequenceDialogsStr("ids_errsamename"), MB_ICONINFORMATION);
            return;
        }
    }
    CNameDlg::OnOK();
}

// ---------------------------------------------------------------------------

CSequenceManDlg::CSequenceManDlg(std::vector<SequenceItem> library, QWidget* parent)
    : CResizableDialog(parent), m_library(std::move(library))
{
    setWindowTitle(QStringLiteral("Sequences"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(ControlName(kListId));
    m_list->setRootIsDecorated(false);
    // Several rows can be selected, but SelectedRow then gives -1 and UpdateButtons disables both
    // commands.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rename = new QPushButton(QStringLiteral("Rename..."), this);
    m_rename->setObjectName(ControlName(kRenameId));
    m_remove = new QPushButton(QStringLiteral("Remove"), this);
    m_remove->setObjectName(ControlName(kRemoveId));
    QDialogButtonBox* buttons = MakeOkCancelButtons();

    // The list grows both ways, the side buttons keep to the right edge and OK and
    // Cancel to the lower right corner.
    auto* side = new QVBoxLayout;
    side->addWidget(m_rename);
    side->addWidget(m_remove);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(buttons);

    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_rename, &QPushButton::clicked, this, [this] { OnRename(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });
}

void CSequenceManDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_SEQUENCEMAN"));
    m_list->setHeaderLabels({SequenceDialogsStr("ids_index"), SequenceDialogsStr("ids_name")});
    m_list->header()->resizeSection(0, DpiScaleX(50));
    m_list->header()->setStretchLastSection(true);
    FillList();
}

void CSequenceManDlg::FillList()
{
    m_list->clear();
    // The number shown is the index plus one, so the rebuild after a removal closes the gap:
    // without row 2 of three, the old 3 reads 2.
    for (std::size_t i = 0; i < m_library.size(); ++i)
        m_list->addTopLevelItem(new QTreeWidgetItem({QString::number(i + 1), m_library[i].name}));
    // The new rows are unselected, and a first fill may send no selection signal, so the buttons
    // are set here.
    UpdateButtons();
}

int CSequenceManDlg::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.size() == 1 ? m_list->indexOfTopLevelItem(selected.front()) : -1;
}

void CSequenceManDlg::UpdateButtons()
{
    const bool one = SelectedRow() >= 0;
    m_rename->setEnabled(one);
    m_remove->setEnabled(one);
}

void CSequenceManDlg::OnRename()
{
    const int row = SelectedRow();
    // OnRename is public and can be called without a selection; -1 must not reach the vector.
    if (row < 0 || row >= int(m_library.size()))
        return;
    // The dialog refers to m_library itself, so the entry is changed only after DoModal has
    // returned.
    CSequenceNameDlg dialog(m_library, m_library[row].name, this);
    if (dialog.DoModal() != IDOK)
        return;
    m_library[row].name = dialog.Name();
    m_list->topLevelItem(row)->setText(1, dialog.Name());
}

void CSequenceManDlg::OnRemove()
{
    const int row = SelectedRow();
    if (row < 0 || row >= int(m_library.size()))
        return;
    m_library.erase(m_library.begin() + row);
    FillList();
}

void CSequenceManDlg::OnOK()
{
    // The profile is how the result reaches the sequence page, which reloads its library from
    // there after IDOK.
    StoreSavedSequences(AppProfile(), m_library);
    CResizableDialog::OnOK();
}

// ---------------------------------------------------------------------------

CDelayDlg::CDelayDlg(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(SequenceDialogsStr("ids_delay"));
    auto* grid = new QGridLayout(this);
    // Row order matters: edits[0] becomes m_seconds and edits[1] m_milliseconds below.
    const struct
    {
        int edit, upDown;
        const char* unit;
    } rows[] = {{kSecondsId, kSecondsUpDownId, "s"}, {kMillisecondsId, kMillisecondsUpDownId, "ms"}};
    QLineEdit* edits[2] = {};
    for (int i = 0; i < 2; ++i) {
        edits[i] = new QLineEdit(this);
        edits[i]->setObjectName(ControlName(rows[i].edit));
        // Six characters hold the top of the spin range, 999999; a decimal point takes one of
        // them, as in 12.345.
        edits[i]->setMaxLength(6);
        auto* upDown = new CSpinButtonCtrl(this);
        upDown->setObjectName(ControlName(rows[i].upDown));
        upDown->SetBuddy(edits[i]);
        upDown->SetRange32(0, 999999);
        grid->addWidget(edits[i], i, 0);
        grid->addWidget(upDown, i, 1);
        grid->addWidget(new QLabel(QString::fromLatin1(rows[i].unit), this), i, 2);
    }
    m_seconds = edits[0];
    m_milliseconds = edits[1];
    grid->addWidget(MakeOkCancelButtons(), 2, 0, 1, 3);
}

void CDelayDlg::OnInitDialog() { parlo_dialog(this, QStringLiteral("IDD_DELAY")); }

void CDelayDlg::OnOK()
{
    // The parser names the field it rejects, which gets the focus. m_delay is set only from an
    // accepted entry, so Delay() keeps its earlier value otherwise.
    const DelayEntry entry = ParseSequenceDelay(m_seconds->text(), m_milliseconds->text());
    if (entry.invalid != DelayEntry::Field::None) {
        (entry.invalid == DelayEntry::Field::Seconds ? m_seconds : m_milliseconds)->setFocus();
        AfxMessageBox(SequenceDialogsStr("ids_inputv"), MB_ICONINFORMATION);
        return;
    }
    m_delay = entry.milliseconds;
    CDialog::OnOK();
}
