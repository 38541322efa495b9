/*
 * Asks the user for a layer's name, the current layer, a layer to remove or the layers to show,
 * and applies the answer to a LayerSet. RunLayerMenuCommand turns a command id into one of these
 * dialogs or into an import or export. Each dialog is built in its constructor, filled in
 * OnInitDialog and read back in OnOK, so its result counts only after DoModal returned IDOK. The
 * name and show/hide dialogs write to the layers themselves in OnOK, while the two combo box
 * dialogs only report an index that the caller acts on.
 */
#include "measure/panes/LayerDialogs.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/LayerSet.h"
#include "measure/panes/MsmFiles.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "res/CommandIds.h"
#include "view/ViewTools.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Fits the title with 6 scaled pixels to spare but keeps to the minimum: at a scale of 1 and a
// minimum of 24, a title 40 wide gives 46 and one 10 wide gives 24.
int ColumnWidth(const QWidget* list, const QString& title, int minimum)
{
    return std::max(DpiScaleX(minimum), list->fontMetrics().horizontalAdvance(title) + DpiScaleX(6));
}

bool AskSameName()
{
    return AfxMessageBox(parlo_string(QStringLiteral("ids_layersamename")),
                         MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)
           == IDYES;
}

// A name another layer or the background entry has is taken only when the user
// says so; an empty name always.
bool AcceptName(const LayerSet* set, const QString& name)
{
    // -2 is neither a layer nor the background entry. If the lookup finds nothing and leaves it
    // alone, the name is free; -1 afterwards means the background entry has the name, and the user
    // is asked although no layer matched.
    int index = -2;
    if (name.isEmpty() || (!LayerSetFindLayerByName(set, name, index) && index != -1))
        return true;
    return AskSameName();
}

// Takes null, so that CLayerNameDlg::OnOK can hand over the layer's set as it finds it. The
// callback is optional; the set is invalidated with or without one.
void LayerNamesChanged(LayerSet* set)
{
    if (!set)
        return;
    if (set->changeCallback)
        set->changeCallback(set->ownerWindow);
    LayerSetInvalidate(set);
}

// Rows of the show/hide list are 4 pixels higher than the style's.
class TallerRows : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(size.height() + 4);
        return size;
    }
};

} // namespace

QString LayerShownName(const CLayer* layer)
{
    if (!layer)
        return QString();
    return layer->name.isEmpty() ? layer->displayName : layer->name;
}

// --- Name ------------------------------------------------------------------------

CLayerNameDlg::CLayerNameDlg(int mode, CLayer* layer, QWidget* parent)
    : CDialog(parent), m_mode(mode), m_layer(layer), m_group(new QGroupBox(this)), m_edit(new QLineEdit)
{
    m_group->setObjectName(ControlName(kGroupId));
    m_edit->setObjectName(ControlName(kEditId));
    m_edit->setMaxLength(kMaxChars);
    m_edit->setMinimumWidth(DpiScaleX(260));
    auto* groupLayout = new QVBoxLayout(m_group);
    groupLayout->addWidget(m_edit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_group);
    layout->addWidget(MakeOkCancelButtons());
    // The dialog follows its layout's size hint, so it shrinks by itself when OnInitDialog hides
    // the group box.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CLayerNameDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_LAYERNAME"));
    if (m_mode == ModePlainName) {
        setWindowTitle(QStringLiteral("Name"));
        // The edit leaves the hidden group box so that it still shows.
        m_group->layout()->removeWidget(m_edit);
        m_edit->setParent(this);
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_edit);
        m_group->hide();
        m_edit->setText(text.left(kMaxChars));
    } else {
        // The layer's own name is offered, not the display name shown in its place: a layer that
        // has only a display name starts with an empty edit.
        m_edit->setText(m_layer ? m_layer->name.left(kMaxChars) : QString());
    }
    m_edit->selectAll();
    m_edit->setFocus();
}

// Fills in text in every case but touches a layer only when one was given. Without one, as in
// NewLayerDialog, the caller checks the name for duplicates and uses it.
void CLayerNameDlg::OnOK()
{
    text = m_edit->text().left(kMaxChars);
    if (m_layer) {
        LayerSet* set = m_layer->set;
        // An unchanged name skips AcceptName, whose lookup could otherwise find this very layer
        // and ask about a duplicate. When the user declines, the layer keeps its old name and the
        // dialog still closes.
        if (text != m_layer->name && AcceptName(set, text))
            m_layer->name = text;
        LayerNamesChanged(set);
    }
    CDialog::OnOK();
}

