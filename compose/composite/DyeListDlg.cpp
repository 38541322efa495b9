/*
 * Shows the dye list in a modal dialog and writes changes back to the user's copy. LoadDyeFile
 * fills m_entries in file order and the combo box in alphabetical order; each combo item carries
 * its entry index as item data, so entries are reached through EntryOf. LoadEdited copies the
 * selected entry into m_colour and the two wavelength values, the controls change those working
 * values, and StoreEdited puts them back and saves. m_modified marks working values that differ
 * from the entry, and handlers that change state end in UpdateDisplay, which shows the state
 * again.
 */
#include "compose/composite/DyeListDlg.h"

#include "core/AppDataPath.h"
#include "core/SideFile.h"
#include "compose/composite/ColorComposites.h"
#include "compose/composite/DyePicker.h"
#include "compose/composite/Dyes.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "platform/WholeFile.h"
#include "ui/NamedControls.h"
#include "ui/Texts.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Limits in nanometres for what ReadControls accepts, both ends included. Its message names 300
// and 800 as literals, so change them together.
constexpr int kMinWavelength = 300;
constexpr int kMaxWavelength = 800;

} // namespace

// ---- new dye ----

CDialogNewDye::CDialogNewDye(const QString& name, QWidget* parent) : CDialog(parent)
{
    setObjectName(QStringLiteral("133"));
    setWindowTitle(QStringLiteral("New Dye"));
    auto* edit = Named(new QLineEdit(name, this), kNameId);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit);
    layout->addWidget(MakeOkCancelButtons());
}

QString CDialogNewDye::Name() const { return Item<QLineEdit>(kNameId)->text(); }

void CDialogNewDye::OnInitDialog() { parlo_dialog(this, QStringLiteral("IDD_DIALOG_NEW_DYE")); }

// ---- dye list ----

