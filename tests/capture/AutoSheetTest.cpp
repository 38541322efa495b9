// The timed-capture wizard driven through its controls: the checks of each step
// with their messages, the way Next and Back go, what each step writes, the sample
// name, and Cancel.

#include "core/BrandInfo.h"
#include "core/TextFormat.h"
#include "capture/AutoSheet.h"
#include "capture/OutputFolders.h"
#include "capture/TimedCapture.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestEnvironment.h"
#include "ui/SpinButtonCtrl.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

QString Str(const char* key) { return parlo_string(QString::fromLatin1(key)); }

// Drives the real wizard with its stored settings under the test's control: the profile sections
// are emptied, the output folder is temporary, and message boxes are answered by the fixture
// instead of being shown.
class AutoSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        for (const char* section : {"Auto", "titleext"})
            AppProfile().DeleteSection(QString::fromLatin1(section));
        // Points the output at the temporary folder, so that the sample names can be checked as
        // full paths.
        AppProfile().WriteString("Auto", "Path", dir.filePath("auto"));
        // Without a handler a refused step would open a modal box and the test would wait on it.
        // This one records the text and returns the answer the test has chosen.
        old = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes << r.text;
            return answer;
        });
    }
    // The handler captures this fixture, so it has to be replaced before the fixture is destroyed.
    void TearDown() override
    {
        SetMessageBoxHandler(old);
    }

    // Controls are named by their numeric id and are sought on the current page only, so a pointer
    // from one step is no use for the next. A miss is reported with its id and returns null.
    template <typename T>
    T* Control(int id)
    {
        T* control = sheet->currentPage()->findChild<T*>(QString::number(id));
        EXPECT_TRUE(control) << id;
        return control;
    }

    // May be called again within a test. The new sheet is built before the old one is destroyed,
    // and the settings object is the fixture's own, so its contents carry over from one wizard to
    // the next.
    void Open(bool raw = false)
    {
        // As root every folder may be written: the sheet takes every folder here.
        sheet = std::make_unique<CAutoSheet>(raw, settings, nullptr, [](const QString&) { return true; });
        sheet->show();
        QApplication::processEvents();
    }
    // Goes through the button itself, and Qt ignores click() on a disabled button, so a step that
    // cannot be left stays where it is.
    void Click(QWizard::WizardButton which) { sheet->button(which)->click(); }
    // Values are passed as text so that input such as "x" can be tried. setText also works on a
    // disabled edit, so the count is filled in whatever the limit box says.
    void SetStep1(bool avi, const char* interval, const char* count, bool limit)
    {
        Control<QRadioButton>(avi ? CAutoStep1Page::kAvi : CAutoStep1Page::kImages)->setChecked(true);
        Control<QLineEdit>(CAutoStep1Page::kInterval)->setText(QString::fromLatin1(interval));
        Control<QLineEdit>(CAutoStep1Page::kCount)->setText(QString::fromLatin1(count));
        Control<QCheckBox>(CAutoStep1Page::kCountCheck)->setChecked(limit);
    }
    // -1 means the key was not written; the tests store no such value.
    int Stored(const char* key) { return AppProfile().GetInt("Auto", QString::fromLatin1(key), -1); }

    QTemporaryDir dir;
    // Declared before the sheet, which writes its results here, so the sheet is destroyed first.
    AutoCaptureSettings settings;
    std::unique_ptr<CAutoSheet> sheet;
    // Message texts in the order the boxes came up; tests clear it before the action they check.
    QStringList boxes;
    // What the next message box returns; tests set it before the click that raises the box.
    int answer = IDOK;
    MessageBoxHandler old;
};

