// Names and folders of recordings and automatic captures: the record counter and
// clash suffixes, the rename dialog's part, the file-dialog filters, the formats
// automatic capture offers, and the checks of an output folder typed on a page.

#include "core/BrandInfo.h"
#include "core/Edition.h"
#include "core/FileNaming.h"
#include "capture/CaptureSettings.h"
#include "capture/OutputFolders.h"
#include "capture/RecordNaming.h"
#include "capture/SaveFormats.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/FormatRecords.h"
#include "platform/ProfileStore.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TestEnvironment.h"
#include "ui/FileFilter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWidget>

namespace {

// The telescope program's naming defaults, which its automatic capture starts from.
const CaptureOffers kTelescope = CaptureOffersOf(Edition::Astronomy);

// With the clock pinned to this moment, names built from the time are the same on each run, and a
// test can work out the expected text itself.
const QDateTime kStamp(QDate(2025, 3, 4), QTime(5, 6, 7, 89));

QDateTime FixedClock()
{
    return kStamp;
}

// Creates an empty file, or empties one already there. The assertion leaves only this helper, so
// the calling test runs on after a failed open, though it is marked as failed.
void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// The settings, the profile and the clock are process-wide, so the fixture resets them around each
// test. The temporary folder is the record folder that names are checked in.
class CaptureNamingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        SetLocalClock(FixedClock);
        // The sections go before Path is written below; in the other order the deletion would take
        // the temporary folder's path with it.
        for (const char* section : {"Record", "Auto", "Autoastro", "titleext"})
            AppProfile().DeleteSection(QString::fromLatin1(section));
        AppProfile().WriteString("Record", "Path", dir.path());
        AppRecordSettings() = RecordSettings();
        // Without subfolders a recording lands directly in `dir`, so the tests can expect bare
        // file names.
        AppRecordSettings().subfolderMode = 0;
        AppAutoastroSettings() = AutoastroSettings();
    }
    void TearDown() override
    {
        // The clock outlives the fixture, so it is taken back here; otherwise later tests in the
        // process would still run at the fixed time.
        SetLocalClock(nullptr);
    }

    // Asks for the next recording's path and returns it relative to `dir`. An unexpected subfolder
    // would therefore show up in the compared text. Each call also advances the running number
    // when the name format uses one.
    QString Next(bool ask = false, const RecordNamePrompt& prompt = {})
    {
        QString path;
        int time = -1, frames = -1;
        EXPECT_TRUE(MakeRecordFilePath(path, time, frames, ask, nullptr, prompt));
        return QDir(dir.path()).relativeFilePath(path);
    }

    QTemporaryDir dir;
};

TEST_F(CaptureNamingTest, RunningNumberContinuesPastExistingFilesAndKeepsCounting)
{
    RecordSettings& record = AppRecordSettings();
    record.title = "M42";
    record.nameFormat = 6;
    record.container = 0;
    Touch(dir.filePath("M42-0001.ser"));
    Touch(dir.filePath("M42-0002.ser"));
    EXPECT_EQ(Next(), "M42-0003.ser");
    Touch(dir.filePath("M42-0003.ser"));
    // No file is made for 0004, yet the next call gives 0005: handing out a name uses up its
    // number.
    EXPECT_EQ(Next(), "M42-0004.ser");
    // The counter goes on even when the files went away; it is never stored.
    QFile::remove(dir.filePath("M42-0003.ser"));
    EXPECT_EQ(Next(), "M42-0005.ser");

    // An empty title takes its hyphen with it, and neither the new title nor the new container
    // restarts the count, so 0005 is followed by 0006.
    record.title.clear();
    record.container = 2;
    EXPECT_EQ(Next(), "0006.mp4");
}

// The name is the bare time stamp while it is free. With the stamp's file present the result is
// stamp(1), and with both present stamp(2), because the lowest free suffix is taken.
TEST_F(CaptureNamingTest, TimeStampNamesClashWithSuffixesBeforeTheExtension)
{
    RecordSettings& record = AppRecordSettings();
    record.nameFormat = 1;
    const QString stamp = FormatTimestampName(1, &kStamp);
    EXPECT_EQ(Next(), stamp + ".ser");
    Touch(dir.filePath(stamp + ".ser"));
    EXPECT_EQ(Next(), stamp + "(1).ser");
    Touch(dir.filePath(stamp + "(1).ser"));
    EXPECT_EQ(Next(), stamp + "(2).ser");

    // The title stands directly before the stamp, without the hyphen that the running number gets.
    // The clash is looked for under the new .avi name, so the .ser files above do not count and
    // the suffix starts at 1 again.
    record.title = "Moon";
    record.container = 1;
    Touch(dir.filePath("Moon" + stamp + ".avi"));
    EXPECT_EQ(Next(), "Moon" + stamp + "(1).avi");
}

