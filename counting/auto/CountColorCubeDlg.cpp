/*
 * Implements the modeless pages on which one counting category is defined, either by boxes around
 * colours picked in the image or by a method number alone. A page works on its own name, colour
 * and extra settings, which the options dialog and the presets can change. On the colour page the
 * list of boxes drives both the preview and whether OK is enabled. OK stores the page's settings,
 * takes the name and marks the page accepted; Destroy then reports the result to the owner before
 * the page is deleted, so that order has to stay.
 */
#include "counting/auto/CountColorCubeDlg.h"

#include "counting/auto/CountAutoDlg.h"
#include "counting/auto/CountOptionDlg.h"
#include "counting/presets/PresetMenus.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "ui/NamedControls.h"
#include "ui/SpinButtonCtrl.h"
#include "ui/SvgResource.h"
#include "ui/Texts.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewCounting.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kCubeTemplate = QStringLiteral("IDD_COUNT_COLORCUBE");
const QString kCountColorCubeDlgCubeSection = QStringLiteral("CountColorCubeDlg");
const QString kOtsuSection = QStringLiteral("CountOtsuDlg");
constexpr UINT kIconPick = 492;
constexpr UINT kIconExclude = 493;
constexpr int kToleranceChars = 3;
constexpr int kToleranceSpinTop = 255;

// Typing stops at three characters, as the edit's text limit does; a longer
// value the page writes itself (a deep image's stored tolerance) still shows.
class TypedLengthLimit : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // Intermediate lets any text of up to three characters stand without judging its content;
        // OnToleranceChanged checks that it is a number. A fourth typed character is refused.
        return input.size() <= kToleranceChars ? Intermediate : Invalid;
    }
};

// Writes the number only when the edit shows something else, so that a user's
// caret stays where it is.
void ShowUInt(QLineEdit* edit, unsigned value)
{
    const QString text = QString::number(value);
    if (edit->text() != text)
        edit->setText(text);
}

int CountColorCubeDlgImageBits(const CScopeView* view)
{
    // With no view or no image the depth counts as 24, so the tolerance keys and level scales
    // still have a value to work from.
    return view && view->Document()->Image() ? view->Document()->Image()->biBitCount : 24;
}

} // namespace

// --- Common to the method pages ---------------------------------------------------------

CCountMethodPage::CCountMethodPage(CCountAutoDlg* owner, int index, const QString& name, std::uint32_t color,
                                   const CountExtra& extra)
    : CDialog(owner),
      m_owner(owner),
      m_index(index),
      m_name(name),
      m_color(color),
      m_extra(extra),
      m_nameEdit(Named(new QLineEdit(this), 1057)),
      m_options(Named(new QPushButton(this), 1103)),
      m_preset(Named(new QPushButton(this), 1542))
{
    // The page must not block the image window, since colours are picked there while the page is
    // open.
    setModal(false);
    connect(m_options, &QPushButton::clicked, this, [this] {
        // RunOptions has already stored the new colour and extras when the hook runs; a cancelled
        // dialog does not reach it.
        if (RunOptions())
            OnOptionsAccepted();
    });
    // The menu is built when it opens, so the entries are the kind's own.
    AttachCountPresetMenu(
        m_preset, [this] { return PresetEntries(); }, nullptr, [this](UINT id) { OnPresetCommand(id); });
}

CScopeView* CCountMethodPage::View() const { return m_owner->View(); }

// Spaces at both ends are dropped. An empty name is taken as it is, without a message.
void CCountMethodPage::TakeCategoryName() { m_name = m_nameEdit->text().trimmed(); }

QHBoxLayout* CCountMethodPage::MakeNameRow()
{
    auto* row = new QHBoxLayout;
    row->addWidget(LabelNamed(QStringLiteral("nameLabel"), this));
    row->addWidget(m_nameEdit, 1);
    return row;
}