// The interval goes from 1 to 86400 and the count from 1 to 99999, with each limit tried from
// inside. A count of 0 is refused even when the limit box is off, so the number is checked whether
// or not it is used.
TEST_F(AutoSheetTest, StepOneRefusesValuesOutOfRangeAndWritesItsKeysWhenLeft)
{
    const QString interval = FillTextFields(Str("ids_intminmax"), {"1", "86400"});
    const QString count = FillTextFields(Str("ids_intminmax"), {"1", "99999"});
    struct Row
    {
        const char *interval, *count;
        bool limit;
        QString message; // empty: passes
    } rows[] = {
        {"0", "100", true, interval},    {"86401", "100", true, interval}, {"x", "100", true, interval},
        {"6", "0", true, count},         {"6", "0", false, count},         {"86400", "99999", false, {}},
        {"1", "1", true, {}},
    };
    // The count edit takes five characters: 100000 cannot be typed.
    Open();
    Control<QLineEdit>(CAutoStep1Page::kCount)->setText("100000");
    EXPECT_EQ(Control<QLineEdit>(CAutoStep1Page::kCount)->text(), "10000");
    for (const Row& row : rows) {
        // Removes the keys a passing row wrote; otherwise the check that a refused row leaves Slot
        // at -1 would find the old value.
        AppProfile().DeleteSection("Auto");
        Open();
        boxes.clear();
        SetStep1(false, row.interval, row.count, row.limit);
        Click(QWizard::NextButton);
        if (row.message.isEmpty()) {
            EXPECT_TRUE(boxes.isEmpty()) << row.interval << " " << row.count;
            EXPECT_EQ(sheet->currentId(), CAutoStep2Page::TemplateId());
            EXPECT_EQ(Stored("Slot"), QByteArray(row.interval).toInt());
            EXPECT_EQ(Stored("Times"), QByteArray(row.count).toInt());
            EXPECT_EQ(Stored("Limit"), row.limit ? 1 : 0);
            EXPECT_EQ(Stored("Avi"), 0);
            EXPECT_EQ(Stored("CaptureAll"), 0);
        } else {
            // Exactly one box is expected, so a bad value must not be reported twice. The page
            // stays, and none of the input reaches the profile.
            EXPECT_EQ(boxes, QStringList{row.message}) << row.interval << " " << row.count;
            EXPECT_EQ(sheet->currentId(), CAutoStep1Page::TemplateId());
            EXPECT_EQ(Stored("Slot"), -1);
        }
    }
}

TEST_F(AutoSheetTest, AviSkipsStepTwoAndBackReturnsToStepOne)
{
    Open();
    // The first step must always be left with Next, so Finish may not be both shown and enabled
    // here.
    EXPECT_FALSE(sheet->button(QWizard::FinishButton)->isVisible() && sheet->button(QWizard::FinishButton)->isEnabled());
    // Every frame disables the interval.
    Control<QRadioButton>(CAutoStep1Page::kEveryFrame)->click();
    EXPECT_FALSE(Control<QLineEdit>(CAutoStep1Page::kInterval)->isEnabled());
    // Sets a known state first, so the click that follows surely turns the box off and runs the
    // code behind a user's click.
    Control<QCheckBox>(CAutoStep1Page::kCountCheck)->setChecked(true);
    Control<QCheckBox>(CAutoStep1Page::kCountCheck)->click();
    EXPECT_FALSE(Control<QLineEdit>(CAutoStep1Page::kCount)->isEnabled());
    SetStep1(true, "6", "100", true);
    Click(QWizard::NextButton);
    EXPECT_EQ(sheet->currentId(), CAutoStep3Page::TemplateId());
    EXPECT_EQ(Stored("Avi"), 1);
    // SetStep1 does not touch the every-frame choice, so the one clicked above is still in force.
    EXPECT_EQ(Stored("CaptureAll"), 1);
    Click(QWizard::BackButton);
    EXPECT_EQ(sheet->currentId(), CAutoStep1Page::TemplateId());
    // The way on is chosen when Next is clicked and not kept from the first pass: with images
    // chosen now, the same button leads to step two.
    SetStep1(false, "6", "100", true);
    Click(QWizard::NextButton);
    EXPECT_EQ(sheet->currentId(), CAutoStep2Page::TemplateId());
}