// --- Current and delete ------------------------------------------------------------

CLayerChoiceDlg::CLayerChoiceDlg(LayerSet* set, const QString& templateName, QWidget* parent)
    : CDialog(parent), m_set(set), m_combo(new QComboBox(this)), m_templateName(templateName)
{
    m_combo->setObjectName(ControlName(kComboId));
    m_combo->setMinimumWidth(DpiScaleX(200));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_combo);
    layout->addWidget(MakeOkCancelButtons());
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// FillEntries is pure virtual and so cannot run from the base constructor. It also sets
// selectedIndex, which must be known before the combo box is put on it.
void CLayerChoiceDlg::OnInitDialog()
{
    parlo_dialog(this, m_templateName);
    FillEntries();
    m_combo->setCurrentIndex(selectedIndex);
}

void CLayerChoiceDlg::OnOK()
{
    selectedIndex = m_combo->currentIndex();
    CDialog::OnOK();
}

CLayerCurrentDlg::CLayerCurrentDlg(LayerSet* set, QWidget* parent)
    : CLayerChoiceDlg(set, QStringLiteral("IDD_LAYER_CURRENT"), parent)
{
}

// Entry 0 is the background, so layer i is entry i + 1. A currentIndex of -1 selects entry 0; a
// currentIndex of 2 selects entry 3, which Result() turns back into 2.
void CLayerCurrentDlg::FillEntries()
{
    m_combo->addItem(GetBackgroundLayerName());
    if (!m_set)
        return;
    for (const CLayer* layer : m_set->layers)
        m_combo->addItem(LayerShownName(layer));
    selectedIndex = m_set->currentIndex + 1;
}

CLayerDeleteDlg::CLayerDeleteDlg(LayerSet* set, QWidget* parent)
    : CLayerChoiceDlg(set, QStringLiteral("IDD_LAYER_DELETE"), parent)
{
}

// There is no background entry here, so entry numbers are layer indexes and Result() needs no
// shift. With no layers the index is -1 and the combo box shows no choice.
void CLayerDeleteDlg::FillEntries()
{
    if (!m_set)
        return;
    for (const CLayer* layer : m_set->layers)
        m_combo->addItem(LayerShownName(layer));
    selectedIndex = m_set->layers.empty() ? -1 : 0;
}

// --- Show/hide ---------------------------------------------------------------------

CLayerManageDlg::CLayerManageDlg(LayerSet* set, QWidget* parent)
    : CDialog(parent), m_set(set), m_list(new QTreeWidget(this))
{
    m_list->setObjectName(ControlName(kListId));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setItemDelegate(new TallerRows(m_list));
    m_list->setMinimumSize(DpiScaleX(300), DpiScaleX(200));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(MakeOkCancelButtons());
    connect(m_list, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int column) { OnItemClicked(item, column, false); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int column) { OnItemClicked(item, column, true); });
}

void CLayerManageDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_LAYER_MANAGE"));
    const QString titles[] = {parlo_string(QStringLiteral("ids_index")), parlo_string(QStringLiteral("ids_layer0")),
                              parlo_string(QStringLiteral("ids_name"))};
    m_list->setHeaderLabels({titles[0], titles[1], titles[2]});
    m_list->headerItem()->setTextAlignment(1, Qt::AlignHCenter);
    const int first = ColumnWidth(m_list, titles[0], 24);
    const int second = ColumnWidth(m_list, titles[1], 24);
    // The name column gets what the other two leave: at a scale of 1, a viewport of 300 with
    // columns of 46 and 40 leaves 300 - 46 - 40 - 4 = 210. Long titles can push this below zero,
    // and then a fixed width is used.
    int third = m_list->viewport()->width() - first - second - DpiScaleX(4);
    if (third < 0)
        third = DpiScaleX(128);
    m_list->setColumnWidth(0, first);
    m_list->setColumnWidth(1, second);
    m_list->setColumnWidth(2, third);
    m_flags.clear();
    if (!m_set)
        return;
    for (std::size_t i = 0; i < m_set->layers.size(); ++i) {
        m_flags.push_back(m_set->layers[i]->visible);
        auto* item = new QTreeWidgetItem(m_list, {QString::number(i + 1), QString(), LayerShownName(m_set->layers[i])});
        // The boxes change only through FlipRow, which keeps the current layer's.
        item->setFlags(Qt::ItemIsEnabled);
        ShowFlag(int(i));
    }
}