CDialogDyeList::CDialogDyeList(int& nextNewDye, QWidget* parent)
    : CDialog(parent),
      m_nextNewDye(nextNewDye),
      m_names(Named(new QComboBox(this), 1003)),
      m_excitation(Named(new QSpinBox(this), 1005)),
      m_emission(Named(new QSpinBox(this), 1011)),
      m_gradient(Named(new CGradient(this), 1118)),
      m_hue(Named(new QSlider(Qt::Horizontal, this), 1264)),
      m_colourButton(Named(new CExtraColorButton(this), 1020)),
      m_rgb(Named(new QLabel(this), 1272))
{
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(QStringLiteral("Dye List"));
    // Base 255 is pure red, because a COLORREF keeps red in its low byte. OnHue builds its table
    // from the same base, so the slider picks the colour drawn above it.
    m_gradient->SetBaseColor(255);
    m_gradient->setMinimumHeight(16);
    for (QSpinBox* spin : {m_excitation, m_emission}) {
        // The range is -700 to 1800. With the real limits the spin box would refuse or correct the
        // text by itself; this way a typed 250 reaches ReadControls, which explains the limits to
        // the user.
        spin->setRange(kMinWavelength - 1000, kMaxWavelength + 1000); // typed values are checked on leaving
        spin->setKeyboardTracking(true);
    }
    m_hue->setRange(0, 359);
    // The gradient above shows what the slider picks; it has no label of its own.
    m_hue->setAccessibleName(QStringLiteral("Hue"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Name:"), this), 0, 0);
    grid->addWidget(m_names, 0, 1);
    grid->addWidget(Named(new QLabel(QStringLiteral("Extraction Wavelength:"), this), 1004), 1, 0);
    grid->addWidget(m_excitation, 1, 1);
    grid->addWidget(Named(new QLabel(QStringLiteral("Emission Wavelength:"), this), 1010), 2, 0);
    grid->addWidget(m_emission, 2, 1);
    grid->addWidget(m_gradient, 3, 0, 1, 2);
    grid->addWidget(m_hue, 4, 0, 1, 2);
    grid->addWidget(m_colourButton, 5, 0);
    grid->addWidget(m_rgb, 5, 1);
    auto* buttons = new QVBoxLayout;
    const struct
    {
        int id;
        const char* text;
    } commands[] = {{1022, "New..."}, {1025, "Delete"}, {1028, "Save"}, {1032, "Reset"}, {1037, "Reload All"},
                    {IDOK, "Close"}};
    for (const auto& c : commands) {
        auto* button = Named(new QPushButton(QString::fromLatin1(c.text), this), c.id);
        // Only Close may become the default button, so Enter cannot start New or Delete.
        button->setAutoDefault(c.id == IDOK);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);

    connect(Item<QPushButton>(1022), &QPushButton::clicked, this, &CDialogDyeList::OnNew);
    connect(Item<QPushButton>(1025), &QPushButton::clicked, this, &CDialogDyeList::OnDelete);
    connect(Item<QPushButton>(1028), &QPushButton::clicked, this, &CDialogDyeList::OnSave);
    connect(Item<QPushButton>(1032), &QPushButton::clicked, this, &CDialogDyeList::OnReset);
    connect(Item<QPushButton>(1037), &QPushButton::clicked, this, &CDialogDyeList::OnReloadAll);
    connect(Item<QPushButton>(IDOK), &QPushButton::clicked, this, &QDialog::accept);
    // sliderMoved comes from the user's dragging, not from setValue, so UpdateDisplay can place
    // the slider without marking the dye as modified.
    connect(m_hue, &QSlider::sliderMoved, this, &CDialogDyeList::OnHue);
    // activated is sent for a choice by the user only; the setCurrentIndex calls in this class do
    // not come back to OnNameChosen.
    connect(m_names, &QComboBox::activated, this, &CDialogDyeList::OnNameChosen);
    for (QSpinBox* spin : {m_excitation, m_emission}) {
        // Watches the spin box's inner edit field, so that Save and Reset become available while
        // the user is still typing. m_modified follows later, when editingFinished runs
        // OnWavelengthEdited. textEdited is not sent for values set by code.
        connect(spin->findChild<QLineEdit*>(), &QLineEdit::textEdited, this, [this] {
            if (m_initialised) {
                Item<QPushButton>(1028)->setEnabled(true);
                Item<QPushButton>(1032)->setEnabled(true);
            }
        });
        connect(spin, &QSpinBox::editingFinished, this, &CDialogDyeList::OnWavelengthEdited);
    }
    connect(m_colourButton, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(
            QColor(int(m_colour & 0xFF), int(m_colour >> 8 & 0xFF), int(m_colour >> 16 & 0xFF)), this);
        // A cancelled colour dialog returns an invalid colour, and the edited colour then stays.
        // Otherwise the three parts are packed as 0x00BBGGRR.
        if (chosen.isValid())
            SetEditedColour(COLORREF(chosen.red()) | COLORREF(chosen.green()) << 8 | COLORREF(chosen.blue()) << 16);
    });
}

void CDialogDyeList::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_DIALOG_DYE_LIST"));
    // Must come before UpdateDisplay, which sets Save and Reset only once this flag is up. With
    // nothing modified yet, that first call disables both.
    m_initialised = true;
    LoadDyeFile(false);
    UpdateDisplay();
}

int CDialogDyeList::EntryOf(int comboIndex) const
{
    // Gives -1 for a position outside the list, including the -1 of an empty selection, so callers
    // test for a negative entry before indexing m_entries.
    return comboIndex >= 0 && comboIndex < m_names->count() ? m_names->itemData(comboIndex).toInt() : -1;
}

void CDialogDyeList::AddName(const QString& name, int entry)
{
    // A sorted combo box: the name goes to its alphabetical place.
    int at = 0;
    // A name equal to one already there goes after it. With "Alexa" and "Cy5" in the box, "Cy3" is
    // placed at position 1 while its entry index may be any number.
    while (at < m_names->count() && QString::compare(m_names->itemText(at), name, Qt::CaseInsensitive) <= 0)
        ++at;
    m_names->insertItem(at, name, entry);
}