QHBoxLayout* CCountMethodPage::MakeButtonRow()
{
    auto* row = new QHBoxLayout;
    row->addWidget(m_options);
    row->addWidget(m_preset);
    row->addStretch();
    // Also fills m_ok, which the pages enable and disable, so a page has to build this row before
    // it touches OK.
    row->addWidget(MakeOkCancelButtons(&m_ok));
    return row;
}

// Called by the OnOK methods before Destroy, because NotifyOwner passes m_accepted on to the owner
// from there.
void CCountMethodPage::TakeName()
{
    TakeCategoryName();
    m_accepted = true;
}

void CCountMethodPage::OnPresetCommand(UINT id)
{
    RunPresetCommand(
        id, [this] { SavePreset(); },
        [this] { ManagePresetList(); },
        [this](std::size_t index) { ApplyPreset(index); });
}

bool CCountMethodPage::RunOptions()
{
    CCountOptionDlg options(m_owner, m_color, m_extra, this);
    // Colour and extras are read back only after OK, so a cancelled dialog leaves the page's
    // values as they were.
    if (DoModalForView(&options, View()) != IDOK)
        return false;
    m_color = options.ObjectColor();
    m_extra = options.Extra();
    return true;
}

// Ends the page once, accepted or not. The flag is set before hide() and NotifyOwner(), so a
// nested call from either returns at once and the owner is told a single time.
void CCountMethodPage::Destroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    hide();
    NotifyOwner();
    // Deletion waits for the event loop, so the owner's close handler and the slot that led here
    // can still use the page.
    deleteLater();
}

// --- Colour cube ----------------------------------------------------------------------------

CCountColorCubeDlg::CCountColorCubeDlg(CCountAutoDlg* owner)
    : CCountColorCubeDlg(owner, -1, QString(), std::uint32_t(AppProfile().GetInt(QStringLiteral("CountOption"),
                                                                                  QStringLiteral("ocolor"), 255)),
                         NewCountCategory(AppProfile()).extra, {})
{
}

// The page edits its own copy of the cubes, so the category it came from stays untouched until the
// owner takes the result. The tolerances are those stored for the depth of the image shown when
// the page is created.
CCountColorCubeDlg::CCountColorCubeDlg(CCountAutoDlg* owner, int index, const QString& name, std::uint32_t color,
                                       const CountExtra& extra, const std::vector<CountCubeRange>& cubes)
    : CCountMethodPage(owner, index, name, color, extra),
      m_addButton(Named(new QToolButton(this), 1092)),
      m_excludeButton(Named(new QToolButton(this), 1101)),
      m_tolerances(ReadCubeTolerances(AppProfile(), CountColorCubeDlgImageBits(owner->View()))),
      m_cubes(cubes),
      m_neighbourhood(Named(new QComboBox(this), 1143)),
      m_probe(Named(new QLabel(this), kProbeId)),
      m_toleranceEdits{Named(new QLineEdit(this), 1039), Named(new QLineEdit(this), 1041),
                       Named(new QLineEdit(this), 1050)},
      m_toleranceSpins{Named(new CSpinButtonCtrl(this), kToleranceSpinIds[0]),
                       Named(new CSpinButtonCtrl(this), kToleranceSpinIds[1]),
                       Named(new CSpinButtonCtrl(this), kToleranceSpinIds[2])}
{
    Build();
}

