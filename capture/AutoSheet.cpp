/*
 * Builds a branching wizard around one AutoCaptureSettings object passed in by reference.
 * CAutoSheet fills that object from the stored settings and hands the same reference to its three
 * pages; step 1 leads to either the image page or the video page, and both of those end the
 * wizard. When a page is left, its OnKillActive checks the edits and copies accepted values into
 * the shared object and the profile. Cancelling puts back the copy taken at construction. The
 * pages find their controls by numeric object name, so a control must be created and named before
 * any handler looks it up.
 */
#include "capture/AutoSheet.h"

#include "core/FileNaming.h"
#include "core/ImageFormatRules.h"
#include "core/TextFormat.h"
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
#include "ui/PathLabel.h"
#include "ui/SpinButtonCtrl.h"

#include <QButtonGroup>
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

namespace {

QString AutoSheetStr(const char* key) { return parlo_string(QString::fromLatin1(key)); }
// Profile section used by each read and write of the store below; changing it orphans the values
// already saved.
const QString kAuto = QStringLiteral("Auto");
// The time-lapse sheet is the microscopy program's; without the application its
// naming starts from that program's defaults.
const CaptureOffers kMicroscopyOffers;

// Looks a control up by the number Make gave it. Ids are unique only within one page (1167 is the
// count spin in step 1, the first-number spin in step 2 and the frame-rate spin in step 3), so the
// search must start at the page itself. A missing id or a wrong T gives null, which the callers do
// not test.
template <typename T>
T* Child(const QWidget* page, int id)
{
    return page->findChild<T*>(QString::number(id));
}

// Gives the widget the object name that Child searches for and returns it with its own type, so
// creation, naming and layout fit in one expression. The widget must already have the page as its
// parent.
template <typename T>
T* Make(QWidget* page, int id, T* widget)
{
    widget->setObjectName(QString::number(id));
    Q_UNUSED(page);
    return widget;
}

QRadioButton* Radio(QWidget* page, int id, const QString& text)
{
    return Make(page, id, new QRadioButton(text, page));
}

// An edit with its up-down in one row of the grid.
QLineEdit* EditWithSpin(QWidget* page, QGridLayout* grid, int row, const QString& label, int editId, int spinId,
                        int length, int lower, int upper)
{
    auto* labelWidget = new QLabel(label, page);
    auto* edit = Make(page, editId, new QLineEdit(page));
    // The length limits the typed characters and the spin range limits the arrows; a typed "0"
    // still gets in, so the range is checked again when the page is left.
    edit->setMaxLength(length);
    auto* spin = Make(page, spinId, new CSpinButtonCtrl(page));
    spin->SetBuddy(edit);
    spin->SetRange32(lower, upper);
    grid->addWidget(labelWidget, row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(spin, row, 2);
    return edit;
}

// A whole number in [lower, upper] from the edit; otherwise "ids_intminmax" with
// the range, the focus on the edit, and false.
bool ReadIntInRange(QLineEdit* edit, int lower, int upper, int& value)
{
    bool ok = false;
    // Parsed as 64 bits so that the comparison with the bounds happens before the narrowing to
    // int. Text that is not a number leaves ok false and takes the same message as a number out of
    // range; value is then untouched.
    const qlonglong read = edit->text().trimmed().toLongLong(&ok);
    if (ok && read >= lower && read <= upper) {
        value = int(read);
        return true;
    }
    AfxMessageBox(FillTextFields(AutoSheetStr("ids_intminmax"), {QString::number(lower), QString::number(upper)}),
                  MB_ICONEXCLAMATION);
    edit->setFocus();
    edit->selectAll();
    return false;
}

// A whole number ("ids_integerinvalid") in [lower, upper] ("ids_outofrange"),
// information boxes with the focus on the edit.
bool ReadCheckedInt(QLineEdit* edit, int lower, int upper, int& value)
{
    bool ok = false;
    const int read = edit->text().trimmed().toInt(&ok);
    // Text that is no number, or one too large for int, is reported as invalid before the range is
    // looked at. With the range 25 to 100, "abc" gives ids_integerinvalid, "24" gives
    // ids_outofrange and "25" is accepted.
    const char* message = !ok ? "ids_integerinvalid" : (read < lower || read > upper) ? "ids_outofrange" : nullptr;
    if (!message) {
        value = read;
        return true;
    }
    AfxMessageBox(AutoSheetStr(message), MB_ICONINFORMATION);
    edit->setFocus();
    edit->selectAll();
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Step 1: what is taken, how often and how many

CAutoStep1Page::CAutoStep1Page(AutoCaptureSettings& settings, QWidget* parent)
    : CWizardPage(parent), m_settings(settings)
{
    auto* grid = new QGridLayout(this);
    // Radio buttons with the same parent exclude one another by default. Two groups keep the kind
    // of capture and the timing independent; without them, choosing a timing would clear the image
    // or AVI choice.
    auto* kind = new QButtonGroup(this);
    auto* images = Radio(this, kImages, QStringLiteral("Image sequence"));
    auto* avi = Radio(this, kAvi, QStringLiteral("AVI file"));
    kind->addButton(images);
    kind->addButton(avi);
    auto* timing = new QButtonGroup(this);
    auto* every = Radio(this, kEveryFrame, QStringLiteral("Capture every frame"));
    auto* interval = Radio(this, kAtInterval, QStringLiteral("Capture at the interval"));
    timing->addButton(every);
    timing->addButton(interval);
    grid->addWidget(images, 0, 0, 1, 3);
    grid->addWidget(avi, 1, 0, 1, 3);
    grid->addWidget(every, 2, 0, 1, 3);
    grid->addWidget(interval, 3, 0, 1, 3);
    EditWithSpin(this, grid, 4, QStringLiteral("Interval (seconds):"), kInterval, kIntervalSpin, 5, 1, kIntervalMax);
    auto* limit = Make(this, kCountCheck, new QCheckBox(QStringLiteral("Count:"), this));
    auto* count = Make(this, kCount, new QLineEdit(this));
    count->setMaxLength(5);
    auto* countSpin = Make(this, kCountSpin, new CSpinButtonCtrl(this));
    countSpin->SetBuddy(count);
    countSpin->SetRange32(1, kCountMax);
    grid->addWidget(limit, 5, 0);
    grid->addWidget(count, 5, 1);
    grid->addWidget(countSpin, 5, 2);
    grid->setRowStretch(6, 1);
    parlo_dialog(this, QStringLiteral("IDD_AUTO"));

    (m_settings.avi ? avi : images)->setChecked(true);
    (m_settings.captureAll ? every : interval)->setChecked(true);
    Child<QLineEdit>(this, kInterval)->setText(QString::number(m_settings.interval));
    count->setText(QString::number(m_settings.count));
    limit->setChecked(m_settings.limit != 0);
    // The timing goes into the shared settings at the click, and OnKillActive later only writes it
    // to the profile. The connection is to clicked, so the setChecked calls above do not trigger
    // it.
    connect(every, &QRadioButton::clicked, this, [this] {
        m_settings.captureAll = 1;
        UpdateEnabling();
    });
    connect(interval, &QRadioButton::clicked, this, [this] {
        m_settings.captureAll = 0;
        UpdateEnabling();
    });
    connect(limit, &QCheckBox::clicked, this, [this] { UpdateEnabling(); });
    UpdateEnabling();
}

// Derives the enabled state from the buttons alone, so it can be called at any time after the
// controls exist.
void CAutoStep1Page::UpdateEnabling()
{
    const bool atInterval = !Child<QRadioButton>(this, kEveryFrame)->isChecked();
    Child<QWidget>(this, kInterval)->setEnabled(atInterval);
    Child<QWidget>(this, kIntervalSpin)->setEnabled(atInterval);
    const bool limited = Child<QCheckBox>(this, kCountCheck)->isChecked();
    Child<QWidget>(this, kCount)->setEnabled(limited);
    Child<QWidget>(this, kCountSpin)->setEnabled(limited);
}

void CAutoStep1Page::OnSetActive()
{
    SetWizardButtons(PSWIZB_NEXT);
}

// Reads the button and not m_settings.avi, because that field is brought up to date only in
// OnKillActive and may still hold the loaded choice when the next page is asked for.
int CAutoStep1Page::NextPageId() const
{
    return Child<QRadioButton>(this, kImages)->isChecked() ? CAutoStep2Page::TemplateId()
                                                            : CAutoStep3Page::TemplateId();
}

// Stores the kind and the limit flag at once, but the two numbers and the whole profile section
// only after both edits pass. A refused number therefore leaves the profile as it was.
bool CAutoStep1Page::OnKillActive()
{
    m_settings.avi = !Child<QRadioButton>(this, kImages)->isChecked();
    m_settings.limit = Child<QCheckBox>(this, kCountCheck)->isChecked() ? 1 : 0;
    // Both numbers are checked, the count also while it does not limit.
    int interval = 0, count = 0;
    // The interval is tested first and the || stops there, so two bad numbers raise one message at
    // a time, with the focus on the edit concerned.
    if (!ReadIntInRange(Child<QLineEdit>(this, kInterval), 1, kIntervalMax, interval) ||
        !ReadIntInRange(Child<QLineEdit>(this, kCount), 1, kCountMax, count))
        return false;
    m_settings.interval = interval;
    m_settings.count = count;
    ProfileStore& profile = AppProfile();
    profile.WriteInt(kAuto, QStringLiteral("Avi"), m_settings.avi ? 1 : 0);
    profile.WriteInt(kAuto, QStringLiteral("CaptureAll"), m_settings.captureAll);
    profile.WriteInt(kAuto, QStringLiteral("Limit"), m_settings.limit);
    profile.WriteInt(kAuto, QStringLiteral("Slot"), m_settings.interval);
    profile.WriteInt(kAuto, QStringLiteral("Times"), m_settings.count);
    return true;
}

// ---------------------------------------------------------------------------
// Step 2: folder and names of the images

CAutoStep2Page::CAutoStep2Page(bool raw, AutoCaptureSettings& settings, WritableFolderProbe mayWrite, QWidget* parent)
    : CWizardPage(parent), m_raw(raw), m_settings(settings), m_mayWrite(std::move(mayWrite))
{
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Puts label, control and optional extra widget into the current row and moves on to the next;
    // the rows follow the order of the calls.
    auto add = [&](const char* label, QWidget* widget, QWidget* extra = nullptr) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        grid->addWidget(widget, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    add("Folder:", Make(this, kFolder, new QLineEdit(this)), browse);
    add("Subfolder:", Make(this, kSubfolder, new QComboBox(this)));
    add("Title:", Make(this, kTitle, new QLineEdit(this)));
    add("Name:", Make(this, kNameFormat, new QComboBox(this)));
    add("Format:", Make(this, kFormat, new QComboBox(this)));
    // This row has the check box in the label column, so it is laid out by hand, and row advances
    // only with its last widget.
    auto* sequence = Make(this, kSequence, new QCheckBox(QStringLiteral("The sequence begins with:"), this));
    grid->addWidget(sequence, row, 0);
    auto* first = Make(this, kFirstNumber, new QLineEdit(this));
    auto* firstSpin = Make(this, kFirstNumberSpin, new CSpinButtonCtrl(this));
    firstSpin->SetBuddy(first);
    firstSpin->SetRange32(1, std::numeric_limits<int>::max());
    grid->addWidget(first, row, 1);
    grid->addWidget(firstSpin, row++, 2);
    add("Sample:", Make(this, kSample, new CPathLabel(this)));
    grid->setRowStretch(row, 1);
    parlo_dialog(this, QStringLiteral("IDD_AUTO"));

    connect(browse, &QToolButton::clicked, this, [this] {
        auto* edit = Child<QLineEdit>(this, kFolder);
        const QString chosen = QFileDialog::getExistingDirectory(this, QString(), edit->text().trimmed());
        if (!chosen.isEmpty()) {
            edit->setText(chosen);
            UpdateSample();
        }
    });
    // These connections exist before Load fills the controls, so filling them already calls
    // UpdateSample; m_loaded holds it back until the page is complete.
    for (int id : {kFolder, kTitle})
        connect(Child<QLineEdit>(this, id), &QLineEdit::textChanged, this, [this] { UpdateSample(); });
    connect(first, &QLineEdit::textChanged, this, [this] { UpdateSample(); });
    for (int id : {kSubfolder, kNameFormat, kFormat})
        connect(Child<QComboBox>(this, id), &QComboBox::currentIndexChanged, this, [this] {
            UpdateEnabling();
            UpdateSample();
        });
    connect(sequence, &QCheckBox::toggled, this, [this] { UpdateSample(); });
}

// Fills the page from the profile and the current naming. It runs once, at the first activation,
// so going back to step 1 and returning keeps what the user has typed.
void CAutoStep2Page::Load()
{
    const ProfileStore& profile = AppProfile();
    const AutoCaptureNamingValues naming = CurrentAutoSaveNaming(kMicroscopyOffers);
    QString folder;
    GetProfileSaveFolder(folder, kAuto, true);
    // A stored start number below 1 is raised to 1, and a missing one counts as 1.
    Child<QLineEdit>(this, kFirstNumber)
        ->setText(QString::number(std::max(1, profile.GetInt(kAuto, QStringLiteral("SeqStart"), 1))));
    Child<QCheckBox>(this, kSequence)->setChecked(profile.GetInt(kAuto, QStringLiteral("SeqEnable"), 0) != 0);
    Child<QLineEdit>(this, kFolder)->setText(QDir::toNativeSeparators(folder));
    Child<QLineEdit>(this, kTitle)->setText(naming.title);
    FillNameFormatCombo(Child<QComboBox>(this, kNameFormat), naming.nameStyle);
    FillSubfolderCombo(Child<QComboBox>(this, kSubfolder), false, naming.subfolder);
    const QStringList formats = m_raw ? QStringList{QStringLiteral("dng (DNG)")} : BuildSaveFormatList(false);
    auto* combo = Child<QComboBox>(this, kFormat);
    combo->addItems(formats);
    combo->setCurrentIndex(FindStoredFileType(formats, naming.extension));
    // Set only after the last control is filled. Earlier, the first number would trigger a sample
    // while the title edit is still empty. The two calls below then bring the page up to date
    // once.
    m_loaded = true;
    UpdateEnabling();
    UpdateSample();
}

void CAutoStep2Page::OnSetActive()
{
    if (!m_loaded)
        Load();
    // No Next here or in step 3: each is the last page of its branch.
    SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
}

// The start number matters only for the numbered name format, so its three controls follow the
// name combo.
void CAutoStep2Page::UpdateEnabling()
{
    const bool numbered = Child<QComboBox>(this, kNameFormat)->currentIndex() == kNumberedNameFormat;
    for (int id : {kSequence, kFirstNumber, kFirstNumberSpin})
        Child<QWidget>(this, id)->setEnabled(numbered);
}

// Rebuilds the preview path from the controls without storing anything. With an invalid title it
// shows the message and leaves the previous sample standing.
void CAutoStep2Page::UpdateSample()
{
    if (!m_loaded)
        return;
    const QString title = Child<QLineEdit>(this, kTitle)->text().trimmed();
    if (!IsValidFileName(title)) {
        AfxMessageBox(AutoSheetStr("ids_filenr"), MB_ICONINFORMATION);
        return;
    }
    QString extension = Child<QComboBox>(this, kFormat)->currentText();
    // The combo entry carries a description after the extension: "dng (DNG)" is cut to "dng".
    TruncateAtFirstBlank(extension);
    OutputSample sample;
    sample.folder = Child<QLineEdit>(this, kFolder)->text();
    sample.subfolderMode = Child<QComboBox>(this, kSubfolder)->currentIndex();
    sample.prefix = title;
    sample.nameFormat = Child<QComboBox>(this, kNameFormat)->currentIndex();
    // Without the check mark the sample shows number 1. With it, the typed number is used, and
    // text that is no number converts to 0.
    sample.number = Child<QCheckBox>(this, kSequence)->isChecked()
                        ? Child<QLineEdit>(this, kFirstNumber)->text().trimmed().toUInt()
                        : 1u;
    sample.extension = extension;
    Child<QLabel>(this, kSample)->setText(QDir::toNativeSeparators(BuildOutputSamplePath(sample, false)));
}

bool CAutoStep2Page::OnKillActive()
{
    // Only Finish leaves this page forwards.
    auto* folderEdit = Child<QLineEdit>(this, kFolder);
    QString folder;
    // Folder and title are both checked before the first assignment to m_settings, so a refusal
    // here changes neither the settings nor the profile values written below.
    if (!ValidateOutputFolder(folderEdit, folder, this, kAuto, m_mayWrite))
        return false;
    auto* titleEdit = Child<QLineEdit>(this, kTitle);
    const QString title = titleEdit->text().trimmed();
    if (!IsValidFileName(title)) {
        AfxMessageBox(AutoSheetStr("ids_filenr"), MB_ICONINFORMATION);
        titleEdit->setFocus();
        return false;
    }
    m_settings.path = folder;
    const int subfolder = Child<QComboBox>(this, kSubfolder)->currentIndex();
    const int nameFormat = Child<QComboBox>(this, kNameFormat)->currentIndex();
    ProfileStore& profile = AppProfile();
    // The sequence values are touched only for the numbered format, and SeqStart only while the
    // box is checked. Clearing the box thus keeps the last start number in the profile for another
    // time.
    if (nameFormat == kNumberedNameFormat) {
        m_settings.numbered = Child<QCheckBox>(this, kSequence)->isChecked();
        if (m_settings.numbered) {
            // An empty edit or other text converts to 0, which becomes 1; "-5" also becomes 1,
            // while "12" stays 12.
            m_settings.firstNumber =
                std::max(1, Child<QLineEdit>(this, kFirstNumber)->text().trimmed().toInt());
            profile.WriteInt(kAuto, QStringLiteral("SeqStart"), m_settings.firstNumber);
        }
        profile.WriteInt(kAuto, QStringLiteral("SeqEnable"), m_settings.numbered ? 1 : 0);
    }
    QString extension = Child<QComboBox>(this, kFormat)->currentText();
    TruncateAtFirstBlank(extension);
    profile.WriteInt(kAuto, QStringLiteral("Subdir"), subfolder);
    // An empty path must not replace the folder stored earlier.
    if (!m_settings.path.isEmpty())
        profile.WriteString(kAuto, QStringLiteral("Path"), m_settings.path);
    // Starts from the current naming and replaces the four values chosen here, so anything else
    // the structure carries goes back as it was read.
    AutoCaptureNamingValues naming = CurrentAutoSaveNaming(kMicroscopyOffers);
    naming.title = title;
    naming.extension = extension;
    naming.nameStyle = nameFormat;
    naming.subfolder = subfolder;
    SetAutoSaveNaming(naming, ImageFormatFromExtension(extension));
    return true;
}

// ---------------------------------------------------------------------------
// Step 3: the video file

CAutoStep3Page::CAutoStep3Page(AutoCaptureSettings& settings, WritableFolderProbe mayWrite, QWidget* parent)
    : CWizardPage(parent), m_settings(settings), m_mayWrite(std::move(mayWrite))
{
    auto* grid = new QGridLayout(this);
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    grid->addWidget(new QLabel(QStringLiteral("File:"), this), 0, 0);
    grid->addWidget(Make(this, kFile, new QLineEdit(this)), 0, 1);
    grid->addWidget(browse, 0, 2);
    auto* group = new QButtonGroup(this);
    auto* plain = Radio(this, kUncompressed, QStringLiteral("Uncompressed"));
    auto* mjpg = Radio(this, kMjpg, QStringLiteral("MJPG"));
    group->addButton(plain);
    group->addButton(mjpg);
    grid->addWidget(plain, 1, 0, 1, 3);
    grid->addWidget(mjpg, 2, 0, 1, 3);
    EditWithSpin(this, grid, 3, QStringLiteral("Quality (%):"), kQuality, kQualitySpin, 3, 1, 100);
    EditWithSpin(this, grid, 4, QStringLiteral("Frame rate:"), kFrameRate, kFrameRateSpin, 2, 1, 30);
    grid->setRowStretch(5, 1);
    parlo_dialog(this, QStringLiteral("IDD_AUTO"));

    // The video file the last time-lapse wrote: the browse dialog starts in its
    // folder. A folder since removed (a disk taken out) gives way to the record
    // folder, under the same file name.
    QString lastVideo = AppProfile().GetString(kAuto, QStringLiteral("AviPath"));
    // Only the folder is exchanged: with "E:/runs/a.avi" and no "E:/runs", the edit offers a.avi
    // in the record folder.
    if (!lastVideo.isEmpty() && !QFileInfo(lastVideo).absoluteDir().exists())
        lastVideo = QDir(GetRecordFolder()).filePath(QFileInfo(lastVideo).fileName());
    Child<QLineEdit>(this, kFile)->setText(QDir::toNativeSeparators(lastVideo.isEmpty() ? m_settings.path : lastVideo));
    (m_settings.mjpg ? mjpg : plain)->setChecked(true);
    Child<QLineEdit>(this, kQuality)->setText(QString::number(m_settings.quality));
    Child<QLineEdit>(this, kFrameRate)->setText(QString::number(m_settings.frameRate));
    connect(browse, &QToolButton::clicked, this, [this] {
        auto* edit = Child<QLineEdit>(this, kFile);
        // The dialog's own overwrite question is switched off because OnKillActive asks it, also
        // for a name typed by hand; otherwise the user would answer twice.
        const QString chosen = QFileDialog::getSaveFileName(this, QString(), edit->text().trimmed(),
                                                            QStringLiteral("Avi Files (*.avi)"), nullptr,
                                                            QFileDialog::DontConfirmOverwrite);
        if (!chosen.isEmpty())
            edit->setText(QDir::toNativeSeparators(chosen));
    });
    connect(plain, &QRadioButton::clicked, this, [this] {
        m_settings.mjpg = false;
        UpdateEnabling();
    });
    connect(mjpg, &QRadioButton::clicked, this, [this] {
        m_settings.mjpg = true;
        UpdateEnabling();
    });
    UpdateEnabling();
}

// Quality applies to MJPG alone; the frame rate stays editable for both kinds.
void CAutoStep3Page::UpdateEnabling()
{
    const bool mjpg = Child<QRadioButton>(this, kMjpg)->isChecked();
    Child<QWidget>(this, kQuality)->setEnabled(mjpg);
    Child<QWidget>(this, kQualitySpin)->setEnabled(mjpg);
}

void CAutoStep3Page::OnSetActive()
{
    SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
}

// Checks in sequence the path, the replacement of an existing file, write access and the numbers.
// Each refusal returns before m_settings or the profile is written.
bool CAutoStep3Page::OnKillActive()
{
    auto* fileEdit = Child<QLineEdit>(this, kFile);
    QString path;
    if (!CheckOutputFolder(fileEdit, path, this, QStringLiteral("ids_stepdir"), kAuto))
        return false;
    // The comparison ignores case, so "RUN.AVI" keeps its spelling. This has to come before the
    // existence test, which must look at the final file name.
    if (!path.endsWith(QStringLiteral(".avi"), Qt::CaseInsensitive))
        EnsureExtension(path, QStringLiteral(".avi"));
    if (QFileInfo::exists(path) &&
        AfxMessageBox(FillTextFields(AutoSheetStr("ids_savedlgreplace"), {QDir::toNativeSeparators(path)}),
                      MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return false;
    // The edit names a file, so the folder that holds it is what gets tested.
    if (!EnsureWritableFolder(QFileInfo(path).absolutePath(), this, fileEdit, m_mayWrite))
        return false;
    // Quality starts from the present setting: with Uncompressed chosen its edit is not read, and
    // the old value is stored again. The frame rate is read in both cases.
    int quality = m_settings.quality, frameRate = 0;
    const bool mjpg = Child<QRadioButton>(this, kMjpg)->isChecked();
    if (mjpg && !ReadCheckedInt(Child<QLineEdit>(this, kQuality), 25, 100, quality))
        return false;
    if (!ReadCheckedInt(Child<QLineEdit>(this, kFrameRate), 1, 30, frameRate))
        return false;
    fileEdit->setText(QDir::toNativeSeparators(path));
    // The path field is shared with step 2: there it receives the image folder, here the complete
    // name of the video file.
    m_settings.path = path;
    m_settings.mjpg = mjpg;
    m_settings.quality = quality;
    m_settings.frameRate = frameRate;
    ProfileStore& profile = AppProfile();
    profile.WriteInt(kAuto, QStringLiteral("Mjpg"), mjpg ? 1 : 0);
    profile.WriteInt(kAuto, QStringLiteral("Quality"), quality);
    profile.WriteInt(kAuto, QStringLiteral("FrameRate"), frameRate);
    profile.WriteString(kAuto, QStringLiteral("AviPath"), path);
    return true;
}

// ---------------------------------------------------------------------------
// The wizard

CAutoSheet::CAutoSheet(bool raw, AutoCaptureSettings& settings, QWidget* parent, WritableFolderProbe mayWrite)
    : CWizardSheet(AutoSheetStr("ids_tl"), parent), m_settings(settings)
{
    // Overwrites whatever the caller's object held. This must come before the pages are built,
    // because the constructors of steps 1 and 3 already read it; the copy in m_loaded serves
    // reject.
    m_settings = LoadAutoCaptureSettings();
    m_loaded = m_settings;
    // The pages are registered under the same ids that NextPageId returns, so the branch in step 1
    // depends on these pairs.
    AddPage(CAutoStep1Page::TemplateId(), new CAutoStep1Page(m_settings, this));
    // Step 2 gets a copy of the probe and step 3 the original by move. Exchanging the two would
    // leave step 2 with a moved-from probe.
    AddPage(CAutoStep2Page::TemplateId(), new CAutoStep2Page(raw, m_settings, mayWrite, this));
    AddPage(CAutoStep3Page::TemplateId(), new CAutoStep3Page(m_settings, std::move(mayWrite), this));
    setStartId(CAutoStep1Page::TemplateId());
}

// Restores the shared object before the base class closes the sheet. Profile values written when a
// page was left are not taken back here.
void CAutoSheet::reject()
{
    m_settings = m_loaded;
    CWizardSheet::reject();
}
