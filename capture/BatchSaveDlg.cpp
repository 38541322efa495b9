/*
 * Lets the user set folder, subfolder, name format, prefix, file type and start number for saved
 * images, with a sample path that follows the edits. The constructor reads the current choices
 * into members and builds the controls; OnInitDialog copies the members into the controls and then
 * connects the signals. OnOK goes the opposite way, from the controls through the checks into the
 * members and the stored settings. The flag m_telescope selects the source of the starting values
 * and decides part of what is stored at the end.
 */
#include "capture/BatchSaveDlg.h"

#include "core/ImageFormatRules.h"
#include "capture/CaptureSettings.h"
#include "capture/NamingBlock.h"
#include "capture/OutputFolders.h"
#include "capture/RecordNaming.h"
#include "core/SaveFolders.h"
#include "capture/SaveFormats.h"
#include "capture/TriggerOutput.h"
#include "libs/parlo/parlo.h"
#include "platform/FileNames.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "ui/NamedControls.h"
#include "ui/SpinButtonCtrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace {

// Section for the sequence, subfolder and path values, the same one the time-lapse wizard uses, so
// a change made in either place shows in the other.
const QString kBatchSaveDlgAuto = QStringLiteral("Auto");
constexpr int kMaxPath = 260;

QString BatchSaveDlgStr(const char* key) { return parlo_string(QString::fromLatin1(key)); }

} // namespace

// Chooses the starting values by m_telescope: the telescope settings supply the folder together
// with the naming, while otherwise the folder comes separately from the profile. The format list
// is built from m_telescope, so that member has to be declared before m_fileTypes.
CBatchSaveDlg::CBatchSaveDlg(const CaptureOffers& offers, QWidget* parent)
    : CDialog(parent)
    , m_offers(offers)
    , m_telescope(offers.saveTypes.telescopeFiles)
    , m_fileTypes(BuildSaveFormatList(m_telescope))
{
    setWindowTitle(QStringLiteral("Batch Save"));
    if (m_telescope) {
        const AutoastroCapture settings = GetAutoastroSettings(m_offers);
        m_folder = settings.folder;
        m_title = settings.title;
        m_nameFormat = settings.nameFormat;
        m_fileType = settings.extension;
        m_subfolderMode = settings.subfolderMode;
    } else {
        const AutoCaptureNamingValues naming = CurrentAutoSaveNaming(m_offers);
        m_title = naming.title;
        m_fileType = naming.extension;
        m_nameFormat = naming.nameStyle;
        m_subfolderMode = naming.subfolder;
        GetProfileSaveFolder(m_folder, kBatchSaveDlgAuto, true);
    }

    auto* directory = new QGroupBox(QStringLiteral("Directory:"), this);
    auto* folderGrid = new QGridLayout(directory);
    auto* folder = Named(new QLineEdit(directory), kFolder);
    folder->setMaxLength(kMaxPath);
    auto* browse = Named(new QToolButton(directory), kBrowse);
    browse->setText(QStringLiteral("..."));
    folderGrid->addWidget(new QLabel(QStringLiteral("Base:"), directory), 0, 0);
    folderGrid->addWidget(folder, 0, 1);
    folderGrid->addWidget(browse, 0, 2);
    folderGrid->addWidget(new QLabel(QStringLiteral("Sub:"), directory), 1, 0);
    folderGrid->addWidget(Named(new QComboBox(directory), kSubfolder), 1, 1, 1, 2);

    auto* grid = new QGridLayout;
    int row = 0;
    // Label in column 0 and control across the two remaining columns; row moves on after each
    // call.
    auto add = [&](const char* label, QWidget* widget) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        grid->addWidget(widget, row++, 1, 1, 2);
    };
    add("Name Format:", Named(new QComboBox(this), kNameFormat));
    add("File Prefix:", Named(new QLineEdit(this), kTitle));
    add("File Type:", Named(new QComboBox(this), kFileType));
    grid->addWidget(Named(new QCheckBox(QStringLiteral("The sequence begins with:"), this), kSequence), row, 0);
    auto* first = Named(new QLineEdit(this), kFirstNumber);
    auto* spin = Named(new CSpinButtonCtrl(this), kFirstNumberSpin);
    spin->SetBuddy(first);
    // The sequence may start at 0 here, in line with the lower bound in OnInitDialog.
    spin->SetRange32(0, std::numeric_limits<int>::max());
    grid->addWidget(first, row, 1);
    grid->addWidget(spin, row++, 2);
    auto* sample = Named(new QLineEdit(this), kSample);
    sample->setReadOnly(true);
    add("Sample:", sample);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(directory);
    layout->addLayout(grid);
    layout->addWidget(MakeOkCancelButtons());
    setMinimumWidth(420);

    // Setting the text is enough: the textChanged connection made in OnInitDialog refreshes the
    // sample.
    connect(browse, &QToolButton::clicked, this, [this, folder] {
        const QString chosen = QFileDialog::getExistingDirectory(this, QString(), folder->text().trimmed());
        if (!chosen.isEmpty())
            folder->setText(QDir::toNativeSeparators(chosen));
    });
}

void CBatchSaveDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_BATCHSAVE"));
    const ProfileStore& profile = AppProfile();
    // A negative stored number becomes 0, a stored 0 stays, and a missing one counts as 1.
    Item<QLineEdit>(kFirstNumber)
        ->setText(QString::number(std::max(0, profile.GetInt(kBatchSaveDlgAuto, QStringLiteral("SeqStart"), 1))));
    Item<QCheckBox>(kSequence)->setChecked(profile.GetInt(kBatchSaveDlgAuto, QStringLiteral("SeqEnable"), 0) != 0);
    FillNameFormatCombo(Item<QComboBox>(kNameFormat), m_nameFormat);
    Item<QLineEdit>(kFolder)->setText(QDir::toNativeSeparators(m_folder));
    Item<QLineEdit>(kTitle)->setText(m_title);
    auto* types = Item<QComboBox>(kFileType);
    types->addItems(m_fileTypes);
    types->setCurrentIndex(FindStoredFileType(m_fileTypes, m_fileType));
    // Takes over the entry really selected, with its full text; OnOK later cuts it down to the
    // extension.
    m_fileType = types->currentText();
    FillSubfolderCombo(Item<QComboBox>(kSubfolder), m_telescope, m_subfolderMode);

    // Connected after the controls are filled, so the filling itself sets off no sample and no
    // title message.
    for (int id : {kFolder, kTitle, kFirstNumber})
        connect(Item<QLineEdit>(id), &QLineEdit::textChanged, this, [this] { UpdateSample(); });
    connect(Item<QComboBox>(kSubfolder), &QComboBox::currentIndexChanged, this, [this] { UpdateSample(); });
    connect(types, &QComboBox::currentIndexChanged, this, [this] { UpdateSample(); });
    connect(Item<QComboBox>(kNameFormat), &QComboBox::currentIndexChanged, this, [this] { OnNameFormatChanged(); });
    connect(Item<QCheckBox>(kSequence), &QCheckBox::toggled, this, [this] { UpdateSample(); });
    // Must precede the call below, since UpdateSample returns at once while this is false.
    m_initialised = true;
    OnNameFormatChanged();
}

// Serves both as the handler of the name combo and as the last step of the setup, so the sample
// and the three sequence controls agree from the start.
void CBatchSaveDlg::OnNameFormatChanged()
{
    UpdateSample();
    const bool numbered = Item<QComboBox>(kNameFormat)->currentIndex() == kNumberedNameFormat;
    for (int id : {kSequence, kFirstNumber, kFirstNumberSpin})
        GetDlgItem(id)->setEnabled(numbered);
}

void CBatchSaveDlg::UpdateSample()
{
    if (!m_initialised)
        return;
    QString extension = Item<QComboBox>(kFileType)->currentText();
    TruncateAtFirstBlank(extension);
    // FITS is written by the program itself, not the image-file library.
    const QString known = ExtensionOfFormat(ImageFormatFromExtension(extension));
    // "fit" may pass without a known format; any other unknown extension leaves the previous
    // sample standing.
    if (known.isEmpty() && extension != QLatin1String("fit"))
        return;
    QString title;
    if (!ReadTitle(title))
        return;
    OutputSample sample;
    // Cut to the length the edit accepts from the keyboard, because text set by the program is
    // what the sample is built from too.
    sample.folder = Item<QLineEdit>(kFolder)->text().left(kMaxPath);
    sample.subfolderMode = Item<QComboBox>(kSubfolder)->currentIndex();
    sample.prefix = title;
    sample.nameFormat = Item<QComboBox>(kNameFormat)->currentIndex();
    // Without the check mark the sample shows number 1; text that is no number converts to 0 in
    // the sample, whereas OnOK refuses it.
    sample.number = Item<QCheckBox>(kSequence)->isChecked() ? Item<QLineEdit>(kFirstNumber)->text().trimmed().toUInt()
                                                            : 1u;
    sample.extension = known.isEmpty() ? extension : known;
    const QString target = m_telescope ? CurrentSaveTarget() : QString();
    Item<QLineEdit>(kSample)->setText(QDir::toNativeSeparators(BuildOutputSamplePath(sample, m_telescope, target)));
}

