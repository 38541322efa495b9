// The record folder in the program as start-up assembles it: the target chosen in
// the toolbar's target box and the date name the recordings' subfolders.

#include "core/FileNaming.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "capture/RecordNaming.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/ProgramFixture.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks which folder recordings go to for several subfolder modes and targets. The test pins the
// clock, points the profile at a temporary base folder and fills the toolbar's box from the target
// list. For each row it then sets the mode and picks a target before asking for the folder,
// because the answer depends on both.
class RecordFolderTest : public AstronomyProgramTest
{
protected:
    void TearDown() override
    {
        // Done in teardown so the fixed clock is dropped even when an ASSERT leaves the test
        // early.
        SetLocalClock(nullptr);
        AstronomyProgramTest::TearDown();
    }
};

QDateTime FixedClock()
{
    // One-digit month and day make the zero padding visible: 03/04 and 20250304.
    return QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7, 89));
}

TEST_F(RecordFolderTest, TheTargetChosenInTheToolbarAndTheDateMakeTheSubfolders)
{
    SetLocalClock(FixedClock);
    QTemporaryDir dir;
    const QString base = QDir(dir.path()).absolutePath();
    AppProfile().WriteString("Record", "Path", base);
    Program::App().Targets = {QStringLiteral("M42")};
    CMainFrame& frame = Program::MainFrame();
    frame.ToolbarBoxes().RefreshTargetCombo();
    QComboBox* box = frame.ToolbarBoxes().Box(ID_TOOLBAR_TARGET);
    ASSERT_TRUE(box);
    ASSERT_EQ(box->count(), 2) << "the target and \"none\"";
    const auto choose = [box](const char* target) {
        const int index = qstrcmp(target, "NA") == 0 ? box->count() - 1 : box->findText(QString::fromLatin1(target));
        ASSERT_GE(index, 0) << target;
        box->setCurrentIndex(index);
        // In Qt, setCurrentIndex does not emit activated, so the user's choice is signalled by
        // hand.
        emit box->activated(index);
    };
    const struct
    {
        int mode;
        const char* target;
        QString expected;
    } rows[] = {
        {0, "M42", base},
        {1, "NA", base},
        {1, "M42", base + "/M42"},
        {5, "NA", base + "/2025/03/04"},
        {5, "M42", base + "/M42/2025/03/04"},
        {6, "M42", base + "/20250304/M42"},
    };
    for (const auto& row : rows) {
        AppRecordSettings().subfolderMode = row.mode;
        choose(row.target);
        const QString folder = GetRecordFolder();
        EXPECT_EQ(folder, row.expected) << row.mode << " " << row.target;
        // The test makes no subfolder itself, so asking for the folder must have created it.
        EXPECT_TRUE(QFileInfo(folder).isDir()) << row.mode;
    }
}

} // namespace