TEST_F(AutoSheetTest, StepTwoShowsItsSampleChecksTheTitleAndStoresTheNumbering)
{
    Open();
    SetStep1(false, "1", "3", true);
    Click(QWizard::NextButton);
    ASSERT_EQ(sheet->currentId(), CAutoStep2Page::TemplateId());
    auto* names = Control<QComboBox>(CAutoStep2Page::kNameFormat);
    ASSERT_EQ(names->count(), 7);
    EXPECT_EQ(names->itemText(6), Str("ids_nameformatnnnn"));
    EXPECT_EQ(Control<QComboBox>(CAutoStep2Page::kSubfolder)->count(), 3);
    // Only the last name format carries a running number, so the numbering controls are enabled
    // for index 6 and disabled for index 0.
    names->setCurrentIndex(0);
    EXPECT_FALSE(Control<QCheckBox>(CAutoStep2Page::kSequence)->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(CAutoStep2Page::kFirstNumber)->isEnabled());
    names->setCurrentIndex(6);
    EXPECT_TRUE(Control<QCheckBox>(CAutoStep2Page::kSequence)->isEnabled());
    EXPECT_TRUE(Control<CSpinButtonCtrl>(CAutoStep2Page::kFirstNumberSpin)->isEnabled());

    auto* formats = Control<QComboBox>(CAutoStep2Page::kFormat);
    // An entry begins with the extension and goes on with a description, as in "dng (DNG)", so it
    // is found by its start.
    formats->setCurrentIndex(formats->findText("png", Qt::MatchStartsWith));
    ASSERT_GE(formats->currentIndex(), 0);
    auto* sample = Control<QLabel>(CAutoStep2Page::kSample);
    Control<QLineEdit>(CAutoStep2Page::kTitle)->setText("cell");
    // While the sequence box is off the sample counts from 1. Once it is on, the first number is
    // used, padded to four digits: 7 gives cell0007.png.
    EXPECT_TRUE(sample->text().endsWith("cell0001.png")) << sample->text().toStdString();
    Control<QCheckBox>(CAutoStep2Page::kSequence)->setChecked(true);
    Control<QLineEdit>(CAutoStep2Page::kFirstNumber)->setText("7");
    EXPECT_TRUE(sample->text().endsWith("cell0007.png")) << sample->text().toStdString();
    EXPECT_EQ(QDir::fromNativeSeparators(sample->text()), dir.filePath("auto") + "/cell0007.png");
    // A subfolder choice changes the folder part of the sample, and going back to entry 0 restores
    // the plain path that the later checks rely on.
    Control<QComboBox>(CAutoStep2Page::kSubfolder)->setCurrentIndex(1);
    EXPECT_NE(QDir::fromNativeSeparators(sample->text()), dir.filePath("auto") + "/cell0007.png");
    Control<QComboBox>(CAutoStep2Page::kSubfolder)->setCurrentIndex(0);

    boxes.clear();
    // A forbidden character is reported as soon as the text changes and again on Finish, which is
    // why the boxes are cleared in between.
    Control<QLineEdit>(CAutoStep2Page::kTitle)->setText("a?b");
    EXPECT_EQ(boxes.value(0), Str("ids_filenr"));
    boxes.clear();
    Click(QWizard::FinishButton);
    EXPECT_EQ(boxes.value(0), Str("ids_filenr"));
    EXPECT_TRUE(sheet->isVisible());

    // The blanks around the title are not an error; they are trimmed, and "cell" is what gets
    // stored.
    Control<QLineEdit>(CAutoStep2Page::kTitle)->setText(" cell ");
    boxes.clear();
    Click(QWizard::FinishButton);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(Stored("SeqStart"), 7);
    EXPECT_EQ(Stored("SeqEnable"), 1);
    EXPECT_EQ(Stored("Subdir"), 0);
    EXPECT_TRUE(settings.numbered);
    EXPECT_EQ(settings.firstNumber, 7);
    // The path handed over is the base folder only, without the file name shown in the sample.
    EXPECT_EQ(settings.path, dir.filePath("auto"));
    EXPECT_EQ(AppProfile().GetString("titleext", "title"), "cell");
    EXPECT_EQ(AppProfile().GetString("titleext", "ext"), "png");
}

// A wizard opened for raw frames leaves a single format, so there is no other choice to fall back
// on.
TEST_F(AutoSheetTest, RawFramesOfferOnlyDng)
{
    Open(true);
    SetStep1(false, "1", "3", true);
    Click(QWizard::NextButton);
    auto* formats = Control<QComboBox>(CAutoStep2Page::kFormat);
    ASSERT_EQ(formats->count(), 1);
    EXPECT_EQ(formats->itemText(0), "dng (DNG)");
}

