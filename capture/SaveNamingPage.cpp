/*
 * Property pages that set how captures and recordings are named, where they go and when they stop.
 * CSaveNamingPage builds the shared rows and keeps a sample path up to date; the pages derived
 * from it supply the sample's file and folder, add their own controls and store the results.
 * Constructors create the controls, OnInitDialog fills them from the profile and the run's
 * settings, and OnApply reads them back. The derived pages check their fields before storing any
 * of them, so a refused field leaves the settings as they were. CQuickRecordPage stands apart,
 * with two switches and some option buttons.
 */
#include "capture/SaveNamingPage.h"

#include "core/BrandInfo.h"
#include "core/FileNaming.h"
#include "core/ImageFormatRules.h"
#include "core/StartupSettings.h"
#include "capture/CaptureSettings.h"
#include "capture/NamingBlock.h"
#include "capture/OutputFolders.h"
#include "capture/RecordNaming.h"
#include "core/SaveFolders.h"
#include "capture/SaveFormats.h"
#include "capture/TriggerOutput.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/FileNames.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "ui/NamedControls.h"
#include "ui/PathLabel.h"
#include "ui/SpinButtonCtrl.h"
#include "ui/ThemedControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace naming_ids;

namespace {

QString SaveNamingPageStr(const char* key) { return parlo_string(QString::fromLatin1(key)); }

const QString kRecordSection = QStringLiteral("Record");
const QString kAutoastroSection = QStringLiteral("Autoastro");

QString JoinPath(const QString& folder, const QString& file)
{
    // An empty folder leaves the bare file name, and a folder ending in a slash, such as the root,
    // gets no second one.
    if (folder.isEmpty())
        return file;
    return folder.endsWith(QLatin1Char('/')) ? folder + file : folder + QLatin1Char('/') + file;
}

// "<title><name>.<ext>", the name a four-digit number for the numbered format.
QString NamingSampleFile(const QString& title, int nameFormat, const QString& extension)
{
    // Indexes 0 to 5 are the time-stamp styles, so anything above them is the numbered format.
    // Title "m31_" with type "tif" then shows "m31_0001.tif".
    const QString name = nameFormat > 5 ? QStringLiteral("0001") : FormatTimestampName(nameFormat);
    return title + name + QLatin1Char('.') + extension;
}

QString TypeExtension(const QComboBox* box)
{
    // "TIF (TIFF)" becomes "tif". The result serves both as the sample's suffix and as the
    // extension that OnApply stores, so the two agree.
    QString text = box->currentText();
    TruncateAtFirstBlank(text);
    return text.toLower();
}

QString QuickSaveHelp()
{
    return QStringLiteral(
        "1. These settings apply to the Quick Save command and its toolbar button.\n"
        "2. 48-bit RGB images are always saved as tif or png, whatever file type is chosen here.");
}

QString QuickRecordHelp()
{
    return QStringLiteral(
        "1. Quick recording names each file from the current date and time, without asking, unless the rename "
        "dialog is switched on.\n"
        "2. The bitrate is chosen from the frame size and frame rate of the live video.\n"
        "3. The codec and time-lapse settings of the last recording are used again.");
}

QCheckBox* AddCheck(QGridLayout* grid, int row, int id, const QString& text, QWidget* parent)
{
    auto* box = Named(new QCheckBox(text, parent), id);
    grid->addWidget(box, row, 0, 1, 3);
    return box;
}

// A check with its value edit and up-down.
QLineEdit* AddValueRow(QGridLayout* grid, int row, int editId, int spinId, CSpinButtonCtrl*& spin, QWidget* parent)
{
    // Column 0 of the row is left free for the caller, which puts the check or radio button
    // belonging to the value there. The range is set later, in OnInitDialog.
    auto* edit = Named(new QLineEdit(parent), editId);
    spin = Named(new CSpinButtonCtrl(parent), spinId);
    spin->SetBuddy(edit);
    grid->addWidget(edit, row, 1);
    grid->addWidget(spin, row, 2);
    return edit;
}

} // namespace