void CLayerManageDlg::ShowFlag(int row)
{
    if (QTreeWidgetItem* item = m_list->topLevelItem(row))
        item->setCheckState(1, m_flags[std::size_t(row)] ? Qt::Checked : Qt::Unchecked);
}

void CLayerManageDlg::FlipRow(int row)
{
    if (!m_set || row < 0 || row >= int(m_flags.size()) || row == m_set->currentIndex)
        return;
    m_flags[std::size_t(row)] = !m_flags[std::size_t(row)];
    ShowFlag(row);
}

// A double click on the box column is left out because its first click has already flipped the box
// as a single one.
void CLayerManageDlg::OnItemClicked(QTreeWidgetItem* item, int column, bool doubleClick)
{
    // A single click counts on the box's column, a double click anywhere else.
    if (doubleClick != (column == 1))
        FlipRow(m_list->indexOfTopLevelItem(item));
}

// Works on the copies taken in OnInitDialog; the second bound keeps a layer added since then from
// reading past their end. Every layer but the current one is written and announced, also when its
// flag did not change.
void CLayerManageDlg::OnOK()
{
    if (m_set) {
        for (int i = 0; i < int(m_set->layers.size()) && i < int(m_flags.size()); ++i) {
            if (i == m_set->currentIndex)
                continue;
            m_set->layers[std::size_t(i)]->visible = m_flags[std::size_t(i)];
            LayerSetInvalidate(m_set);
            if (m_set->changeCallback)
                m_set->changeCallback(m_set->ownerWindow);
            // The notification takes the address of an index; a copy keeps the loop counter out of
            // the receiver's reach.
            int index = i;
            NotifyMeasurementChange(m_set, MC_LAYER_VISIBILITY, &index);
        }
    }
    CDialog::OnOK();
}

// --- Entry points --------------------------------------------------------------------

void NewLayerDialog(QWidget* parent)
{
    LayerSet* set = ActiveLayerSet();
    if (!set)
        return;
    // No layer exists yet, so the dialog only collects the text. The name is checked after OK, and
    // declining a duplicate adds nothing.
    CLayerNameDlg dialog(CLayerNameDlg::ModeLayerName, nullptr, parent);
    if (dialog.DoModal() != IDOK || !AcceptName(set, dialog.text))
        return;
    LayerSetAddLayer(set, dialog.text);
    LayerNamesChanged(set);
}

bool LayerSetRenameLayerDialog(LayerSet* set, QWidget* parent, int index)
{
    // An index out of range yields null instead of a read outside the vector; this also covers the
    // -1 that currentIndex holds while the background is current.
    CLayer* layer = set && index >= 0 && index < int(set->layers.size()) ? set->layers[std::size_t(index)] : nullptr;
    if (!layer)
        return false;
    CLayerNameDlg dialog(CLayerNameDlg::ModeLayerName, layer, parent);
    if (dialog.DoModal() != IDOK)
        return false;
    // A rename is announced with the code for an added layer; CLayerList::AppendRow allows for
    // this by taking its row count from the set. True means OK was chosen, even if the name stayed
    // the same.
    NotifyMeasurementChange(set, MC_LAYER_ADDED, &index);
    return true;
}

void RunLayerMenuCommand(LayerSet* set, QWidget* frame, unsigned id, const MsmFileChooser& msmFiles)
{
    switch (id) {
    case ID_LAYER_NEW:
        NewLayerDialog(frame);
        break;
    case ID_LAYER_RENAME:
        LayerSetRenameLayerDialog(set, frame, set->currentIndex);
        break;
    case ID_LAYER_REMOVE: {
        CLayerDeleteDlg dialog(set, frame);
        if (dialog.DoModal() == IDOK)
            LayerSetDeleteLayer(set, dialog.Result(), true);
        break;
    }
    case ID_LAYER_SHOW_HIDE: {
        CLayerManageDlg dialog(set, frame);
        // The dialog writes the flags itself on OK, so the return value has no use here.
        dialog.DoModal();
        break;
    }
    case ID_LAYER_IMPORT:
        LayerSetOpenMsm(set, frame, msmFiles);
        break;
    case ID_LAYER_EXPORT:
        LayerSetSaveMsmAs(set, frame, msmFiles);
        break;
    case ID_LAYER_CURRENT: {
        CLayerCurrentDlg dialog(set, frame);
        if (dialog.DoModal() == IDOK)
            LayerSetSetCurrentLayer(set, dialog.Result());
        break;
    }
    default:
        break;
    }
}