bool CDialogDyeList::LoadDyeFile(bool installedOnly)
{
    QString path;
    if (installedOnly) {
        if (!FindSideFile(path, QStringLiteral(".dye")))
            return false;
    } else {
        // The user's copy comes first. GetAppDataFilePath can succeed for a file that does not
        // exist yet, hence the separate check before falling back to the installed list.
        if (!GetAppDataFilePath(path, QStringLiteral(".dye")))
            return false;
        if (!QFileInfo::exists(path) && !FindSideFile(path, QStringLiteral(".dye")))
            return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        AfxMessageBox(Text(u"ids_extraopenfail"));
        return false;
    }
    const QByteArray text = file.readAll();
    // The old list is dropped only after the file has been opened and read, so each failure above
    // leaves the dialog's list as it was.
    m_names->clear();
    m_entries.clear();
    const qsizetype end = text.indexOf('\n');
    // Keeps the first line with its line end, cut to kDyeHeaderChars, so that SaveDyeFile can
    // write it back unchanged.
    m_header = (end < 0 ? text : text.left(end + 1)).left(kDyeHeaderChars);
    for (const DyeRecord& dye : ParseDyeText(text, DyeStopRule::WavelengthRange)) {
        m_entries.push_back({dye.excitation, dye.emission, dye.Colour()});
        AddName(dye.name, int(m_entries.size()) - 1);
    }
    if (!m_entries.empty()) {
        // Position 0 is the first name in alphabetical order, which need not be entry 0;
        // LoadEdited looks up the entry that belongs to it.
        m_selected = 0;
        m_names->setCurrentIndex(0);
        LoadEdited();
        m_modified = false;
    }
    return true;
}

bool CDialogDyeList::SaveDyeFile()
{
    QString path;
    if (!GetAppDataFilePath(path, QStringLiteral(".dye")))
        return false;
    QByteArray text = m_header;
    // A header that was cut, is empty or came from a file without a line break has no line end,
    // and the first dye would otherwise run on in the same line.
    if (!text.endsWith('\n'))
        text += "\r\n";
    for (int i = 0; i < m_names->count(); ++i) {
        const DyeEntry& e = m_entries[std::size_t(EntryOf(i))];
        // Emission is written before excitation, then red, green and blue, then the name. A new
        // dye with its default values gives 647, 546, 255, 0, 0 and its name, separated by tabs.
        text += QString::asprintf("%d\t%d\t%d\t%d\t%d\t", e.emission, e.excitation, int(e.colour & 0xFF),
                                  int(e.colour >> 8 & 0xFF), int(e.colour >> 16 & 0xFF))
                    .toLatin1();
        text += DyeNameBytes(m_names->itemText(i)) + "\r\n";
    }
    text += "-1\t-1\t-1\t-1\t-1";
    // Whole or not at all: a full disk keeps the list that was there.
    if (!SaveWholeFile(path, text)) {
        AfxMessageBox(Text(u"ids_extraopenfail"));
        return false;
    }
    return true;
}

void CDialogDyeList::LoadEdited()
{
    const int entry = EntryOf(m_selected);
    // Without a selected dye the working values stay as they are.
    if (entry < 0)
        return;
    m_excitationValue = m_entries[std::size_t(entry)].excitation;
    m_emissionValue = m_entries[std::size_t(entry)].emission;
    m_colour = m_entries[std::size_t(entry)].colour;
}

bool CDialogDyeList::ReadControls()
{
    // Both values are checked before either member is assigned, so a failure leaves the working
    // values untouched and puts the focus on the offending box.
    for (QSpinBox* spin : {m_excitation, m_emission}) {
        const int value = spin->value();
        if (value < kMinWavelength || value > kMaxWavelength) {
            // The numbers are passed as long long, so the translated text must hold two 64-bit
            // integer conversions.
            AfxMessageBox(QString::asprintf(Text(u"ids_intminmax").toUtf8().constData(), 300LL, 800LL),
                          MB_ICONEXCLAMATION);
            spin->setFocus();
            return false;
        }
    }
    m_excitationValue = m_excitation->value();
    m_emissionValue = m_emission->value();
    return true;
}