// Reads a whole number from low to high, both included. The value is assigned only on success; on
// failure the edit gets the focus, a message is shown and the caller is expected to stop.
bool ReadBoundedField(QLineEdit* edit, int low, int high, int& value)
{
    bool ok = false;
    // Parsing into 64 bits keeps numbers too big for an int apart from text that is no number:
    // 3000000000 gets the out-of-range message, while "abc" or an empty field gets the
    // invalid-integer one.
    const qlonglong typed = edit->text().trimmed().toLongLong(&ok);
    const char* problem = !ok ? "ids_integerinvalid" : (typed < low || typed > high) ? "ids_outofrange" : nullptr;
    if (problem) {
        edit->setFocus();
        AfxMessageBox(SaveNamingPageStr(problem), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // The narrowing loses nothing, because the value has just been checked against two int bounds.
    value = int(typed);
    return true;
}

// --- the naming block ---------------------------------------------------------------

CSaveNamingPage::CSaveNamingPage(const char* titleKey, bool eightSubfolders, const CaptureOffers& offers,
                                 QWidget* parent)
    : CMFCPropertyPage(parent), m_offers(offers), m_eightSubfolders(eightSubfolders)
{
    SetCaption(SaveNamingPageStr(titleKey));
    // The derived constructors run after this one and add their rows to the same grid, below the
    // naming rows.
    m_grid = new QGridLayout(this);
    m_folder = Named(new CMFCEditBrowseCtrlEx(this), kFolder);
    m_folder->Edit()->setObjectName(QStringLiteral("folderEdit"));
    m_folder->SetFileDialog([this](const QString& initial) {
        // A cancelled folder dialog returns an empty string.
        return QFileDialog::getExistingDirectory(this, QString(), initial.trimmed());
    });
    m_nameFormat = Named(new QComboBox(this), kNameFormat);
    m_title = Named(new QLineEdit(this), kTitle);
    m_fileType = Named(new QComboBox(this), kFileType);
    m_subfolder = Named(new QComboBox(this), kSubfolder);
    m_sample = Named(new CPathLabel(this), kSample);
    const struct
    {
        const char* label;
        QWidget* widget;
    } rows[] = {{"Folder:", m_folder},   {"Subfolder:", m_subfolder}, {"Name:", m_nameFormat},
                {"Title:", m_title},     {"File type:", m_fileType},  {"Sample:", m_sample}};
    // The label is placed with the current row number, which is raised only when the widget beside
    // it has been added. Swapping the two calls would put each label one row too low.
    for (const auto& r : rows) {
        auto* label = new QLabel(QString::fromLatin1(r.label), this);
        label->setBuddy(r.widget);
        m_grid->addWidget(label, m_row, 0);
        m_grid->addWidget(r.widget, m_row++, 1, 1, 2);
    }
    m_grid->setColumnStretch(1, 1);

    // The handlers listen to textEdited and activated, which Qt sends for the user's own changes
    // but not for setText or setCurrentIndex. Filling the controls from code therefore does not
    // mark the page as modified.
    const auto changed = [this] { OnNamingChanged(); };
    connect(m_folder->Edit(), &QLineEdit::textEdited, this, changed);
    connect(m_folder, &CMFCEditBrowseCtrlEx::afterUpdate, this, changed);
    connect(m_title, &QLineEdit::textEdited, this, changed);
    for (QComboBox* box : {m_nameFormat, m_fileType, m_subfolder})
        connect(box, &QComboBox::activated, this, changed);
}

QLineEdit* CSaveNamingPage::FolderEdit() const { return m_folder->Edit(); }

void CSaveNamingPage::InitNaming(const QString& section, int nameFormat, const QString& title,
                                 const QStringList& types, int typeIndex, int subfolder)
{
    // Meant to run once per page, from OnInitDialog: the type box is added to without being
    // cleared, so a second call would list its types twice.
    FillNameFormatCombo(m_nameFormat, nameFormat);
    FillSubfolderCombo(m_subfolder, m_eightSubfolders, subfolder);
    QString folder;
    // The folder shown is that of the page's own profile section, whereas title, style and type
    // are handed in by the caller.
    GetProfileSaveFolder(folder, section, true);
    m_folder->Edit()->setText(QDir::toNativeSeparators(folder));
    m_title->setText(title);
    m_fileType->addItems(types);
    // A type index outside the list, such as -1, selects the first entry. The list must not be
    // empty, or the upper bound would fall below the lower.
    m_fileType->setCurrentIndex(std::clamp(typeIndex, 0, int(types.size()) - 1));
    // From here on OnNamingChanged takes notice of changes. The first sample has to be asked for
    // directly, since filling the controls from code sends none of the signals connected in the
    // constructor.
    m_filled = true;
    UpdateSample();
}

void CSaveNamingPage::OnNamingChanged()
{
    if (!m_filled)
        return;
    UpdateSample();
    SetModified();
}

// Shows where a file would go with the entries as they stand. The folder text is used as typed,
// without resolving it or creating anything. If ReadTitle refuses the title, the sample keeps its
// last text.
void CSaveNamingPage::UpdateSample()
{
    QString title;
    if (!ReadTitle(title))
        return;
    const QString folder = SampleFolder(m_folder->Edit()->text().trimmed(), m_subfolder->currentIndex());
    // SampleFile is given the folder with its subfolder already added, because the record page
    // looks there for existing files when it works out the next number.
    m_sample->setText(QDir::toNativeSeparators(JoinPath(folder, SampleFile(folder, title, m_nameFormat->currentIndex()))));
}

bool CSaveNamingPage::ReadFolder(QString& folder)
{
    // This can create the folder and show messages, which is why it belongs to applying the page
    // and not to refreshing the sample.
    return ValidateOutputFolder(m_folder->Edit(), folder, this, m_offers.autoSaveSection, m_mayWrite);
}

bool CSaveNamingPage::ReadTitle(QString& title)
{
    title = m_title->text().trimmed();
    // The title becomes part of a file name, so it has to pass as one itself.
    if (IsValidFileName(title))
        return true;
    m_title->setFocus();
    AfxMessageBox(SaveNamingPageStr("ids_filenr"), MB_OK | MB_ICONINFORMATION);
    return false;
}

// --- quick save -------------------------------------------------------------------------

CQuickSavePage::CQuickSavePage(const CaptureOffers& offers, StartupSettings& settings, QWidget* parent)
    : CSaveNamingPage("ids_quicksave", false, offers, parent), m_settings(settings)
{
    m_rename = AddCheck(Grid(), NextRow(), kRename, QStringLiteral("Ask for a file name when saving"), this);
    auto* help = Named(new QLabel(this), kHelpId);
    help->setWordWrap(true);
    Grid()->addWidget(help, NextRow(), 0, 1, 3);
    // The stretch goes to an empty row below the last control, so that spare height gathers there
    // and the rows stay together at the top.
    Grid()->setRowStretch(NextRow(), 1);
    connect(m_rename, &QCheckBox::clicked, this, [this] { SetModified(); });
}

void CQuickSavePage::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_BATCHSAVE"));
    const AutoCaptureNamingValues naming = CurrentAutoSaveNaming(m_offers);
    const QStringList types = BuildSaveFormatList(m_offers.saveTypes.telescopeFiles);
    // Name style, title, type and subfolder are the general automatic-save values; the folder
    // alone comes from the "QuickSave" section.
    InitNaming(QStringLiteral("QuickSave"), naming.nameStyle, naming.title, types,
               FindStoredFileType(types, naming.extension), naming.subfolder);
    m_rename->setChecked(m_settings.quickSaveShowRenameDlg);
    findChild<QLabel*>(QString::number(kHelpId))->setText(QuickSaveHelp());
}

QString CQuickSavePage::SampleFile(const QString& /*folder*/, const QString& title, int nameFormat) const
{
    // The folder is not looked at, so the numbered format always shows 0001 here, whatever files
    // exist.
    return NamingSampleFile(title, nameFormat, TypeExtension(FileTypeBox()));
}

QString CQuickSavePage::SampleFolder(const QString& folder, int subfolder) const
{
    // This page's subfolder box has three entries, so its index runs from 0 to 2 and goes with the
    // date-only helper. The pages with eight entries pass theirs to AppendSaveSubfolder, where the
    // same index means something else.
    return AppendDateSubfolder(folder, subfolder);
}

bool CQuickSavePage::OnApply()
{
    // A page whose controls were not filled has nothing to store, so it reports success; reading
    // its blank controls would overwrite good settings.
    if (!IsInitialised())
        return true;
    QString folder;
    QString title;
    if (!ReadFolder(folder) || !ReadTitle(title))
        return false;
    ProfileStore& profile = AppProfile();
    // Starts from the current values and replaces just the fields this page edits, so whatever
    // else the structure holds is passed on as it was.
    AutoCaptureNamingValues naming = CurrentAutoSaveNaming(m_offers);
    naming.subfolder = SubfolderBox()->currentIndex();
    naming.title = title;
    naming.nameStyle = NameFormatBox()->currentIndex();
    naming.extension = TypeExtension(FileTypeBox());
    if (!folder.isEmpty())
        profile.WriteString(QStringLiteral("QuickSave"), QStringLiteral("Path"), folder);
    // The subfolder goes into the "Auto" section, while the path and the rename switch stay under
    // "QuickSave".
    profile.WriteInt(QStringLiteral("Auto"), QStringLiteral("Subdir"), naming.subfolder);
    m_settings.quickSaveShowRenameDlg = m_rename->isChecked();
    profile.WriteInt(QStringLiteral("QuickSave"), QStringLiteral("ShowRenameDlg"), m_rename->isChecked() ? 1 : 0);
    // The extension in the naming values has to go along with the format id, because the id is 0
    // for "fit" and could not tell that type by itself.
    SetAutoSaveNaming(naming, GetSelectedSaveFormat(this));
    return CMFCPropertyPage::OnApply();
}

// --- astronomy automatic capture --------------------------------------------------------

CAutoastroPage::CAutoastroPage(bool fitsOnly, const CaptureOffers& offers, QWidget* parent)
    : CSaveNamingPage("ids_autocapture", true, offers, parent), m_fitsOnly(fitsOnly)
{
    QGridLayout* grid = Grid();
    m_everyFrame = Named(new QRadioButton(QStringLiteral("Every frame"), this), kEveryFrame);
    grid->addWidget(m_everyFrame, NextRow(), 0, 1, 3);
    // The row number is held in a variable because the button, edit and spin share one row, and
    // each NextRow call moves on to another.
    int row = NextRow();
    m_atInterval = Named(new QRadioButton(QStringLiteral("At an interval (s):"), this), kAtInterval);
    grid->addWidget(m_atInterval, row, 0);
    m_interval = AddValueRow(grid, row, kInterval, kIntervalSpin, m_intervalSpin, this);
    row = NextRow();
    m_countCheck = Named(new QCheckBox(QStringLiteral("Number of captures:"), this), kCountCheck);
    grid->addWidget(m_countCheck, row, 0);
    m_count = AddValueRow(grid, row, kCount, kCountSpin, m_countSpin, this);
    grid->setRowStretch(NextRow(), 1);

    const auto changed = [this] { SetModified(); };
    // The list type is spelled out because the loop mixes QRadioButton and QCheckBox pointers,
    // from which a plain braced list cannot deduce one type.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{m_everyFrame, m_atInterval, m_countCheck})
        connect(b, &QAbstractButton::clicked, this, changed);
    for (QLineEdit* e : {m_interval, m_count})
        connect(e, &QLineEdit::textEdited, this, changed);
}

void CAutoastroPage::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_AUTO"));
    const AutoCaptureNamingValues naming = CurrentAutoSaveNaming(m_offers);
    const AutoastroSettings& settings = AppAutoastroSettings();
    // With FITS only, the list has a single entry, written in the same "ext (NAME)" form so that
    // TypeExtension can still cut it.
    const QStringList types = m_fitsOnly ? QStringList{QStringLiteral("fit (FITS)")} : BuildSaveFormatList(m_offers.saveTypes.telescopeFiles);
    InitNaming(kAutoastroSection, naming.nameStyle, naming.title, types, FindStoredFileType(types, naming.extension),
               settings.subfolderMode);
    (settings.allFrames ? m_everyFrame : m_atInterval)->setChecked(true);
    m_intervalSpin->SetRange32(1, 86400);
    m_interval->setMaxLength(4);
    m_interval->setText(QString::number(settings.interval));
    m_countCheck->setChecked(settings.countLimited);
    // The upper bound, the five-digit length below and the bounds checked in OnApply belong
    // together; change them as one.
    m_countSpin->SetRange32(1, 99999);
    m_count->setMaxLength(5);
    m_count->setText(QString::number(settings.count));
}

