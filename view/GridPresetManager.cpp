/*
 * Lets the user manage the grid presets and choose how grid and reticule are drawn.
 * RunGridPresetManager gives the dialog a copy of the presets and takes the edited list back, and
 * saves it, only on OK; an export writes its file at once. Removing and moving rows goes through
 * the PresetListEditor. CGridPage fills its controls from the view settings and writes them back,
 * to the settings and the profile, in OnApply.
 */
#include "view/GridPresetManager.h"

#include "core/BrandInfo.h"
#include "core/StartupSettings.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "ui/ColorButton.h"
#include "ui/Texts.h"
#include "view/GridDialogs.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kRuler = QStringLiteral("Ruler");
const QString kGridFilter = QStringLiteral("Grid Files (*.grid);;All Files (*)");

} // namespace

CGridManDlg::CGridManDlg(std::vector<GridPreset> presets, QWidget* parent)
    : CResizableDialog(parent), m_presets(std::move(presets))
{
    setWindowTitle(QStringLiteral("Preset Management"));
    resize(460, 300);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(ControlName(kListId));
    m_list->setGeometry(8, 8, 340, 250);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const struct { int id; const char* text; } buttons[] = {
        {kRenameId, "&Rename..."}, {kRemoveId, "Re&move"},   {kUpId, "&Up"},
        {kDownId, "&Down"},        {kImportId, "&Import..."}, {kExportId, "&Export..."},
    };
    // The buttons form a column with a step of 32, so the six start at y = 8, 40, 72, 104, 136 and
    // 168.
    int y = 8;
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), this);
        button->setObjectName(ControlName(b.id));
        button->setGeometry(356, y, 96, 26);
        y += 32;
    }
    // Made after the button loop, because four of those buttons are fetched by id and handed to
    // the editor.
    m_editor = new PresetListEditor(m_list, *this,
                                    {Item<QPushButton>(kRenameId), Item<QPushButton>(kRemoveId),
                                     Item<QPushButton>(kUpId), Item<QPushButton>(kDownId)},
                                    this);
    connect(Item<QPushButton>(kRenameId), &QPushButton::clicked, this, &CGridManDlg::Rename);
    connect(Item<QPushButton>(kImportId), &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), kGridFilter);
        // An empty path means that the user cancelled the file dialog.
        if (!path.isEmpty())
            Import(path);
    });
    connect(Item<QPushButton>(kExportId), &QPushButton::clicked, this, [this] {
        QString path = QFileDialog::getSaveFileName(this, QString(), QString(), kGridFilter);
        if (path.isEmpty())
            return;
        // A path without any dot gets the extension: "lines" becomes "lines.grid", while
        // "lines.txt" stays as typed.
        if (!path.endsWith(QStringLiteral(".grid"), Qt::CaseInsensitive) && !path.contains(QLatin1Char('.')))
            path += QStringLiteral(".grid");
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
}

void CGridManDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_PRESETMAN"));
    // The list takes up the room a larger window gives, the side buttons follow the right edge,
    // and OK and Cancel follow the bottom right corner.
    AnchorDlgItem(kListId, kAnchorTopLeft, kAnchorBottomRight);
    for (int id : {kRenameId, kRemoveId, kUpId, kDownId, kImportId, kExportId})
        AnchorDlgItem(id, kAnchorTopRight);
    AnchorDlgItem(IDOK, kAnchorBottomRight);
    AnchorDlgItem(IDCANCEL, kAnchorBottomRight);
    // What the viewport has left beside the index column, less the width of a vertical scroll bar
    // and a margin of 8, so the columns still fit when the scroll bar appears. A viewport of 338,
    // an index column of 40 and a scroll bar of 16 leave 274.
    m_editor->SetHeaders(m_list->viewport()->width() - PresetListEditor::IndexWidth() -
                         style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 8);
    m_editor->Fill(-1);
}

void CGridManDlg::Rename()
{
    const int row = m_editor->SelectedRow();
    // A negative row means there is nothing to rename, and it would be out of range for the rename
    // dialog's lookup.
    if (row < 0)
        return;
    // The rename dialog refers to m_presets while it is open, so the name is changed only after it
    // has closed with OK.
    CGridPresetRenameDlg dialog(m_presets, row, this);
    if (dialog.DoModal() != IDOK)
        return;
    // The vector and the visible row are updated together; they must agree, because rows are used
    // as indexes into m_presets.
    m_presets[std::size_t(row)].name = dialog.Name();
    m_editor->ShowName(row, dialog.Name());
}