bool CDialogDyeList::StoreEdited()
{
    const int entry = EntryOf(m_selected);
    if (entry < 0 || !ReadControls())
        return false;
    // The entry changes in memory before the file is written. The result tells whether the write
    // succeeded, and OnSave keeps m_modified set when it did not.
    m_entries[std::size_t(entry)] = {m_excitationValue, m_emissionValue, m_colour};
    return SaveDyeFile();
}

void CDialogDyeList::UpdateDisplay()
{
    // The slider can only show a hue, so it goes to the nearest one; m_colour itself is not
    // changed by that.
    m_hue->setValue(NearestHueIndex(m_colour));
    m_colourButton->SetColor(m_colour);
    m_rgb->setText(QStringLiteral("%1: %2, %3: %4, %5: %6")
                       .arg(Text(u"ids_red"))
                       .arg(int(m_colour & 0xFF), 3, 10, QLatin1Char('0'))
                       .arg(Text(u"ids_green"))
                       .arg(int(m_colour >> 8 & 0xFF), 3, 10, QLatin1Char('0'))
                       .arg(Text(u"ids_blue"))
                       .arg(int(m_colour >> 16 & 0xFF), 3, 10, QLatin1Char('0')));
    if (m_initialised) {
        Item<QPushButton>(1028)->setEnabled(m_modified);
        Item<QPushButton>(1032)->setEnabled(m_modified);
    }
    // Also puts the combo box back on the old dye after the user cancels a change of selection,
    // since m_selected has not moved then.
    m_names->setCurrentIndex(m_selected);
    const QSignalBlocker a(m_excitation), b(m_emission);
    m_excitation->setValue(m_excitationValue);
    m_emission->setValue(m_emissionValue);
}

void CDialogDyeList::OnHue(int position)
{
    m_modified = true;
    // The clamp keeps the index inside the 360 colours whatever position a caller passes.
    m_colour = CGradient::BuildHueTable(255)[std::size_t(std::clamp(position, 0, 359))];
    UpdateDisplay();
}

void CDialogDyeList::SetEditedColour(COLORREF colour)
{
    m_colour = colour;
    m_modified = true;
    UpdateDisplay();
}

void CDialogDyeList::OnWavelengthEdited()
{
    auto* spin = qobject_cast<QSpinBox*>(sender());
    // A reference to the working value of the box that was left. sender() is null on a direct
    // call, which then counts as an edit of the excitation.
    int& previous = spin == m_emission ? m_emissionValue : m_excitationValue;
    // Must be taken before ReadControls, which overwrites the value behind the reference. Going
    // from 546 to 550 leaves 546 here and 550 in previous, and the difference sets m_modified. The
    // clamp makes sure that the value restored after a refused entry lies within the limits.
    const int before = std::clamp(previous, kMinWavelength, kMaxWavelength);
    if (ReadControls()) {
        m_modified = m_modified || before != previous;
    } else {
        previous = before;
        m_modified = false;
    }
    UpdateDisplay();
}

void CDialogDyeList::OnNameChosen(int comboIndex)
{
    // Choosing the current dye again must not ask about saving or reload the entry over unsaved
    // edits.
    if (comboIndex == m_selected)
        return;
    if (m_modified) {
        m_modified = false;
        const int answer = AfxMessageBox(Text(u"ids_extrasaveit"), MB_YESNOCANCEL | MB_ICONQUESTION);
        // Cancel keeps the edits: the flag goes up again, and UpdateDisplay returns the combo box
        // to m_selected.
        if (answer == IDCANCEL) {
            m_modified = true;
            UpdateDisplay();
            return;
        }
        // Has to run before m_selected changes, because StoreEdited writes to the entry of the
        // current selection.
        if (answer == IDYES)
            StoreEdited();
    }
    m_selected = comboIndex;
    LoadEdited();
    UpdateDisplay();
}