QString CAutoastroPage::SampleFile(const QString& /*folder*/, const QString& title, int nameFormat) const
{
    return NamingSampleFile(title, nameFormat, TypeExtension(FileTypeBox()));
}

QString CAutoastroPage::SampleFolder(const QString& folder, int subfolder) const
{
    // The current target is asked for at each refresh, so the sample follows a change of target at
    // the next edit.
    return AppendSaveSubfolder(folder, subfolder, CurrentSaveTarget());
}

bool CAutoastroPage::OnApply()
{
    if (!IsInitialised())
        return true;
    QString folder;
    if (!ReadFolder(folder))
        return false;
    const bool allFrames = m_everyFrame->isChecked();
    const bool countLimited = m_countCheck->isChecked();
    int interval = 0;
    int count = 0;
    // The interval is read only when it is in use, so a leftover bad entry in a field that does
    // not matter cannot block the page. The count below is treated the same way.
    if (!allFrames && !ReadBoundedField(m_interval, 1, 86400, interval))
        return false;
    if (countLimited && !ReadBoundedField(m_count, 1, 99999, count))
        return false;
    QString title;
    // This is the last check that can refuse; the statements after it store the values.
    if (!ReadTitle(title))
        return false;

    const int subfolder = SubfolderBox()->currentIndex();
    ProfileStore& profile = AppProfile();
    if (!folder.isEmpty())
        profile.WriteString(kAutoastroSection, QStringLiteral("Path"), folder);
    profile.WriteInt(kAutoastroSection, QStringLiteral("Subdir"), subfolder);
    // The quick-save page reads and writes these same naming values, so a title, style or file
    // type applied here turns up there too.
    AutoCaptureNamingValues naming = CurrentAutoSaveNaming(m_offers);
    naming.title = title;
    naming.nameStyle = NameFormatBox()->currentIndex();
    naming.extension = TypeExtension(FileTypeBox());
    SetAutoSaveNaming(naming, GetSelectedSaveFormat(this));
    // Flags, interval and count last for this run only.
    SetAutoastroFolder(folder, subfolder);
    AutoastroSettings& settings = AppAutoastroSettings();
    settings.allFrames = allFrames;
    settings.countLimited = countLimited;
    // With every frame captured, the local interval is still 0 and must not replace the stored
    // one. The count is guarded below for the same reason.
    if (!allFrames)
        settings.interval = interval;
    if (countLimited)
        settings.count = count;
    return CMFCPropertyPage::OnApply();
}