TEST_F(CaptureNamingTest, LimitsAreGivenOnlyWhenSwitchedOn)
{
    RecordSettings& record = AppRecordSettings();
    record.limitTime = 30;
    record.limitFrame = 500;
    record.limitTimeOn = true;
    QString path;
    // Starting from -1 shows that both values are written: the time limit becomes 30, while the
    // frame limit comes out as 0 because its own switch was not turned on, despite the 500 stored
    // for it.
    int time = -1, frames = -1;
    ASSERT_TRUE(MakeRecordFilePath(path, time, frames, false));
    EXPECT_EQ(time, 30);
    EXPECT_EQ(frames, 0);
}

TEST_F(CaptureNamingTest, RenameDialogNamesTheRecordingOrCancelsIt)
{
    RecordSettings& record = AppRecordSettings();
    record.title = "M42";
    record.nameFormat = 6;
    AppProfile().WriteInt("Record", "ShowRenameDlg", 1);
    QStringList offered;
    QString answer = "Orion";
    bool accept = true;
    // Stands in for the dialog: it notes the proposed name, replaces it with `answer`, and its
    // result says whether the recording goes ahead. The captures are by reference, so changing
    // `accept` later changes the next call.
    const RecordNamePrompt prompt = [&](QString& name, QWidget*) {
        offered << name;
        name = answer;
        return accept;
    };

    EXPECT_EQ(Next(true, prompt), "Orion.ser");
    Touch(dir.filePath("Orion.ser"));
    Touch(dir.filePath("Orion(1).ser"));
    // The typed name goes through the same clash check as a generated one: Orion and Orion(1) are
    // taken, so it becomes Orion(2).
    EXPECT_EQ(Next(true, prompt), "Orion(2).ser");
    // The dialog sees the running-number name without its extension.
    EXPECT_EQ(offered, QStringList({"M42-0001", "M42-0002"}));

    // Without `ask` the dialog stays away.
    EXPECT_EQ(Next(false, prompt), "M42-0003.ser");
    // Still two entries, so the prompt was not called, even though ShowRenameDlg is on in the
    // profile.
    EXPECT_EQ(offered.size(), 2);

    record.nameFormat = 0;
    Touch(dir.filePath("Orion.ser"));
    // The earlier Orion(2).ser was only a returned path, not a file, so the same suffix is free
    // again.
    EXPECT_EQ(Next(true, prompt), "Orion(2).ser");

    accept = false;
    QString path = "unchanged";
    int time = 0, frames = 0;
    EXPECT_FALSE(MakeRecordFilePath(path, time, frames, true, nullptr, prompt));
}

// The target's and the date's subfolders: RecordFolderTest, on the program, whose
// toolbar's target box names the target.

