// The capture preference pages that say where files go: what each stores on Apply,
// which fields block it, and the sample name each shows.

#include "core/BrandInfo.h"
#include "core/Edition.h"
#include "core/StartupSettings.h"
#include "capture/CaptureSettings.h"
#include "capture/OutputFolders.h"
#include "capture/RecordNaming.h"
#include "capture/SaveNamingPage.h"
#include "libs/parlo/parlo.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestEnvironment.h"
#include "ui/ThemedControls.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <type_traits>

namespace {

using namespace naming_ids;

// Opens the capture preference pages without their dialog, fills in the controls, calls OnApply
// and compares the profile, the settings in memory and the recorded message boxes. A test first
// prepares the profile, then makes the page, activates it through Open, edits it and applies. The
// fixture deletes the sections listed here before and after a test and puts the shared record and
// autoastro settings back, so that nothing carries over.
const char* const kSections[] = {"QuickSave", "Auto", "Autoastro", "Record", "titleext"};

class SaveNamingPageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        // The sections must go before the paths are written below, or the paths would be deleted
        // with them.
        ClearSections();
        ASSERT_TRUE(m_base.isValid());
        // With these base paths, folders that a test makes land in the temporary directory, which
        // m_base removes at the end.
        AppProfile().WriteString(QStringLiteral("Auto"), QStringLiteral("Path"), m_base.path());
        AppProfile().WriteString(QStringLiteral("Autoastro"), QStringLiteral("Path"), m_base.path());
        AppProfile().WriteString(QStringLiteral("Record"), QStringLiteral("Path"), m_base.path());
        // Both settings are shared by the whole program. The copies are taken before the next
        // lines change them, and TearDown writes them back.
        m_record = AppRecordSettings();
        m_autoastro = AppAutoastroSettings();
        AppRecordSettings().folder.clear();
        AppRecordSettings().counter = 0;
    }
    void TearDown() override
    {
        AppRecordSettings() = m_record;
        AppAutoastroSettings() = m_autoastro;
        ClearSections();
    }
    static void ClearSections()
    {
        for (const char* section : kSections)
            AppProfile().DeleteSection(QString::fromLatin1(section));
    }
    // The probe is in place before OnSetActive runs. The check is made at compile time, so Open
    // also accepts a page type that has no SetWritableFolderProbe.
    template <typename Page>
    static Page& Open(Page& page)
    {
        // As root every folder may be written: the pages take every folder here.
        if constexpr (std::is_base_of_v<CSaveNamingPage, Page>)
            page.SetWritableFolderProbe([](const QString&) { return true; });
        page.OnSetActive();
        return page;
    }
    template <typename W>
    static W* Control(const QWidget& page, int id)
    {
        // The pages name their controls by the id in decimal, which is what findChild looks for.
        // ASSERT cannot be used in a function that returns a value, so a missing control is
        // reported and null goes back to the caller.
        auto* w = page.findChild<W*>(QString::number(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    static QString Text(const char* section, const char* key)
    {
        // The default tells a missing key from one stored as an empty text.
        return AppProfile().GetString(QString::fromLatin1(section), QString::fromLatin1(key), QStringLiteral("<none>"));
    }
    static int Number(const char* section, const char* key)
    {
        // Here -1 stands for a key that was not stored, and the tests below compare with it to
        // prove that Apply left a value out.
        return AppProfile().GetInt(QString::fromLatin1(section), QString::fromLatin1(key), -1);
    }
    static bool HasSection(const char* section) { return AppProfile().SectionExists(QString::fromLatin1(section)); }

    QTemporaryDir m_base;
    RecordSettings m_record;
    AutoastroSettings m_autoastro;
    StartupSettings m_settings;
    MessageBoxRecorder m_boxes;
};

} // namespace

TEST_F(SaveNamingPageTest, QuickSaveStoresARelativeFolderBelowTheAutoFolder)
{
    CQuickSavePage page(CaptureOffersOf(Edition::Ordinary), m_settings);
    Open(page);
    EXPECT_EQ(page.NameFormatBox()->count(), 7);
    EXPECT_EQ(page.NameFormatBox()->itemText(6), parlo_string(QStringLiteral("ids_nameformatnnnn")));
    EXPECT_EQ(page.SubfolderBox()->count(), 3);
    EXPECT_FALSE(Control<QLabel>(page, CQuickSavePage::kHelpId)->text().isEmpty());

    // A relative folder is placed below the Auto path from SetUp, so Apply stores the full
    // m_base/caps and creates it, while the sample keeps the folder as typed.
    page.FolderEdit()->setText(QStringLiteral("caps"));
    page.TitleEdit()->setText(QStringLiteral(" cell "));
    page.NameFormatBox()->setCurrentIndex(6);
    page.SubfolderBox()->setCurrentIndex(0);
    // Items read like "fit (FITS)", so the extension is matched at the start of the text.
    page.FileTypeBox()->setCurrentIndex(page.FileTypeBox()->findText(QStringLiteral("png"), Qt::MatchStartsWith));
    page.RenameBox()->setChecked(true);
    // QLineEdit emits textEdited for typing but not for setText, so the signal is sent by hand to
    // refresh the sample. That one trims the blanks from the title and adds the number in four
    // digits: cell0001.
    page.TitleEdit()->textEdited(page.TitleEdit()->text());
    EXPECT_EQ(page.SampleText()->text(), QStringLiteral("caps/cell0001.png"));

    ASSERT_TRUE(page.OnApply());
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_EQ(Text("QuickSave", "Path"), m_base.path() + QStringLiteral("/caps"));
    EXPECT_TRUE(QDir(m_base.path() + QStringLiteral("/caps")).exists());
    EXPECT_EQ(Number("QuickSave", "ShowRenameDlg"), 1);
    EXPECT_TRUE(m_settings.quickSaveShowRenameDlg);
    // The subfolder mode goes to the Auto section, although the folder itself went to QuickSave.
    EXPECT_EQ(Number("Auto", "Subdir"), 0);
    // Without the application the naming goes straight to the profile.
    EXPECT_EQ(Text("titleext", "title"), QStringLiteral("cell"));
    EXPECT_EQ(Text("titleext", "ext"), QStringLiteral("png"));
    EXPECT_EQ(Number("Auto", "filenameFormat"), 6);
}

TEST_F(SaveNamingPageTest, QuickSaveRefusesABadTitleOrAFolderItMayNotWrite)
{
    struct Case
    {
        const char* name;
        const char* title;
        bool writable;
        const char* message;
    };
    for (const Case& c : {Case{"bad title", "a:b", true, "ids_filenr"},
                          Case{"read-only folder", "ok", false, "ids_writabledir"}}) {
        SCOPED_TRACE(c.name);
        // This also removes the paths SetUp wrote, so any section found after the refused Apply
        // would have been written by it.
        ClearSections();
        CQuickSavePage page(CaptureOffersOf(Edition::Ordinary), m_settings);
        Open(page);
        page.FolderEdit()->setText(m_base.path() + QStringLiteral("/out"));
        page.TitleEdit()->setText(QString::fromLatin1(c.title));
        // Open installs a probe that accepts any folder, so the case's own probe has to be set
        // after it.
        page.SetWritableFolderProbe([&](const QString&) { return c.writable; });
        m_boxes.Clear();
        EXPECT_FALSE(page.OnApply());
        ASSERT_EQ(m_boxes.Texts().size(), 1);
        EXPECT_EQ(m_boxes.Texts().front(), parlo_string(QString::fromLatin1(c.message)));
        // Both checks must come before the first write: a refused Apply leaves no section behind,
        // not even for the fields that were good.
        for (const char* section : kSections)
            EXPECT_FALSE(HasSection(section)) << section;
    }
    // Typing the bad title stops the sample with the same message.
    CQuickSavePage page(CaptureOffersOf(Edition::Ordinary), m_settings);
    Open(page);
    m_boxes.Clear();
    page.TitleEdit()->setText(QStringLiteral("a:b"));
    page.TitleEdit()->textEdited(page.TitleEdit()->text());
    EXPECT_EQ(m_boxes.Texts(), QStringList{parlo_string(QStringLiteral("ids_filenr"))});
}

// The interval counts when not every frame is taken, and the count when it is limited. The first
// row passes with both fields empty because neither is in use.
TEST_F(SaveNamingPageTest, AutomaticCaptureChecksOnlyTheFieldsInUse)
{
    struct Case
    {
        const char* name;
        bool everyFrame;
        bool countLimited;
        const char* interval;
        const char* count;
        const char* message; // null: Apply passes
    };
    const Case cases[] = {
        {"all frames, no limit, empty fields", true, false, "", "", nullptr},
        {"interval 0", false, false, "0", "", "ids_outofrange"},
        {"interval x", false, false, "x", "", "ids_integerinvalid"},
        {"count 0", true, true, "", "0", "ids_outofrange"},
        {"count empty", true, true, "", "", "ids_integerinvalid"},
        {"interval 30, count 99999", false, true, "30", "99999", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh defaults on each pass, since the checks at the end expect unused fields to keep
        // them.
        AppAutoastroSettings() = AutoastroSettings{};
        // Removes the path from SetUp too, so that HasSection after a refused Apply means that
        // something was written.
        AppProfile().DeleteSection(QStringLiteral("Autoastro"));
        CAutoastroPage page(false, CaptureOffersOf(Edition::Astronomy));
        Open(page);
        EXPECT_EQ(page.SubfolderBox()->count(), 8);
        page.FolderEdit()->setText(m_base.path());
        Control<QRadioButton>(page, c.everyFrame ? CAutoastroPage::kEveryFrame : CAutoastroPage::kAtInterval)
            ->setChecked(true);
        Control<QCheckBox>(page, CAutoastroPage::kCountCheck)->setChecked(c.countLimited);
        Control<QLineEdit>(page, CAutoastroPage::kInterval)->setText(QString::fromLatin1(c.interval));
        Control<QLineEdit>(page, CAutoastroPage::kCount)->setText(QString::fromLatin1(c.count));
        page.SubfolderBox()->setCurrentIndex(2);
        m_boxes.Clear();
        const bool applied = page.OnApply();
        EXPECT_EQ(applied, c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(m_boxes.Texts(), QStringList{parlo_string(QString::fromLatin1(c.message))});
            EXPECT_FALSE(HasSection("Autoastro"));
            continue;
        }
        // Only the folder and the subfolder mode are stored; the rest lasts the run.
        EXPECT_EQ(Text("Autoastro", "Path"), m_base.path());
        for (const char* key : {"AutoastroAll", "bAutoastroTimes", "AutoastroTimes", "AutoastroInteval"})
            EXPECT_EQ(Number("Autoastro", key), -1) << key;
        EXPECT_EQ(Number("Autoastro", "Subdir"), 2);
        const AutoastroSettings& s = AppAutoastroSettings();
        EXPECT_EQ(s.allFrames, c.everyFrame);
        EXPECT_EQ(s.countLimited, c.countLimited);
        EXPECT_EQ(s.subfolderMode, 2);
        EXPECT_EQ(s.folder, m_base.path());
        // An unused field leaves its default alone: with every frame the empty interval keeps 6,
        // and without a limit the empty count keeps 100. The last row uses both and gets 30 and
        // 99999.
        EXPECT_EQ(s.interval, c.everyFrame ? 6 : 30);
        EXPECT_EQ(s.count, c.countLimited ? 99999 : 100);
    }
}

TEST_F(SaveNamingPageTest, AutomaticCaptureOfRawFramesOffersOnlyFits)
{
    CAutoastroPage page(true, CaptureOffersOf(Edition::Astronomy));
    Open(page);
    ASSERT_EQ(page.FileTypeBox()->count(), 1);
    EXPECT_EQ(page.FileTypeBox()->itemText(0), QStringLiteral("fit (FITS)"));
    // Nothing has been edited yet, so the sample must already be filled in when the page is
    // activated.
    EXPECT_TRUE(page.SampleText()->text().endsWith(QStringLiteral(".fit")));
}

TEST_F(SaveNamingPageTest, RecordSampleShowsTheNameTheNextRecordingGets)
{
    // An empty file that takes number 0001, so both the sample and the next recording have to move
    // on to 0002.
    QFile taken(m_base.path() + QStringLiteral("/M42-0001.avi"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();

    CRecordPage page(CaptureOffersOf(Edition::Astronomy));
    Open(page);
    auto* options = Control<QPushButton>(page, CRecordPage::kOptions);
    page.FolderEdit()->setText(m_base.path());
    page.SubfolderBox()->setCurrentIndex(0);
    page.NameFormatBox()->setCurrentIndex(6);
    page.TitleEdit()->setText(QStringLiteral("M42"));
    // Type 1 must come last: the .avi name in the sample and the stored ext of 1 below depend on
    // it. The options button is enabled for type 2 alone.
    for (int type : {2, 0, 1}) {
        page.FileTypeBox()->setCurrentIndex(type);
        // Choosing an item from code does not emit activated, so the test sends it as a user's
        // choice would.
        page.FileTypeBox()->activated(type);
        EXPECT_EQ(options->isEnabled(), type == 2) << type;
    }
    EXPECT_EQ(page.SampleText()->text(), m_base.path() + QStringLiteral("/M42-0002.avi"));

    ASSERT_TRUE(page.OnApply());
    QString path;
    int time = -1;
    int frames = -1;
    // Works from what Apply stored, not from the page, so an equal path shows that the sample and
    // the real naming agree. Time and frames start at -1 to prove that they are set: both limits
    // are off and give 0.
    ASSERT_TRUE(MakeRecordFilePath(path, time, frames, false));
    EXPECT_EQ(path, page.SampleText()->text());
    EXPECT_EQ(time, 0);
    EXPECT_EQ(frames, 0);
    // A restart reads the numbered format back.
    const AstroRecordSettings loaded = ReadAstroRecordSettings(AppProfile());
    EXPECT_EQ(loaded.format, 6);
    EXPECT_EQ(loaded.ext, 1);
    EXPECT_EQ(loaded.title, QStringLiteral("M42"));
}

TEST_F(SaveNamingPageTest, RecordLimitsAreCheckedAndStoredOnlyWhileOn)
{
    struct Case
    {
        const char* frames;
        const char* message;
    };
    // 1000000 is the highest count accepted and 1000001 the first refused. Text that is no number
    // gets a message of its own.
    for (const Case& c : {Case{"0", "ids_outofrange"}, Case{"1000001", "ids_outofrange"},
                          Case{"many", "ids_integerinvalid"}, Case{"1000000", nullptr}}) {
        SCOPED_TRACE(c.frames);
        AppProfile().DeleteSection(QStringLiteral("Record"));
        AppProfile().WriteString(QStringLiteral("Record"), QStringLiteral("Path"), m_base.path());
        CRecordPage page(CaptureOffersOf(Edition::Astronomy));
        Open(page);
        auto* frameCheck = Control<QCheckBox>(page, CRecordPage::kFrameCheck);
        auto* frames = Control<QLineEdit>(page, CRecordPage::kFrames);
        EXPECT_FALSE(frames->isEnabled());
        // Unlike setChecked, click() emits clicked as a user's click does, and the frame field
        // must be enabled by it.
        frameCheck->click();
        EXPECT_TRUE(frames->isEnabled());
        frames->setText(QString::fromLatin1(c.frames));
        // The time limit is off: its bad value does not matter and is not stored.
        Control<QLineEdit>(page, CRecordPage::kTime)->setText(QStringLiteral("0"));
        m_boxes.Clear();
        EXPECT_EQ(page.OnApply(), c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(m_boxes.Texts(), QStringList{parlo_string(QString::fromLatin1(c.message))});
            // The section exists already because of the path written above, so a missing key, not
            // a missing section, shows that nothing was stored.
            EXPECT_EQ(Number("Record", "bLimitFrame"), -1);
            continue;
        }
        EXPECT_EQ(Number("Record", "LimitFrame"), 1000000);
        EXPECT_EQ(Number("Record", "bLimitFrame"), 1);
        // The switch is stored as 0, but the 0 typed as time limit is neither checked nor written.
        EXPECT_EQ(Number("Record", "LimitTime"), -1);
        EXPECT_EQ(Number("Record", "bLimitTime"), 0);
        // Apply changes the settings in memory along with the profile, so the running program has
        // the new limit at once.
        EXPECT_EQ(AppRecordSettings().limitFrame, 1000000);
        EXPECT_TRUE(AppRecordSettings().limitFrameOn);
        EXPECT_EQ(AppRecordSettings().folder, m_base.path());
    }
}

TEST_F(SaveNamingPageTest, QuickRecordRenameFollowsQuickRecording)
{
    CQuickRecordPage page;
    Open(page);
    auto* quick = Control<QCheckBox>(page, CQuickRecordPage::kQuickRecord);
    auto* rename = Control<QCheckBox>(page, CQuickRecordPage::kRename);
    // SetUp cleared the Record section, so quick recording starts off and the rename box is
    // disabled until it is clicked on.
    EXPECT_FALSE(rename->isEnabled());
    EXPECT_FALSE(Control<QLabel>(page, CQuickRecordPage::kHelp)->text().isEmpty());
    quick->click();
    EXPECT_TRUE(rename->isEnabled());
    rename->click();
    ASSERT_TRUE(page.OnApply());
    EXPECT_EQ(Number("Record", "QuickRecord"), 1);
    EXPECT_EQ(Number("Record", "ShowRenameDlg"), 1);
    // Opened again, the page shows what was stored.
    CQuickRecordPage again;
    Open(again);
    EXPECT_TRUE(Control<QCheckBox>(again, CQuickRecordPage::kQuickRecord)->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(again, CQuickRecordPage::kRename)->isChecked());
    // Nobody has clicked on this page, so the enabled state must come from the stored value when
    // the page is activated.
    EXPECT_TRUE(Control<QCheckBox>(again, CQuickRecordPage::kRename)->isEnabled());
}