// --- recording ---------------------------------------------------------------------------

CRecordPage::CRecordPage(const CaptureOffers& offers, QWidget* parent)
    : CSaveNamingPage("ids_record", true, offers, parent)
{
    QGridLayout* grid = Grid();
    m_rename = AddCheck(grid, NextRow(), kRename, QStringLiteral("Ask for a file name after recording"), this);
    int row = NextRow();
    m_timeCheck = Named(new QCheckBox(QStringLiteral("Time limit (s):"), this), kTimeCheck);
    grid->addWidget(m_timeCheck, row, 0);
    m_time = AddValueRow(grid, row, kTime, kTimeSpin, m_timeSpin, this);
    row = NextRow();
    m_frameCheck = Named(new QCheckBox(QStringLiteral("Frame limit:"), this), kFrameCheck);
    grid->addWidget(m_frameCheck, row, 0);
    m_frames = AddValueRow(grid, row, kFrames, kFrameSpin, m_frameSpin, this);
    m_options = Named(new QPushButton(QStringLiteral("Options..."), this), kOptions);
    grid->addWidget(m_options, NextRow(), 0);
    grid->setRowStretch(NextRow(), 1);

    connect(m_rename, &QCheckBox::clicked, this, [this] { SetModified(); });
    // Switching a limit on or off also changes which edits can be used, so these two checks do
    // more than mark the page as modified.
    for (QCheckBox* box : {m_timeCheck, m_frameCheck})
        connect(box, &QCheckBox::clicked, this, [this] {
            UpdateEnabling();
            SetModified();
        });
    for (QLineEdit* e : {m_time, m_frames})
        connect(e, &QLineEdit::textEdited, this, [this] { SetModified(); });
    // The base constructor has already connected this box to the sample; this second connection
    // only brings the options button into line with the chosen type.
    connect(FileTypeBox(), &QComboBox::activated, this, [this] { UpdateEnabling(); });
    connect(m_options, &QPushButton::clicked, this, [this] { velcor_record_options(this); });
}