void CGridManDlg::Remove()
{
    m_editor->RemoveSelected();
}

void CGridManDlg::MoveUp()
{
    m_editor->MoveSelectedUp();
}

void CGridManDlg::MoveDown()
{
    m_editor->MoveSelectedDown();
}

void CGridManDlg::ReportFileResult(int result)
{
    // Two failures have a text of their own; every other code gets the general error.
    const char16_t* key = result == kGridFileBadFormat    ? u"ids_errfileformat"
                          : result == kGridFileCannotOpen ? u"ids_erropenfile"
                                                          : u"ids_errgeneric";
    AfxMessageBox(Text(key), MB_ICONEXCLAMATION);
}

void CGridManDlg::Import(const QString& path)
{
    const int result = LoadGridFile(path, m_presets);
    // LoadGridFile works directly on m_presets, so the list is filled again before the result is
    // examined. The rows then match the vector after a failed load too, and the message appears
    // over the current list.
    m_editor->Fill(-1);
    if (result != kGridFileOk)
        ReportFileResult(result);
}

void CGridManDlg::Export(const QString& path)
{
    // Writes the dialog's working copy, including changes that OK has not confirmed yet.
    const int result = WriteGridPresets(path, m_presets);
    if (result != kGridFileOk)
        ReportFileResult(result);
}

// Returns with `presets` untouched unless the dialog ends with OK. The caller's vector is replaced
// first and then saved, so memory and stored presets hold the same list.
void RunGridPresetManager(std::vector<GridPreset>& presets, QWidget* parent)
{
    CGridManDlg dialog(presets, parent);
    if (dialog.DoModal() != IDOK)
        return;
    presets = dialog.Presets();
    SaveGridPresets(presets);
}

// --- The grid page ---------------------------------------------------------------

