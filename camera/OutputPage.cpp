/*
 * Chooses what happens to triggered frames and, for saving, edits the folder and naming settings
 * with a live sample path. The constructor loads the stored values and builds the controls,
 * OnInitDialog puts the values in, and changes to the naming controls pass through
 * OnSampleInputChanged, which refreshes the enabling and the sample. OnApply checks the folder and
 * prefix first and then writes the profile, the sequence settings and the naming. Controls are
 * found by their numeric id as object name, not through members. Raw capture and the telescope
 * edition each change the rules along the way.
 */
#include "camera/OutputPage.h"

#include "core/ImageFormatRules.h"
#include "capture/CaptureSettings.h"
#include "capture/NamingBlock.h"
#include "capture/OutputFolders.h"
#include "capture/RecordNaming.h"
#include "core/SaveFolders.h"
#include "capture/TriggerOutput.h"
#include "libs/parlo/parlo.h"
#include "platform/FileNames.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "ui/SpinButtonCtrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>

namespace {

QString OutputPageStr(const char* key) { return parlo_string(QString::fromLatin1(key)); }

// Index in the name format list whose names carry a sequence number; the numbering controls matter
// only for it.
constexpr int kNumberedFormat = kNumberedNameFormat;

} // namespace

// The context is held by reference, not copied, so the caller must keep it alive as long as the
// page.
COutputPage::COutputPage(const TriggerSheetContext& context, QWidget* parent)
    : CMFCPropertyPage(parent), m_context(context)
{
    SetCaption(OutputPageStr("ids_ioctrlop"));
    m_fileTypes = TriggerOutputFileTypes(IsRaw(), Telescope());
    const AutoCaptureNamingValues naming = CurrentAutoSaveNaming(m_context.offers);
    m_prefix = naming.title;
    m_fileType = naming.extension;
    m_nameFormat = naming.nameStyle;
    // The telescope edition keeps its folder and subfolder scheme in its own profile section, with
    // scheme 6 when none is stored. Prefix, type and name format come from the shared naming in
    // both cases.
    if (Telescope()) {
        m_folder = AppProfile().GetString(QStringLiteral("Autoastro"), QStringLiteral("Path")).trimmed();
        m_subfolder = AppProfile().GetInt(QStringLiteral("Autoastro"), QStringLiteral("Subdir"), 6);
    } else {
        m_subfolder = naming.subfolder;
        GetProfileSaveFolder(m_folder, QStringLiteral("Auto"), true);
    }
    // Sequence() returns the run's settings or the page's own, so the mode can be read without
    // testing for a missing sequence.
    m_mode = Sequence().seqMode;

    auto* grid = new QGridLayout(this);
    int row = 0;
    // The position in this table is the mode number: 0 video window, 1 new window, 2 disk. The
    // table of ids in OnInitDialog must keep the same order.
    const struct
    {
        int id;
        const char* text;
    } radios[] = {{kVideoRadio, "Show in the video window"},
                  {kWindowRadio, "Show in a new window"},
                  {kDiskRadio, "Save to disk"}};
    for (const auto& r : radios) {
        auto* radio = new QRadioButton(QString::fromLatin1(r.text), this);
        radio->setObjectName(QString::number(r.id));
        grid->addWidget(radio, row++, 0, 1, 3);
    }
    // Adds one labelled row and names the control after its id, so kFolder becomes the object name
    // "1039". The other methods look controls up by that text and use the result unchecked, so
    // every id needs its control here.
    auto add = [&](QWidget* w, int id, const char* label, QWidget* extra = nullptr) {
        w->setObjectName(QString::number(id));
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        grid->addWidget(w, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    add(new QLineEdit(this), kFolder, "Base:", browse);
    add(new QComboBox(this), kSubfolder, "Sub:");
    add(new QComboBox(this), kNameFormat, "Name:");
    auto* box = new QCheckBox(QStringLiteral("The sequence begins with:"), this);
    box->setObjectName(QString::number(kNumberBox));
    grid->addWidget(box, row, 0);
    auto* number = new QLineEdit(this);
    number->setObjectName(QString::number(kNumber));
    auto* upDown = new CSpinButtonCtrl(this);
    upDown->setObjectName(QString::number(kNumberUpDown));
    // The up-down steps the number in the edit beside it, and the textChanged connection below
    // picks up both ways of changing it.
    upDown->SetBuddy(number);
    grid->addWidget(number, row, 1);
    grid->addWidget(upDown, row++, 2);
    add(new QLineEdit(this), kPrefix, "File Prefix:");
    add(new QComboBox(this), kFileType, "File Type:");
    add(new QLabel(this), kSample, "Sample:");
    grid->setRowStretch(row, 1);

    for (int i = 0; i < 3; ++i)
        connect(findChild<QRadioButton*>(QString::number(radios[i].id)), &QRadioButton::clicked, this,
                [this, i] { OnModeRadio(i); });
    // setText does not emit textEdited, so the sample is refreshed by hand after a folder is
    // chosen. A cancelled dialog returns an empty string and changes nothing.
    connect(browse, &QToolButton::clicked, this, [this] {
        auto* edit = findChild<QLineEdit*>(QString::number(kFolder));
        const QString chosen = QFileDialog::getExistingDirectory(this, QString(), edit->text().trimmed());
        if (!chosen.isEmpty()) {
            edit->setText(chosen);
            OnSampleInputChanged();
        }
    });
    for (int id : {kFolder, kPrefix})
        connect(findChild<QLineEdit*>(QString::number(id)), &QLineEdit::textEdited, this,
                [this] { OnSampleInputChanged(); });
    // Typed or stepped by the up-down.
    connect(number, &QLineEdit::textChanged, this, [this] { OnSampleInputChanged(); });
    // The activated signal comes from the user's choice only, so selecting entries in code does
    // not mark the page as modified.
    for (int id : {kSubfolder, kNameFormat})
        connect(findChild<QComboBox*>(QString::number(id)), &QComboBox::activated, this,
                [this] { OnSampleInputChanged(); });
    connect(findChild<QComboBox*>(QString::number(kFileType)), &QComboBox::activated, this,
            [this] { OnFileTypeChanged(); });
    connect(box, &QCheckBox::clicked, this, [this] { OnSampleInputChanged(); });
}

void COutputPage::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_AUTO"));
    // The range ends at the largest int, so a stepped number still fits when OnApply stores it in
    // seqStart as an int.
    findChild<CSpinButtonCtrl*>(QString::number(kNumberUpDown))->SetRange32(0, 2147483647);
    const ProfileStore& profile = AppProfile();
    findChild<QLineEdit*>(QString::number(kNumber))
        ->setText(QString::number(std::uint32_t(profile.GetInt(QStringLiteral("Sequence"), QStringLiteral("SeqStart"), 1))));
    findChild<QCheckBox*>(QString::number(kNumberBox))
        ->setChecked(profile.GetInt(QStringLiteral("Sequence"), QStringLiteral("SeqEnable"), 0) != 0);
    const int radioIds[] = {kVideoRadio, kWindowRadio, kDiskRadio};
    if (IsRaw()) {
        // Raw frames are always saved; the stored mode stays as it is.
        findChild<QRadioButton*>(QString::number(kDiskRadio))->setChecked(true);
        for (int id : radioIds)
            findChild<QRadioButton*>(QString::number(id))->setEnabled(false);
    } else {
        // The clamp keeps a stored mode outside 0 to 2 from indexing past the table.
        findChild<QRadioButton*>(QString::number(radioIds[std::clamp(m_mode, 0, 2)]))->setChecked(true);
    }
    FillNameFormatCombo(findChild<QComboBox*>(QString::number(kNameFormat)), m_nameFormat);
    findChild<QLineEdit*>(QString::number(kFolder))->setText(m_folder);
    findChild<QLineEdit*>(QString::number(kPrefix))->setText(m_prefix);
    auto* types = findChild<QComboBox*>(QString::number(kFileType));
    types->addItems(m_fileTypes);
    types->setCurrentIndex(FindStoredFileType(m_fileTypes, m_fileType));
    // Takes the text really selected, so that the format id below belongs to a type on offer and
    // not to a stored one that is no longer listed.
    m_fileType = types->currentText();
    FillSubfolderCombo(findChild<QComboBox*>(QString::number(kSubfolder)), Telescope(), m_subfolder);
    // Only the first word of the entry names the extension: a text like "abc def" would give
    // "abc".
    m_formatId = ImageFormatFromExtension(m_fileType.section(u' ', 0, 0));
    // Setting the number above already fired textChanged, which OnSampleInputChanged ignored
    // because this flag was still false. It has to be set before UpdateSample, which returns early
    // without it.
    m_initialised = true;
    UpdateEnabling();
    UpdateSample();
}

// Saving controls need the disk mode, and the numbering controls need the numbered name format as
// well. Raw capture always saves, so there it returns at once and leaves the controls enabled.
void COutputPage::UpdateEnabling()
{
    if (IsRaw())
        return;
    const bool disk = m_mode == 2;
    const bool numbered = disk && findChild<QComboBox*>(QString::number(kNameFormat))->currentIndex() == kNumberedFormat;
    for (int id : {kNameFormat, kFolder, kFileType, kPrefix, kSubfolder})
        findChild<QWidget*>(QString::number(id))->setEnabled(disk);
    for (int id : {kNumberBox, kNumber, kNumberUpDown})
        findChild<QWidget*>(QString::number(id))->setEnabled(numbered);
}

void COutputPage::OnModeRadio(int mode)
{
    // With raw capture the stored mode must survive, so the choice is not taken over.
    if (!IsRaw()) {
        m_mode = mode;
        UpdateEnabling();
    }
    SetModified();
}

// Updates the type and its format id together, before the sample is built, because UpdateSample
// takes the extension from m_formatId.
void COutputPage::OnFileTypeChanged()
{
    m_fileType = findChild<QComboBox*>(QString::number(kFileType))->currentText();
    m_formatId = ImageFormatFromExtension(m_fileType.section(u' ', 0, 0));
    OnSampleInputChanged();
}

void COutputPage::OnSampleInputChanged()
{
    if (!m_initialised)
        return; // the set-up filling the controls
    UpdateEnabling();
    UpdateSample();
    SetModified();
}

// Shared by UpdateSample and OnApply. The trimmed text is written to the argument even when the
// check fails, so callers must look at the result first.
bool COutputPage::ReadPrefix(QString& prefix)
{
    auto* edit = findChild<QLineEdit*>(QString::number(kPrefix));
    prefix = edit->text().trimmed();
    if (IsValidFileName(prefix))
        return true;
    edit->setFocus();
    AfxMessageBox(OutputPageStr("ids_filenr"), MB_ICONINFORMATION);
    return false;
}

void COutputPage::UpdateSample()
{
    if (!m_initialised)
        return;
    // Raw capture has a fixed extension, "fit" for the telescope and "dng" otherwise, whatever the
    // type list shows. Otherwise the chosen format decides, with "fit" as the telescope's
    // fallback.
    QString extension;
    if (IsRaw())
        extension = Telescope() ? QStringLiteral("fit") : QStringLiteral("dng");
    else
        extension = ExtensionOfFormat(m_formatId);
    if (extension.isEmpty() && Telescope())
        extension = QStringLiteral("fit");
    // Without an extension no sample can be formed, and the label keeps its last text.
    if (extension.isEmpty())
        return;
    OutputSample sample;
    if (!ReadPrefix(sample.prefix))
        return;
    sample.extension = extension;
    sample.folder = findChild<QLineEdit*>(QString::number(kFolder))->text();
    sample.subfolderMode = findChild<QComboBox*>(QString::number(kSubfolder))->currentIndex();
    sample.nameFormat = findChild<QComboBox*>(QString::number(kNameFormat))->currentIndex();
    // With the box clear the sample keeps OutputSample's own default number. Text that is not a
    // number converts to 0.
    if (findChild<QCheckBox*>(QString::number(kNumberBox))->isChecked())
        sample.number = findChild<QLineEdit*>(QString::number(kNumber))->text().trimmed().toUInt();
    findChild<QLabel*>(QString::number(kSample))->setText(QDir::toNativeSeparators(BuildOutputSamplePath(sample, Telescope())));
}

bool COutputPage::OnApply()
{
    ProfileStore& profile = AppProfile();
    // A local receives the checked folder, so a refused one does not replace m_folder.
    QString folder;
    if (!ValidateOutputFolder(findChild<QLineEdit*>(QString::number(kFolder)), folder, this, m_context.offers.autoSaveSection))
        return false;
    m_folder = folder;
    m_subfolder = findChild<QComboBox*>(QString::number(kSubfolder))->currentIndex();
    // Both checks stand before the first profile write below, so a bad folder or prefix leaves
    // these stored settings as they were.
    if (!ReadPrefix(m_prefix))
        return false;
    m_nameFormat = findChild<QComboBox*>(QString::number(kNameFormat))->currentIndex();
    // For the other name formats the stored numbering stays untouched. The start number is stored
    // only with the box ticked; clearing the box records just that.
    if (m_nameFormat == kNumberedFormat) {
        const bool on = findChild<QCheckBox*>(QString::number(kNumberBox))->isChecked();
        Sequence().seqEnable = on;
        if (on) {
            Sequence().seqStart = int(findChild<QLineEdit*>(QString::number(kNumber))->text().trimmed().toUInt());
            profile.WriteInt(QStringLiteral("Sequence"), QStringLiteral("SeqStart"), Sequence().seqStart);
        }
        profile.WriteInt(QStringLiteral("Sequence"), QStringLiteral("SeqEnable"), on ? 1 : 0);
    }
    QString fileType = findChild<QComboBox*>(QString::number(kFileType))->currentText();
    TruncateAtFirstBlank(fileType);
    m_fileType = fileType;
    Sequence().seqMode = std::uint8_t(m_mode);
    profile.WriteInt(QStringLiteral("Auto"), QStringLiteral("seqmode"), m_mode);
    // Folder and naming are stored only when frames go to disk, which raw capture does in every
    // mode. For the two display modes the earlier saving settings remain.
    if (IsRaw() || m_mode == 2) {
        profile.WriteInt(m_context.offers.autoSaveSection, QStringLiteral("Subdir"), m_subfolder);
        // An empty folder is not written, so the path already stored is kept.
        if (!m_folder.isEmpty())
            profile.WriteString(m_context.offers.autoSaveSection, QStringLiteral("Path"), m_folder);
        // Reads the current naming again and replaces only the fields edited here, so the rest of
        // it is passed back unchanged.
        AutoCaptureNamingValues naming = CurrentAutoSaveNaming(m_context.offers);
        naming.title = m_prefix;
        naming.extension = m_fileType;
        naming.nameStyle = m_nameFormat;
        // The telescope's scheme goes to SetAutoastroFolder below, so the shared subfolder value
        // keeps its old content.
        if (!Telescope())
            naming.subfolder = m_subfolder;
        SetAutoSaveNaming(naming, m_formatId);
        if (Telescope())
            SetAutoastroFolder(m_folder, m_subfolder);
    }
    if (m_context.sheet)
        profile.WriteInt(QStringLiteral("IoControl"), QStringLiteral("Page"), m_context.sheet->GetActiveIndex());
    return CMFCPropertyPage::OnApply();
}