void CCountColorCubeDlg::Build()
{
    auto* top = new QGridLayout;
    top->addWidget(LabelNamed(QStringLiteral("nameLabel"), this), 0, 0);
    top->addWidget(m_nameEdit, 0, 1, 1, 3);
    top->addWidget(m_addButton, 1, 0);
    top->addWidget(m_excludeButton, 1, 1);
    top->addWidget(m_neighbourhood, 1, 2);
    top->addWidget(m_probe, 2, 0, 1, 4);

    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("toleranceGroup"));
    auto* tolerances = new QHBoxLayout(group);
    const char* labels[3] = {"redLabel", "greenLabel", "blueLabel"};
    for (int c = 0; c < 3; ++c) {
        tolerances->addWidget(LabelNamed(QString::fromLatin1(labels[c]), group));
        tolerances->addWidget(m_toleranceEdits[c]);
        tolerances->addWidget(m_toleranceSpins[c]);
        tolerances->addStretch();
        // The edit is the validator's parent and deletes it along with itself.
        m_toleranceEdits[c]->setValidator(new TypedLengthLimit(m_toleranceEdits[c]));
        // Room for a deep image's stored tolerance.
        m_toleranceEdits[c]->setFixedWidth(m_toleranceEdits[c]->fontMetrics().horizontalAdvance(QStringLiteral("000000")));
        m_toleranceSpins[c]->SetBuddy(m_toleranceEdits[c]);
        m_toleranceSpins[c]->SetRange32(0, kToleranceSpinTop);
        // This fires for the page's own writes as well as for typing; m_initialised keeps the
        // first fill from being taken as input.
        connect(m_toleranceEdits[c], &QLineEdit::textChanged, this, [this, c] { OnToleranceChanged(c); });
    }

    QHBoxLayout* bottom = MakeButtonRow();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(group);
    layout->addLayout(bottom);

    for (QToolButton* button : {m_addButton, m_excludeButton})
        button->setCheckable(true);
    m_neighbourhood->addItems({QStringLiteral("1*1"), QStringLiteral("3*3"), QStringLiteral("5*5")});

    // clicked, unlike toggled, is not emitted by setChecked, so PressAdd can set both buttons
    // without calling itself again. It also presses a button again that the click had just
    // released.
    connect(m_addButton, &QToolButton::clicked, this, [this] { PressAdd(true); });
    connect(m_excludeButton, &QToolButton::clicked, this, [this] { PressAdd(false); });
    // activated reports only the user's choice. Setting the index in OnInitDialog therefore writes
    // nothing to the profile, and the view has to be told separately there.
    connect(m_neighbourhood, &QComboBox::activated, this, &CCountColorCubeDlg::OnNeighbourhoodChanged);
    // Every change of the name, the page's own writes included, sets OK by the cubes.
    connect(m_nameEdit, &QLineEdit::textChanged, this, &CCountColorCubeDlg::EnableOkWithCubes);
}

void CCountColorCubeDlg::OnInitDialog()
{
    parlo_dialog(this, kCubeTemplate);
    LoadPresetList(AppProfile(), m_presets);
    ShowPixelColor(-1, -1, -1);
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize);
    m_addButton->setIcon(QPixmap::fromImage(LoadSvgResourceBitmap(kIconPick, icon, icon)));
    m_excludeButton->setIcon(QPixmap::fromImage(LoadSvgResourceBitmap(kIconExclude, icon, icon)));

    // The index must match one of the three combo entries, so a stored 7 becomes 2 (5*5). With
    // nothing stored, 1 (3*3) is used.
    const int neighbourhood = std::clamp(AppProfile().GetInt(kCountColorCubeDlgCubeSection, QStringLiteral("average"), 1), 0, 2);
    m_neighbourhood->setCurrentIndex(neighbourhood);
    View()->Counting().SetPickNeighbourhood(neighbourhood);

    PressAdd(true);
    m_ok->setEnabled(false);
    // Refresh sets OK again by the cubes: a new category starts with it disabled, while one that
    // already has cubes can be accepted at once.
    Refresh();
    // Set last, because Refresh has just written the tolerance edits and their change signals must
    // be ignored.
    m_initialised = true;
}

// Keeps exactly one of the two buttons pressed. AddPickedColor reads the state of the add button
// to decide whether a box includes or excludes.
void CCountColorCubeDlg::PressAdd(bool add)
{
    m_addButton->setChecked(add);
    m_excludeButton->setChecked(!add);
}

void CCountColorCubeDlg::OnNeighbourhoodChanged(int index)
{
    // Stored at once, unlike the tolerances, which wait for OK; cancelling the page does not bring
    // the former choice back.
    AppProfile().WriteInt(kCountColorCubeDlgCubeSection, QStringLiteral("average"), index);
    View()->Counting().SetPickNeighbourhood(index);
}