TEST_F(CaptureNamingTest, RecordFolderFallsBackToTheDocumentsFolder)
{
    // Removes the Path that SetUp stored, which leaves the lookup with no configured folder.
    AppProfile().DeleteSection("Record");
    const QString folder = GetRecordFolder();
    EXPECT_TRUE(folder.endsWith("/" + Brand().productName)) << folder.toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(CaptureNamingTest, FiltersAndFormatEntries)
{
    const QString all = parlo_string("ids_allfiles");
    // The filter text is a row of label and pattern pairs separated by bars and closed by a double
    // bar. The all-files pair is appended to whatever pair is passed in.
    EXPECT_EQ(MakeFileFilter("Ini Files|*.ini"), "Ini Files|*.ini|" + all + "|*.*||");
    EXPECT_EQ(MakePresetFileFilter(".pgt"), "Preset Files|*.pgt|" + all + "|*.*||");
    // Each pair becomes one "label (pattern)" entry for Qt, and the closing bars yield no empty
    // entry.
    EXPECT_EQ(QtNameFilters(MakePresetFileFilter(".pgt")), QStringList({"Preset Files (*.pgt)", all + " (*.*)"}));

    const struct
    {
        const char* in;
        const char* out;
    } truncations[] = {{" png (PNG)", " png (PNG)"}, {"png (PNG)", "png"}, {"", ""}, {"tif", "tif"}};
    // The cut happens at a blank only when text stands before it: "png (PNG)" becomes "png", while
    // " png (PNG)" with its leading blank stays whole.
    for (const auto& t : truncations) {
        QString text = QString::fromLatin1(t.in);
        TruncateAtFirstBlank(text);
        EXPECT_EQ(text, QString::fromLatin1(t.out)) << t.in;
    }
}

TEST_F(CaptureNamingTest, SaveFormatListFollowsEditionAndBmpSwitch)
{
    // Every writable format of the library that suits automatic capture, from the
    // library's own records.
    QStringList automatic, exif;
    // The library's table ends with a record whose format is 0, so the loop needs no count.
    for (const TessaroFmtRecord* r = Tessaro_FmtInfo(); r->format != 0; ++r) {
        if (r->capability < 0x80 || !(r->flags & TESSARO_FMT_AUTOCAPTURE))
            continue;
        const QString entry = QStringLiteral("%1 (%2)").arg(r->ext, r->name);
        automatic << entry;
        if (Tessaro_SupportExif(r->format))
            exif << entry;
    }
    // Checks the derived lists themselves first; a filter that let nothing through would otherwise
    // make the comparisons below meaningless.
    ASSERT_TRUE(automatic.contains("tif (TIFF)"));
    EXPECT_FALSE(automatic.contains("bmp (BMP)"));
    EXPECT_FALSE(exif.contains("jp2 (JPEG 2000)"));

    EXPECT_EQ(BuildSaveFormatList(false), exif);
    AppProfile().WriteInt("Auto", "BMP", 1);
    EXPECT_EQ(BuildSaveFormatList(false), exif + QStringList("bmp (BMP)"));
    // With true the list is the full automatic set plus FITS, and the BMP switch has no effect on
    // it: the same list is expected with the switch on here and off below.
    EXPECT_EQ(BuildSaveFormatList(true), automatic + QStringList("fit (FITS)"));
    AppProfile().WriteInt("Auto", "BMP", 0);
    EXPECT_EQ(BuildSaveFormatList(true), automatic + QStringList("fit (FITS)"));
}

TEST_F(CaptureNamingTest, SelectedSaveFormatIsTheLibrarysIdOrZero)
{
    QWidget page;
    auto* box = new QComboBox(&page);
    // The function receives only the page, so the box has to carry this object name to be found.
    box->setObjectName("1015");
    box->addItems({"tif (TIFF)", "fit (FITS)", "xyz (XYZ)", "jpg (JPEG)"});
    // Zero covers several cases: FITS, an extension the library does not know, and, further down,
    // a page without the box. Callers cannot tell them apart by the result.
    const int expected[] = {TESSARO_FMT_TIFF, 0, 0, TESSARO_FMT_JPEG};
    for (int i = 0; i < box->count(); ++i) {
        box->setCurrentIndex(i);
        EXPECT_EQ(GetSelectedSaveFormat(&page), expected[i]) << box->currentText().toStdString();
    }
    QWidget empty;
    EXPECT_EQ(GetSelectedSaveFormat(&empty), 0);
}

TEST_F(CaptureNamingTest, AutoastroSettingsKeepTheirFolderUnlessGivenOne)
{
    AppProfile().WriteString("Autoastro", "Path", dir.filePath("astro"));
    AutoastroCapture settings = GetAutoastroSettings(kTelescope);
    EXPECT_EQ(settings.folder, dir.filePath("astro"));
    // Reading the settings also creates the folder, which nothing in this test made beforehand.
    EXPECT_TRUE(QFileInfo(settings.folder).isDir());
    // An empty folder means keep the stored one; the subfolder mode is taken over all the same.
    SetAutoastroFolder(QString(), 3);
    settings = GetAutoastroSettings(kTelescope);
    EXPECT_EQ(settings.folder, dir.filePath("astro"));
    EXPECT_EQ(settings.subfolderMode, 3);
    SetAutoastroFolder("/elsewhere", 2);
    EXPECT_EQ(GetAutoastroSettings(kTelescope).folder, "/elsewhere");
}

class OutputFolderTest : public CaptureNamingTest
{
protected:
    void SetUp() override
    {
        // The base set-up must run explicitly, since this override replaces it; it clears the
        // sections that the relative-folder test then fills.
        CaptureNamingTest::SetUp();
        edit = new QLineEdit(&page);
        other = new QLineEdit(&page);
        edit->move(0, 40);
        page.show();
        // Focus starts on the other field, so finding it on `edit` later proves that the check
        // moved it there.
        other->setFocus();
    }
    QWidget page;
    QLineEdit* edit = nullptr;
    QLineEdit* other = nullptr;
    MessageBoxRecorder boxes;
};

TEST_F(OutputFolderTest, RelativeFolderLiesBelowTheGivenSectionsFolder)
{
    AppProfile().WriteString("Auto", "Path", dir.filePath("auto"));
    AppProfile().WriteString("Autoastro", "Path", dir.filePath("astro"));
    // The blanks are trimmed and the dots resolved, so "night/../frames" becomes "frames" and
    // lands in auto/frames. The same text gives astro/frames when the other section is named.
    edit->setText("  night/../frames  ");
    QString path;
    ASSERT_TRUE(ValidateOutputFolder(edit, path, &page, "Auto"));
    EXPECT_EQ(path, dir.filePath("auto/frames"));
    EXPECT_TRUE(QFileInfo(path).isDir());

    ASSERT_TRUE(CheckOutputFolder(edit, path, &page, "ids_invaliddir", "Autoastro"));
    EXPECT_EQ(path, dir.filePath("astro/frames"));
    EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST_F(OutputFolderTest, EmptyFolderIsInvalidWithTheFocusOnTheEdit)
{
    for (const char* text : {"", "   "}) {
        boxes.Clear();
        edit->setText(QString::fromLatin1(text));
        // A rejected folder must leave the caller's path as it was.
        QString path = "kept";
        EXPECT_FALSE(ValidateOutputFolder(edit, path, &page, "Auto"));
        EXPECT_EQ(path, "kept");
        EXPECT_EQ(boxes.Texts(), QStringList(parlo_string("ids_invaliddir")));
        EXPECT_TRUE(boxes.Boxes()[0].type & MB_ICONEXCLAMATION);
        EXPECT_EQ(page.focusWidget(), edit);
        // Moves the focus away again, or the second round would pass on the first round's focus.
        other->setFocus();
    }
}

TEST_F(OutputFolderTest, UnwritableFolderSaysSo)
{
    const QString locked = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    {
        // A folder that cannot be made below a read-only one.
        ReadOnlyFolder readOnly(locked);
        edit->setText(locked + "/inner");
        QString path;
        EXPECT_FALSE(ValidateOutputFolder(edit, path, &page, "Auto"));
        EXPECT_EQ(boxes.Texts(), QStringList(parlo_string("ids_writabledir")));
        EXPECT_EQ(page.focusWidget(), edit);
    }
    // An existing folder the write probe refuses.
    boxes.Clear();
    edit->setText(locked);
    QString path;
    // The folder exists and the probe alone says no, so this case does not depend on real file
    // permissions.
    EXPECT_FALSE(ValidateOutputFolder(edit, path, &page, "Auto", [](const QString&) { return false; }));
    EXPECT_EQ(boxes.Texts(), QStringList(parlo_string("ids_writabledir")));
    // A file in the folder's place is no folder to write to.
    boxes.Clear();
    Touch(dir.filePath("plain"));
    EXPECT_FALSE(EnsureWritableFolder(dir.filePath("plain"), &page, edit));
    EXPECT_EQ(boxes.Texts(), QStringList(parlo_string("ids_writabledir")));
    // Other failures show the error box of their code.
    boxes.Clear();
    // Here the parent is a plain file, the case for which CreateFolderTree returns ENOTDIR.
    EXPECT_FALSE(EnsureWritableFolder(dir.filePath("plain/below"), &page, edit));
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_NE(boxes.Texts()[0], parlo_string("ids_writabledir"));
}

// The result is 0 when the whole tree was made, 183 when it was already there, and otherwise the
// system's errno value, so a caller must not treat every nonzero result as a failure.
TEST(CreateFolderTree, MapsTheSystemsAnswers)
{
    QTemporaryDir dir;
    EXPECT_EQ(CreateFolderTree(dir.filePath("a/b/c")), 0);
    EXPECT_EQ(CreateFolderTree(dir.filePath("a/b/c")), 183);
    QFile file(dir.filePath("f"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(CreateFolderTree(dir.filePath("f/x")), ENOTDIR);
}

} // namespace