void CRecordPage::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_RECORD"));
    const RecordSettings& record = AppRecordSettings();
    // The order of the three types is the container number, 0 to 2, that is stored and later used
    // to pick the file extension.
    InitNaming(kRecordSection, record.nameFormat, record.title,
               {QStringLiteral("SER"), QStringLiteral("AVI"), QStringLiteral("MP4")}, record.container,
               record.subfolderMode);
    m_rename->setChecked(RecordAsksForName(AppProfile()));
    // The limit of 36000 seconds is ten hours. OnApply checks the same bounds for both fields, so
    // a change here needs one there.
    m_timeSpin->SetRange32(1, 36000);
    m_frameSpin->SetRange32(1, 1000000);
    m_timeCheck->setChecked(record.limitTimeOn);
    m_time->setText(QString::number(record.limitTime));
    m_frameCheck->setChecked(record.limitFrameOn);
    m_frames->setText(QString::number(record.limitFrame));
    // Setting the checks from code does not send clicked, so the enabling has to be brought up to
    // date by hand.
    UpdateEnabling();
}

void CRecordPage::UpdateEnabling()
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_time, m_timeSpin})
        w->setEnabled(m_timeCheck->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{m_frames, m_frameSpin})
        w->setEnabled(m_frameCheck->isChecked());
    // Index 2 is MP4, the one type for which the options button can be used.
    m_options->setEnabled(FileTypeBox()->currentIndex() == 2);
}