void CCountColorCubeDlg::OnToleranceChanged(int channel)
{
    if (!m_initialised)
        return;
    QLineEdit* edit = m_toleranceEdits[channel];
    bool ok = false;
    // Empty text, "-5" and letters all fail here. The message appears and the last valid tolerance
    // stays in force, so a later pick still has a number to use.
    const unsigned value = edit->text().toUInt(&ok);
    if (!ok) {
        edit->setFocus();
        AfxMessageBox(Text(u"ids_inputv"), MB_OK | MB_ICONERROR);
        return;
    }
    // The array maps the channel index to its field, in the order of the edits: red, green, blue.
    // A value above the top level needs no check here, since PickedCube clamps the box: tolerance
    // 300 on an 8-bit channel simply gives 0..255.
    int* tolerances[3] = {&m_tolerances.red, &m_tolerances.green, &m_tolerances.blue};
    *tolerances[channel] = int(std::min<unsigned>(value, unsigned(INT32_MAX)));
}

// The cubes alone decide: an empty name does not disable OK, but an empty list does, since this
// method has nothing to match without a box.
void CCountColorCubeDlg::EnableOkWithCubes()
{
    if (m_ok)
        m_ok->setEnabled(!m_cubes.empty());
}

CountMethodParam CCountColorCubeDlg::GetParams() const
{
    CountMethodParam param;
    // Fixed at 1, so the preview runs the method whatever the category's enable state in the
    // owner's list.
    param.enable = 1;
    param.method = 2;
    param.cubes = m_cubes;
    return param;
}

void CCountColorCubeDlg::Preview()
{
    // The render block is scaled by the current image's depth, and colour and extras are the
    // page's present values, so the preview shows what has been set up so far.
    View()->Counting().PreviewMethod(GetParams(),
                               MakeSegmRenderBlock(m_color, m_extra, CountLevelScale(CountColorCubeDlgImageBits(View()))));
}

// Writes the page's values into the controls and then previews them; used for the first fill and
// after a preset.
void CCountColorCubeDlg::Refresh()
{
    ShowUInt(m_toleranceEdits[0], unsigned(m_tolerances.red));
    ShowUInt(m_toleranceEdits[1], unsigned(m_tolerances.green));
    ShowUInt(m_toleranceEdits[2], unsigned(m_tolerances.blue));
    m_nameEdit->setText(m_name);
    // Needed although the name edit's signal does the same: setting a name equal to the one shown
    // emits no change, and new cubes would leave OK as it was.
    EnableOkWithCubes();
    Preview();
}

void CCountColorCubeDlg::AddPickedColor(int red, int green, int blue)
{
    // The box is fixed with the tolerances in force at the pick; changing them later affects only
    // later picks. For example, red 100 with tolerance 10 is stored as 90..110 and stays so.
    m_cubes.push_back(PickedCube(red, green, blue, m_tolerances.red, m_tolerances.green, m_tolerances.blue,
                                 CountMaxLevel(CountColorCubeDlgImageBits(View())), !m_addButton->isChecked()));
    Preview();
    // The list has just gained a cube, so OK can be enabled without asking again.
    m_ok->setEnabled(true);
}

void CCountColorCubeDlg::ShowPixelColor(int c0, int c1, int c2)
{
    // A negative first level stands for no pixel and clears the numbers, leaving only the label.
    if (c0 < 0)
        m_probe->setText(QStringLiteral("RGB:"));
    else
        m_probe->setText(QStringLiteral("RGB: %1, %2, %3").arg(unsigned(c0)).arg(unsigned(c1)).arg(unsigned(c2)));
}

void CCountColorCubeDlg::OnOptionsAccepted() { EnableOkWithCubes(); }

std::vector<PresetMenuEntry> CCountColorCubeDlg::PresetEntries() const
{
    // Cubes hold levels of one image depth, so the current depth goes along to select the presets
    // that fit.
    return PresetMenuEntries(m_presets, ViewImageBits(View()));
}

void CCountColorCubeDlg::ManagePresetList() { ManageList(m_presets); }