CGridPage::CGridPage(ViewSettings& settings, bool reticule, std::vector<GridPreset>* presets, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_reticule(reticule)
{
    auto* gridGroup = new QGroupBox(QStringLiteral("Grid"), this);
    gridGroup->setObjectName(QStringLiteral("1141"));
    m_style = new QComboBox(gridGroup);
    m_style->setObjectName(QString::number(kStyleBoxId));
    // The item order is the gridStyle value that OnApply stores: 0 solid, 1 dash, 2 dot, 3
    // dash-dot.
    for (const char16_t* key : {u"ids_linestylesolid", u"ids_linestyledash", u"ids_linestyledot", u"ids_linestyledashdot"})
        m_style->addItem(Text(key));
    m_width = new QComboBox(gridGroup);
    m_width->setObjectName(QString::number(kWidthBoxId));
    m_width->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    m_gridColor = new CColorButton(255, gridGroup);
    m_gridColor->setObjectName(QString::number(kGridColorId));
    auto* manager = new QPushButton(QStringLiteral("Preset Management..."), gridGroup);
    manager->setObjectName(QString::number(kManagerButtonId));
    auto* styleLabel = new QLabel(QStringLiteral("Line style:"), gridGroup);
    styleLabel->setObjectName(QStringLiteral("styleLabel"));
    auto* widthLabel = new QLabel(QStringLiteral("Line width:"), gridGroup);
    widthLabel->setObjectName(QStringLiteral("widthLabel"));
    auto* colorLabel = new QLabel(QStringLiteral("Colour:"), gridGroup);
    colorLabel->setObjectName(QStringLiteral("colorLabel"));
    auto* gridLayout = new QGridLayout(gridGroup);
    gridLayout->addWidget(styleLabel, 0, 0);
    gridLayout->addWidget(m_style, 0, 1);
    gridLayout->addWidget(widthLabel, 1, 0);
    gridLayout->addWidget(m_width, 1, 1);
    gridLayout->addWidget(colorLabel, 2, 0);
    gridLayout->addWidget(m_gridColor, 2, 1);
    gridLayout->addWidget(manager, 3, 1);

    auto* reticuleGroup = new QGroupBox(QStringLiteral("Reticule"), this);
    reticuleGroup->setObjectName(QStringLiteral("1177"));
    auto* reticuleLabel = new QLabel(QStringLiteral("Colour:"), reticuleGroup);
    reticuleLabel->setObjectName(QStringLiteral("1182"));
    m_reticuleColor = new CColorButton(255, reticuleGroup);
    m_reticuleColor->setObjectName(QString::number(kReticuleColorId));
    auto* reticuleLayout = new QGridLayout(reticuleGroup);
    reticuleLayout->addWidget(reticuleLabel, 0, 0);
    reticuleLayout->addWidget(m_reticuleColor, 0, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gridGroup);
    layout->addWidget(reticuleGroup);
    layout->addStretch();
    parlo_dialog(this, QStringLiteral("IDD_GRID"));
    // The group boxes and the reticule belong to the astronomy edition.
    if (!m_reticule) {
        // Done after parlo_dialog(), so that a title set there does not remain. The hidden
        // reticule button still exists, and the code below can fill it without a test.
        gridGroup->setFlat(true);
        gridGroup->setTitle(QString());
        reticuleGroup->hide();
    }

    const ViewSettings& s = m_settings;
    // A stored style outside the list is pulled to its nearest end: 7 selects dash-dot.
    m_style->setCurrentIndex(std::clamp(s.gridStyle, 0, 3));
    // Widths 0 and 1 both select the first item, 2 the second, and 3 or more the third. OnApply
    // maps back to 0, 2 and 3, so a stored 1 becomes 0 when the page is applied.
    m_width->setCurrentIndex(s.gridPixel <= 1 ? 0 : std::min(s.gridPixel - 1, 2));
    // A stored 255 is shown as the automatic colour, not as a chosen one.
    m_gridColor->SetColor(s.gridColor == 255 ? kAutomaticColor : s.gridColor);
    m_reticuleColor->SetColor(s.reticuleColor == 255 ? kAutomaticColor : s.reticuleColor);
    // Connected after the controls have their start values, so filling them does not mark the page
    // as modified. For the colours the click itself counts, even if the same colour is picked
    // again.
    connect(m_style, &QComboBox::currentIndexChanged, this, &CGridPage::SetModified);
    connect(m_width, &QComboBox::currentIndexChanged, this, &CGridPage::SetModified);
    connect(m_gridColor, &QPushButton::clicked, this, &CGridPage::SetModified);
    connect(m_reticuleColor, &QPushButton::clicked, this, &CGridPage::SetModified);
    // The pointer is captured, so the preset list has to live as long as the page; with null the
    // button does nothing. The manager saves on its own OK and does not wait for OnApply.
    connect(manager, &QPushButton::clicked, this, [this, presets] {
        if (presets)
            RunGridPresetManager(*presets, this);
    });
}

void CGridPage::OnApply(QWidget* mainWindow)
{
    ViewSettings& s = m_settings;
    s.gridColor = m_gridColor->EffectiveColor();
    s.gridStyle = m_style->currentIndex();
    const int width = m_width->currentIndex();
    // The first item is stored as 0 and the others as their width: index 1 gives 2, index 2 gives
    // 3.
    s.gridPixel = width <= 0 ? 0 : width + 1;
    ProfileStore& profile = AppProfile();
    profile.WriteInt(kRuler, QStringLiteral("clrGrid"), int(s.gridColor));
    profile.WriteInt(kRuler, QStringLiteral("GridStyle"), s.gridStyle);
    profile.WriteInt(kRuler, QStringLiteral("GridPixel"), s.gridPixel);
    // Without the reticule group the user had no way to choose this colour, so the setting and its
    // profile entry stay as they are.
    if (m_reticule) {
        s.reticuleColor = m_reticuleColor->EffectiveColor();
        profile.WriteInt(kRuler, QStringLiteral("clrReticule"), int(s.reticuleColor));
    }
    m_modified = false;
    // Sent last, so that the windows repaint with the new settings already in place. Without a
    // main window the values are still stored, but no repaint is requested.
    if (mainWindow)
        SendMessageToDescendants(mainWindow, wm::RepaintRulersAndView);
}