// Shared by the sample and OnOK. The trimmed text is handed back in either case, so callers must
// go by the result and not by whether title is filled.
bool CBatchSaveDlg::ReadTitle(QString& title)
{
    auto* titleEdit = Item<QLineEdit>(kTitle);
    title = titleEdit->text().trimmed();
    if (IsValidFileName(title))
        return true;
    titleEdit->setFocus();
    AfxMessageBox(BatchSaveDlgStr("ids_filenr"), MB_ICONINFORMATION);
    return false;
}

// Works in two halves: first all checks on local variables, then the storing. An early return
// skips CDialog::OnOK and leaves members and sequence values as they were.
void CBatchSaveDlg::OnOK()
{
    auto* folderEdit = Item<QLineEdit>(kFolder);
    QString folder;
    // Write access is tested only for a folder that passed the first check.
    if (!CheckOutputFolder(folderEdit, folder, this, QStringLiteral("ids_invaliddir"), m_offers.autoSaveSection)
        || !EnsureWritableFolder(folder, this, folderEdit))
        return;
    const int subfolderMode = Item<QComboBox>(kSubfolder)->currentIndex();
    QString title;
    if (!ReadTitle(title))
        return;
    const int nameFormat = Item<QComboBox>(kNameFormat)->currentIndex();
    bool sequenceEnabled = false;
    // Keeps the former start number unless the numbered format is chosen with its box checked.
    unsigned sequenceStart = m_sequenceStart;
    if (nameFormat == kNumberedNameFormat) {
        sequenceEnabled = Item<QCheckBox>(kSequence)->isChecked();
        if (sequenceEnabled) {
            // A number that is not one would be stored as 0 and number every
            // image from there: refuse it instead.
            auto* numberEdit = Item<QLineEdit>(kFirstNumber);
            bool ok = false;
            const unsigned number = numberEdit->text().trimmed().toUInt(&ok);
            // The number is stored as a signed int, so the upper limit is that of int: 2147483647
            // passes, while 2147483648 would fit unsigned but not the cast below. Empty text and
            // "-1" already fail the conversion; 0 is accepted.
            if (!ok || number > unsigned(std::numeric_limits<int>::max())) {
                numberEdit->setFocus();
                AfxMessageBox(BatchSaveDlgStr("ids_integerinvalid"), MB_ICONEXCLAMATION);
                return;
            }
            sequenceStart = number;
        }
    }

    // Every check passed: from here on the choices are stored.
    ProfileStore& profile = AppProfile();
    // Another name format leaves both sequence values in the profile alone, and a cleared box
    // leaves SeqStart, so the old number is offered again.
    if (nameFormat == kNumberedNameFormat) {
        if (sequenceEnabled)
            profile.WriteInt(kBatchSaveDlgAuto, QStringLiteral("SeqStart"), int(sequenceStart));
        profile.WriteInt(kBatchSaveDlgAuto, QStringLiteral("SeqEnable"), sequenceEnabled ? 1 : 0);
    }
    m_sequenceEnabled = sequenceEnabled;
    m_sequenceStart = sequenceStart;
    // The members are set before CDialog::OnOK, so whoever reacts to the closing dialog finds the
    // accepted values in them.
    m_fileType = Item<QComboBox>(kFileType)->currentText().left(256);
    TruncateAtFirstBlank(m_fileType);
    m_folder = folder;
    m_title = title;
    m_nameFormat = nameFormat;
    m_subfolderMode = subfolderMode;
    CDialog::OnOK();

    profile.WriteInt(kBatchSaveDlgAuto, QStringLiteral("Subdir"), subfolderMode);
    profile.WriteString(kBatchSaveDlgAuto, QStringLiteral("Path"), folder);
    // Begins with the current naming so that values not chosen here are passed back as read.
    AutoCaptureNamingValues naming = CurrentAutoSaveNaming(m_offers);
    naming.title = title;
    naming.extension = m_fileType;
    naming.nameStyle = nameFormat;
    // For the telescope the naming keeps the subfolder it had; the chosen mode goes to
    // SetAutoastroFolder together with the folder instead.
    if (!m_telescope)
        naming.subfolder = subfolderMode;
    SetAutoSaveNaming(naming, ImageFormatFromExtension(m_fileType));
    if (m_telescope)
        SetAutoastroFolder(folder, subfolderMode);
}