// Quality starts at 25 and the frame rate runs from 1 to 30, so 24, 31 and 0 are refused. The last
// row passes with the quality "abc" because uncompressed video has no quality to check. A name
// without an extension, such as "b", is completed to .avi.
TEST_F(AutoSheetTest, StepThreeChecksTheFileQualityAndFrameRate)
{
    const QString existing = dir.filePath("old.avi");
    {
        // The file only has to exist to raise the replace question; the scope closes it before the
        // wizard runs.
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Row
    {
        QString path;
        bool mjpg;
        const char *quality, *rate;
        int answer;
        QString message; // the first box shown; empty: none
        bool finishes;
    } rows[] = {
        {dir.filePath("a.avi"), true, "24", "10", IDOK, Str("ids_outofrange"), false},
        {dir.filePath("a.avi"), true, "abc", "10", IDOK, Str("ids_integerinvalid"), false},
        {dir.filePath("a.avi"), true, "25", "31", IDOK, Str("ids_outofrange"), false},
        {dir.filePath("a.avi"), true, "25", "0", IDOK, Str("ids_outofrange"), false},
        {existing, true, "80", "10", IDNO,
         FillTextFields(Str("ids_savedlgreplace"), {QDir::toNativeSeparators(existing)}), false},
        {existing, true, "80", "10", IDYES,
         FillTextFields(Str("ids_savedlgreplace"), {QDir::toNativeSeparators(existing)}), true},
        {dir.filePath("b"), true, "25", "30", IDOK, {}, true},
        {dir.filePath("c.avi"), false, "abc", "5", IDOK, {}, true},
    };
    for (const Row& row : rows) {
        AppProfile().DeleteSection("Auto");
        Open();
        SetStep1(true, "1", "10", true);
        Click(QWizard::NextButton);
        ASSERT_EQ(sheet->currentId(), CAutoStep3Page::TemplateId());
        Control<QLineEdit>(CAutoStep3Page::kFile)->setText(row.path);
        Control<QRadioButton>(row.mjpg ? CAutoStep3Page::kMjpg : CAutoStep3Page::kUncompressed)->click();
        EXPECT_EQ(Control<QLineEdit>(CAutoStep3Page::kQuality)->isEnabled(), row.mjpg);
        Control<QLineEdit>(CAutoStep3Page::kQuality)->setText(QString::fromLatin1(row.quality));
        Control<QLineEdit>(CAutoStep3Page::kFrameRate)->setText(QString::fromLatin1(row.rate));
        // Drops whatever filling in the fields may have raised, so the first entry afterwards
        // belongs to Finish.
        boxes.clear();
        // Set before the click, because the box is answered while Finish is still running. With
        // IDNO the wizard stays open, with IDYES it ends.
        answer = row.answer;
        Click(QWizard::FinishButton);
        const std::string what = row.path.toStdString() + " " + row.quality + " " + row.rate;
        EXPECT_EQ(boxes.value(0), row.message) << what;
        EXPECT_EQ(sheet->result() == QDialog::Accepted, row.finishes) << what;
        if (row.finishes) {
            EXPECT_TRUE(settings.path.endsWith(".avi")) << what;
            EXPECT_EQ(Stored("Mjpg"), row.mjpg ? 1 : 0);
            EXPECT_EQ(settings.mjpg, row.mjpg);
            EXPECT_EQ(Stored("FrameRate"), QByteArray(row.rate).toInt());
            if (row.mjpg)
                EXPECT_EQ(Stored("Quality"), QByteArray(row.quality).toInt());
        } else {
            // A refused Finish writes none of this step's keys, just as a refused step one writes
            // none of its own.
            EXPECT_EQ(Stored("Mjpg"), -1) << what;
        }
    }
    // The settings outlive each wizard, so they now hold the result of the last row.
    EXPECT_EQ(settings.path, dir.filePath("c.avi"));
    // The next wizard starts from the stored choice.
    EXPECT_FALSE(LoadAutoCaptureSettings().mjpg);
    AppProfile().WriteInt("Auto", "Mjpg", 1);
    EXPECT_TRUE(LoadAutoCaptureSettings().mjpg);
}

// Two stores are kept apart here. The settings object changes only on Finish, so it still has the
// interval 9 loaded at opening, while the profile already holds 20 from clicking Next.
TEST_F(AutoSheetTest, CancelLeavesTheSettingsAsLoaded)
{
    // Has to be stored before Open, which loads the settings from the profile.
    AppProfile().WriteInt("Auto", "Slot", 9);
    Open();
    SetStep1(true, "20", "30", false);
    Click(QWizard::NextButton);
    Control<QRadioButton>(CAutoStep3Page::kMjpg)->click();
    Click(QWizard::CancelButton);
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    EXPECT_EQ(settings.interval, 9);
    EXPECT_FALSE(settings.avi);
    EXPECT_FALSE(settings.mjpg);
    // Leaving step 1 wrote its keys.
    EXPECT_EQ(Stored("Slot"), 20);
}

TEST(AutoCaptureSettings, StoredValuesAreClampedAtLoad)
{
    ProfileStore& profile = AppProfile();
    // Each pair is the stored and the expected interval, count, quality and frame rate: one row
    // below the limits, one above and one inside, which must come back unchanged. A quality of 10
    // is raised to 25 and one of 101 lowered to 100.
    const std::pair<std::array<int, 4>, std::array<int, 4>> rows[] = {
        {{0, 0, 10, 0}, {1, 1, 25, 1}},
        {{90000, 100000, 101, 31}, {86400, 99999, 100, 30}},
        {{60, 5, 80, 10}, {60, 5, 80, 10}},
    };
    for (const auto& [stored, expected] : rows) {
        profile.WriteInt("Auto", "Slot", stored[0]);
        profile.WriteInt("Auto", "Times", stored[1]);
        profile.WriteInt("Auto", "Quality", stored[2]);
        profile.WriteInt("Auto", "FrameRate", stored[3]);
        // Stored on purpose, to show that loading ignores both numbering keys.
        profile.WriteInt("Auto", "SeqEnable", 1);
        profile.WriteInt("Auto", "SeqStart", 9);
        const AutoCaptureSettings s = LoadAutoCaptureSettings();
        EXPECT_EQ((std::array<int, 4>{s.interval, s.count, s.quality, s.frameRate}), expected);
        // The numbering starts off and at 1 until the image step sets it.
        EXPECT_FALSE(s.numbered);
        EXPECT_EQ(s.firstNumber, 1);
    }
    // This test has no fixture to tidy up after it, so it removes the section itself.
    profile.DeleteSection("Auto");
}

} // namespace