void CCountColorCubeDlg::SavePreset()
{
    QString name;
    // Without a name from the prompt, neither the list nor the stored presets change.
    if (!AskPresetName(m_presets, name))
        return;
    // The image's bit count is saved with the cubes because PresetEntries needs it to match
    // presets to images.
    m_presets.push_back({name, m_name, ViewImageBits(View()), m_color, m_extra, m_cubes});
    StorePresetList(m_presets);
}

void CCountColorCubeDlg::ApplyPreset(std::size_t index)
{
    const CountColorCubeSave* preset = TakePreset(m_presets, index);
    if (!preset)
        return;
    // The preset's cubes replace the picked ones instead of joining them.
    m_cubes = preset->cubes;
    // Writing the name sets OK by the cubes, as typing does.
    Refresh();
}

void CCountColorCubeDlg::OnOK()
{
    // Tolerances reach the profile only here, under the key of the current image's depth, so the
    // next page on such an image starts with them.
    WriteCubeTolerances(AppProfile(), CountColorCubeDlgImageBits(View()), m_tolerances);
    AppProfile().WriteInt(kCountColorCubeDlgCubeSection, QStringLiteral("zcolor"), int(m_color));
    TakeName();
    Destroy();
}

void CCountColorCubeDlg::NotifyOwner()
{
    m_owner->ShowPixelColor(PixelColor());
    m_owner->OnColorCubePageClosed(m_accepted);
}

// --- Watershed and Otsu -----------------------------------------------------------------

CCountOtsuDlg::CCountOtsuDlg(int method, CCountAutoDlg* owner, int index, const QString& name,
                             std::uint32_t color, const CountExtra& extra)
    : CCountMethodPage(owner, index, name, color, extra), m_method(method)
{
    // The button row must be built here, since OnInitDialog uses the m_ok that it fills.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(MakeNameRow());
    layout->addLayout(MakeButtonRow());
}

void CCountOtsuDlg::OnInitDialog()
{
    parlo_dialog(this, kCubeTemplate);
    LoadPresetList(AppProfile(), m_presets);
    // One class serves several methods, and the number selects the title: 3 and 4 have their own,
    // any other gets the third.
    const char16_t* title = m_method == 3 ? u"ids_ocws" : m_method == 4 ? u"ids_ocsd" : u"ids_ocsb";
    setWindowTitle(Text(title));
    m_nameEdit->setText(m_name);
    // No colours have to be picked for these methods, so OK is available from the start.
    m_ok->setEnabled(true);
}

// The method number is all that tells these pages' categories apart; cubes are left at their
// default.
CountMethodParam CCountOtsuDlg::GetParams() const
{
    CountMethodParam param;
    param.enable = 1;
    param.method = m_method;
    return param;
}

void CCountOtsuDlg::OnOK()
{
    // The last accepted colour is kept in a section of its own, apart from the colour cube's entry
    // of the same key.
    AppProfile().WriteInt(kOtsuSection, QStringLiteral("zcolor"), int(m_color));
    TakeName();
    Destroy();
}

void CCountOtsuDlg::NotifyOwner() { m_owner->OnOtsuPageClosed(m_accepted); }

// The Otsu presets carry no bit count: every one is offered.
std::vector<PresetMenuEntry> CCountOtsuDlg::PresetEntries() const { return PresetMenuEntries(m_presets); }

void CCountOtsuDlg::ManagePresetList() { ManageList(m_presets); }

void CCountOtsuDlg::SavePreset()
{
    QString name;
    if (!AskPresetName(m_presets, name))
        return;
    // Neither depth nor method number is saved, so nothing in a preset ties it to the method of
    // the page it was saved on.
    m_presets.push_back({name, m_name, m_color, m_extra});
    StorePresetList(m_presets);
}

void CCountOtsuDlg::ApplyPreset(std::size_t index)
{
    // The name is the only category value with a control on this page, so it is all that needs
    // rewriting; if no preset is taken, the typed text stays.
    if (TakePreset(m_presets, index))
        m_nameEdit->setText(m_name);
}