QString CRecordPage::SampleFile(const QString& folder, const QString& title, int nameFormat) const
{
    const QString extension = FileTypeBox()->currentText().toLower();
    // The title is joined to a time stamp directly, but to a number with a dash, just as
    // MakeRecordFilePath does it; the two must stay alike for the sample to be right.
    if (nameFormat <= 5)
        return title + FormatTimestampName(nameFormat) + QLatin1Char('.') + extension;
    // Numbered recordings are "<title>-<number>": show the name the next one gets.
    unsigned number = AppRecordSettings().counter;
    // Works on a copy of the counter, so showing a sample uses up no number. With counter 4 and
    // "run-0005.avi" on disk, it shows "run-0006.avi". The bound of 100000 ends the search even in
    // a folder full of numbered files.
    QString name;
    do {
        const QString digits = QStringLiteral("%1").arg(++number, 4, 10, QLatin1Char('0'));
        name = (title.isEmpty() ? digits : title + QLatin1Char('-') + digits) + QLatin1Char('.') + extension;
    } while (number < 100000 && QFileInfo::exists(JoinPath(folder, name)));
    return name;
}

QString CRecordPage::SampleFolder(const QString& folder, int subfolder) const
{
    return AppendSaveSubfolder(folder, subfolder, CurrentSaveTarget());
}