void CDialogDyeList::OnNew()
{
    // Settles pending edits of the current dye first, since the new dye takes over the selection
    // and the working values. No brings back the stored entry.
    if (m_modified) {
        if (AfxMessageBox(Text(u"ids_extrasaveit"), MB_YESNO | MB_ICONQUESTION) == IDYES)
            StoreEdited();
        else
            LoadEdited();
        m_modified = false;
        UpdateDisplay();
    }
    for (;;) {
        // Every opening uses up a number, also when the user cancels or the name is refused. The
        // counter is the caller's variable, so numbering goes on when the editor is opened again.
        CDialogNewDye dialog(QStringLiteral("New Dye %1").arg(m_nextNewDye++), this);
        if (dialog.DoModal() != IDOK)
            return;
        const QString name = dialog.Name();
        if (name.size() > 200) {
            AfxMessageBox(Text(u"ids_nametolong"));
            continue;
        }
        bool exists = false;
        // Names are compared without regard to case, so "cy3" is refused when "Cy3" exists.
        for (int i = 0; i < m_names->count() && !exists; ++i)
            exists = QString::compare(m_names->itemText(i), name, Qt::CaseInsensitive) == 0;
        if (exists) {
            AfxMessageBox(Text(u"ids_extradyeexist"));
            continue;
        }
        m_entries.push_back(DyeEntry{});
        AddName(name, int(m_entries.size()) - 1);
        // Sorting decides where the name lands, so its position is found through the new entry's
        // index, which no other item carries.
        m_selected = m_names->findData(int(m_entries.size()) - 1);
        LoadEdited();
        SaveDyeFile();
        m_modified = false;
        UpdateDisplay();
        return;
    }
}

void CDialogDyeList::OnDelete()
{
    const int entry = EntryOf(m_selected);
    if (entry < 0 || AfxMessageBox(Text(u"ids_extradeleteitem"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_entries.erase(m_entries.begin() + entry);
    m_names->removeItem(m_selected);
    // Erasing moves the later entries down by one, and the item data must follow before
    // SaveDyeFile uses it. Deleting entry 2 of five turns the indices 3 and 4 into 2 and 3.
    for (int i = 0; i < m_names->count(); ++i)
        if (EntryOf(i) > entry)
            m_names->setItemData(i, EntryOf(i) - 1);
    SaveDyeFile();
    m_modified = false;
    // The selection stays at the same position, so the next name moves in; after deleting the last
    // name it goes one up, and an empty list gives -1.
    m_selected = m_names->count() ? std::min(m_selected, m_names->count() - 1) : -1;
    LoadEdited();
    UpdateDisplay();
}

void CDialogDyeList::OnSave()
{
    if (!ReadControls() || EntryOf(m_selected) < 0 || !m_modified)
        return;
    if (AfxMessageBox(Text(u"ids_extrasavedata"), MB_YESNO) != IDYES)
        return;
    // After a failed write the flag stays set, so Save remains enabled for another try.
    if (StoreEdited())
        m_modified = false;
    UpdateDisplay();
}

void CDialogDyeList::OnReset()
{
    if (!ReadControls() || EntryOf(m_selected) < 0 || !m_modified)
        return;
    // Overwrites the wavelengths that ReadControls has just taken over with those of the stored
    // entry.
    LoadEdited();
    m_modified = false;
    UpdateDisplay();
}

void CDialogDyeList::OnReloadAll()
{
    if (AfxMessageBox(Text(u"ids_extrareloaddata"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The installed list replaces the one in the dialog and is then written over the user's copy.
    // If it cannot be read, both stay as they are.
    if (LoadDyeFile(true)) {
        SaveDyeFile();
        UpdateDisplay();
    }
}

void CDialogDyeList::OnOK()
{
    if (m_modified && ReadControls() &&
        AfxMessageBox(Text(u"ids_extrasaveit"), MB_YESNO | MB_ICONQUESTION) == IDYES)
        StoreEdited();
    if (!ReadControls())
        return;
    EndDialog(IDOK);
}

void RunDyeListEditor(ColorComposites& composites)
{
    // The dialog counts on composites.nextNewDye through a reference, so composites must live
    // until DoModal returns.
    CDialogDyeList dialog(composites.nextNewDye);
    dialog.DoModal();
}

bool DyeListEditorAllowed(const ColorComposites& composites)
{
    // An open composite window rules the editor out before any dye file is looked for.
    if (composites.AnyOpen())
        return false;
    return !DyeFileToRead().isEmpty();
}