bool CRecordPage::OnApply()
{
    if (!IsInitialised())
        return true;
    QString folder;
    if (!ReadFolder(folder))
        return false;
    const bool timeOn = m_timeCheck->isChecked();
    const bool frameOn = m_frameCheck->isChecked();
    int time = 0;
    int frames = 0;
    // Limits that are switched off are not read, so their fields may hold anything. This matches
    // UpdateEnabling, which disables them.
    if (timeOn && !ReadBoundedField(m_time, 1, 36000, time))
        return false;
    if (frameOn && !ReadBoundedField(m_frames, 1, 1000000, frames))
        return false;
    QString title;
    if (!ReadTitle(title))
        return false;

    RecordSettings& record = AppRecordSettings();
    ProfileStore& profile = AppProfile();
    if (!folder.isEmpty()) {
        profile.WriteString(kRecordSection, QStringLiteral("Path"), folder);
        // The cached folder has to change along with the profile, because GetRecordFolder reads
        // the profile only while the cache is empty.
        record.folder = folder;
    }
    record.title = title;
    // The boxes' indexes are stored as they are, so the order of their entries must not change
    // without converting the stored values.
    record.nameFormat = NameFormatBox()->currentIndex();
    record.container = FileTypeBox()->currentIndex();
    record.subfolderMode = SubfolderBox()->currentIndex();
    record.limitTimeOn = timeOn;
    record.limitFrameOn = frameOn;
    profile.WriteString(kRecordSection, QStringLiteral("Title"), title);
    profile.WriteInt(kRecordSection, QStringLiteral("ShowRenameDlg"), m_rename->isChecked() ? 1 : 0);
    profile.WriteInt(kRecordSection, QStringLiteral("Format"), record.nameFormat);
    profile.WriteInt(kRecordSection, QStringLiteral("Ext"), record.container);
    // The number is replaced only while its limit is on; otherwise the local 0 would wipe out the
    // last one used. The on and off flags are written below in either case.
    if (frameOn) {
        record.limitFrame = frames;
        profile.WriteInt(kRecordSection, QStringLiteral("LimitFrame"), frames);
    }
    if (timeOn) {
        record.limitTime = time;
        profile.WriteInt(kRecordSection, QStringLiteral("LimitTime"), time);
    }
    profile.WriteInt(kRecordSection, QStringLiteral("bLimitFrame"), frameOn ? 1 : 0);
    profile.WriteInt(kRecordSection, QStringLiteral("bLimitTime"), timeOn ? 1 : 0);
    profile.WriteInt(kRecordSection, QStringLiteral("Subdir"), record.subfolderMode);
    // The numbered sample depends on the files in the folder and on the counter, both of which may
    // have changed since the last edit.
    UpdateSample();
    return CMFCPropertyPage::OnApply();
}

// --- quick recording ---------------------------------------------------------------------

CQuickRecordPage::CQuickRecordPage(QWidget* parent) : CMFCPropertyPage(parent)
{
    SetCaption(SaveNamingPageStr("ids_quickrecord"));
    auto* layout = new QVBoxLayout(this);
    m_quickRecord = Named(new QCheckBox(QStringLiteral("Quick recording"), this), kQuickRecord);
    m_rename = Named(new QCheckBox(QStringLiteral("Ask for a file name after recording"), this), kRename);
    auto* help = Named(new QLabel(this), kHelp);
    help->setWordWrap(true);
    auto* fileOptions = Named(new QPushButton(QStringLiteral("File Name Options..."), this), kFileOptions);
    auto* dirOptions = Named(new QPushButton(QStringLiteral("Directory Options..."), this), kDirOptions);
    for (QWidget* w : std::initializer_list<QWidget*>{m_quickRecord, m_rename, help, fileOptions, dirOptions})
        layout->addWidget(w);
    layout->addStretch();

    // The rename choice can be changed only while quick recording is on. Switching that off
    // disables the box but leaves its check mark alone.
    connect(m_quickRecord, &QCheckBox::clicked, this, [this] {
        m_rename->setEnabled(m_quickRecord->isChecked());
        SetModified();
    });
    connect(m_rename, &QCheckBox::clicked, this, [this] { SetModified(); });
    connect(fileOptions, &QPushButton::clicked, this, [this] { velcor_record_file_options(this); });
    connect(dirOptions, &QPushButton::clicked, this, [this] { velcor_record_dir_options(this); });
}

void CQuickRecordPage::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_RECORD"));
    findChild<QLabel*>(QString::number(kHelp))->setText(QuickRecordHelp());
    const ProfileStore& profile = AppProfile();
    m_quickRecord->setChecked(QuickRecordOn(profile));
    m_rename->setChecked(RecordAsksForName(profile));
    // The constructor's handler runs on clicks, not on setChecked, so the starting state is set
    // here.
    m_rename->setEnabled(m_quickRecord->isChecked());
}

bool CQuickRecordPage::OnApply()
{
    if (!IsInitialised())
        return true;
    ProfileStore& profile = AppProfile();
    // This is the same key the record page writes, so both pages switch one shared setting. It is
    // stored even while its box is disabled, which keeps the choice for when quick recording is
    // switched on again.
    profile.WriteInt(kRecordSection, QStringLiteral("ShowRenameDlg"), m_rename->isChecked() ? 1 : 0);
    profile.WriteInt(kRecordSection, QStringLiteral("QuickRecord"), m_quickRecord->isChecked() ? 1 : 0);
    return CMFCPropertyPage::OnApply();
}
