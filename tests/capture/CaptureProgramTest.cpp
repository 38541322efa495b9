// Captures and recordings tried through the program as its start-up assembles it:
// the record and time-lapse dialogs start in the folder last used (after a
// restart of the capture library's settings too) and fall back to the record
// folder when that folder is gone; a burst of failed saves of the save queue is
// told in one box with the count and the reason, and counted in the capture pane.

#include "capture/AutoSheet.h"
#include "capture/LiveStatusPanes.h"
#include "capture/RecordNaming.h"
#include "capture/SaveFailures.h"
#include "capture/SaveQueue.h"
#include "capture/TimedCapture.h"
#include "imaging/PackedDib.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/core/Library.h"
#include "libs/velcor/core/LibrarySettings.h"
#include "libs/velcor/velcor.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "ui/StatusBarMoreClick.h"
#include "view/VideoFrame.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTime>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// Runs `answer` on the next modal dialog of type T as soon as it shows.
template <class T>
void WhenModal(std::function<void(T*)> answer)
{
    // Only the pending timer holds the tries; each holds itself weakly, so the
    // chain is freed once the try that finds the dialog schedules no other.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [self = std::weak_ptr(poll), answer] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            answer(dialog);
            return;
        }
        QTimer::singleShot(20, [poll = self.lock()] { (*poll)(); });
    };
    QTimer::singleShot(0, [poll] { (*poll)(); });
}

class LastFolderTest : public OrdinaryProgramTest
{
protected:
    HVELCOR Handle() { return Program::LiveWindow() ? Program::LiveWindow()->CaptureHandle() : nullptr; }

    // Record: the library's record dialog opens; its starting folder is noted and
    // `path` chosen (Cancel when empty). True when a recording then runs.
    bool Record(QString& startFolder, const QString& path)
    {
        bool asked = false;
        WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            asked = true;
            startFolder = dialog->directory().absolutePath();
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(path);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        Program::RunCommand(ID_CAPTURE_RECORD);
        EXPECT_TRUE(asked);
        return velcor_fcapturing(Handle()) != 0;
    }

    // The time-lapse wizard: a video of `count` frames, one a second; the file
    // field's first text is noted and `path` entered (Cancel when empty).
    void TimeLapse(QString& proposed, const QString& path)
    {
        bool asked = false;
        WhenModal<CAutoSheet>([&](CAutoSheet* sheet) {
            asked = true;
            auto control = [sheet](int id) { return sheet->currentPage()->findChild<QWidget*>(QString::number(id)); };
            qobject_cast<QRadioButton*>(control(CAutoStep1Page::kAvi))->setChecked(true);
            qobject_cast<QRadioButton*>(control(CAutoStep1Page::kAtInterval))->click();
            qobject_cast<QLineEdit*>(control(CAutoStep1Page::kInterval))->setText(QStringLiteral("1"));
            qobject_cast<QAbstractButton*>(control(CAutoStep1Page::kCountCheck))->setChecked(true);
            qobject_cast<QLineEdit*>(control(CAutoStep1Page::kCount))->setText(QStringLiteral("1"));
            sheet->button(QWizard::NextButton)->click();
            auto* file = qobject_cast<QLineEdit*>(control(CAutoStep3Page::kFile));
            proposed = QDir::fromNativeSeparators(file->text());
            if (path.isEmpty()) {
                sheet->reject();
                return;
            }
            file->setText(path);
            sheet->button(QWizard::FinishButton)->click();
        });
        Program::RunCommand(ID_CAPTURE_TIMELAPSE);
        EXPECT_TRUE(asked);
    }
};

TEST_F(LastFolderTest, TheRecordDialogStartsWhereTheLastRecordingWentAndFallsBackWhenThatFolderIsGone)
{
    AppProfile().WriteInt(QStringLiteral("Record"), QStringLiteral("QuickRecord"), 0);
    ASSERT_TRUE(Program::OpenCamera(VELCOR_KIND_CAMERA_SDK));
    MessageBoxRecorder boxes;
    QTemporaryDir there;
    const QString folder = QFileInfo(there.path()).canonicalFilePath();

    QString start;
    ASSERT_TRUE(Record(start, folder + QStringLiteral("/first.ser")));
    const QString defaultFolder = start;
    EXPECT_NE(defaultFolder, folder);
    // A loaded machine may take a while to deliver the first frame to the file.
    ProcessEvents(500);
    WaitUntil([&] { return QFileInfo(folder + QStringLiteral("/first.ser")).size() > 0; }, 10000);
    Program::RunCommand(ID_CAPTURE_RECORD);
    ASSERT_TRUE(WaitUntil([&] { return !velcor_fcapturing(Handle()); }));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/first.ser")).size() > 0);

    // The next recording, and the next after the library's settings are read
    // again from their file as a restart reads them.
    ASSERT_FALSE(Record(start, {}));
    EXPECT_EQ(start, folder);
    const velcor::LibraryConfig config = velcor::Library::Instance().Config();
    velcor::LibrarySettings::Instance().Open(config.maker, config.product);
    ASSERT_FALSE(Record(start, {}));
    EXPECT_EQ(start, folder);

    // The folder is removed: the dialog starts in the record folder again.
    ASSERT_TRUE(there.remove());
    ASSERT_FALSE(Record(start, {}));
    EXPECT_EQ(start, defaultFolder);
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(u'|').toStdString();
}

TEST_F(LastFolderTest, TheTimeLapseWizardProposesTheLastVideoAndFallsBackWhenItsFolderIsGone)
{
    ASSERT_TRUE(Program::OpenCamera(VELCOR_KIND_CAMERA_SDK));
    MessageBoxRecorder boxes;
    QTemporaryDir there;
    const QString video = QFileInfo(there.path()).canonicalFilePath() + QStringLiteral("/lapse.avi");

    QString proposed;
    TimeLapse(proposed, video);
    ASSERT_TRUE(WaitUntil([] { return !Program::LiveWindow()->IsTimedCaptureRunning(); }, 20000));
    ASSERT_TRUE(WaitUntil([] { return !AppCaptureQueues()->HasVideoWriter(); }, 10000));
    EXPECT_TRUE(QFileInfo(video).size() > 0);

    TimeLapse(proposed, {});
    EXPECT_EQ(proposed, video);

    ASSERT_TRUE(there.remove());
    TimeLapse(proposed, {});
    EXPECT_EQ(proposed, QDir(GetRecordFolder()).filePath(QStringLiteral("lapse.avi")));
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(u'|').toStdString();
}

// A small 24-bit frame.
PackedDib* Frame(int number)
{
    PackedDib* dib = DibCreate(64, 64, 24);
    for (int y = 0; y < 64; ++y)
        std::memset(DibRow(dib, y), number * 9 + y, 64 * 3);
    return dib;
}

// The capture pane's text in the main window's status bar.
QString CapturePane()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(widget))
            if (auto* bar = main->findChild<CMFCStatusBarMoreClick*>())
                return bar->PaneTextById(kCapturePaneId);
    return {};
}

class SaveFailureTest : public OrdinaryProgramTest
{
protected:
    // Queues `count` captures to the program's save queue, as a triggered capture
    // of the camera does.
    static void Capture(int count)
    {
        for (int i = 0; i < count; ++i)
            QueueSaveJob(Frame(i), nullptr, 0, i, 0, 0);
    }
    static bool QueueEmpty()
    {
        CaptureQueues* queues = AppCaptureQueues();
        std::lock_guard lock(queues->SaveQueueMutex);
        return queues->SaveQueue.empty();
    }
};

TEST_F(SaveFailureTest, ABurstOfFailedSavesIsToldOnceWithItsCountAndAFailureAfterASuccessAgain)
{
    ASSERT_TRUE(Program::OpenCamera(VELCOR_KIND_CAMERA_SDK));
    MessageBoxRecorder boxes;
    const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
    {
        FileSizeLimit full(1024);
        ASSERT_TRUE(full.Holds());
        Capture(6);
        ASSERT_TRUE(WaitUntil([&] { return !boxes.Texts().isEmpty(); }));
        // The burst goes on after its box: counted, not boxed.
        Capture(2);
        ASSERT_TRUE(WaitUntil([&] {
            return QueueEmpty() && CapturePane() ==
                                       parlo_string(QStringLiteral("ids_discard")) + QStringLiteral(": 8; ") + reason;
        })) << CapturePane().toStdString();
        ProcessEvents(600);
    }
    ASSERT_EQ(boxes.Texts().size(), 1) << boxes.Texts().join(u'|').toStdString();
    EXPECT_TRUE(boxes.Texts()[0].startsWith(QStringLiteral("6 "))) << boxes.Texts()[0].toStdString();
    EXPECT_TRUE(boxes.Texts()[0].contains(reason)) << boxes.Texts()[0].toStdString();
    EXPECT_TRUE(boxes.Boxes()[0].type & MB_ICONEXCLAMATION);

    // A save succeeds: the burst is over, the pane shows the camera again.
    const std::atomic<std::uint64_t>& savedFiles = AppCaptureQueues()->SavedFiles;
    const std::uint64_t saved = savedFiles.load();
    Capture(1);
    ASSERT_TRUE(WaitUntil([&] { return savedFiles.load() == saved + 1; }));
    ASSERT_TRUE(WaitUntil([] {
        return !CapturePane().startsWith(parlo_string(QStringLiteral("ids_discard")));
    }));

    // The next failure is a new burst with a box of its own: one file, its name.
    {
        FileSizeLimit full(1024);
        Capture(1);
        ASSERT_TRUE(WaitUntil([&] { return boxes.Texts().size() == 2; }));
    }
    EXPECT_TRUE(boxes.Texts()[1].contains(reason)) << boxes.Texts()[1].toStdString();
    EXPECT_FALSE(boxes.Texts()[1].startsWith(QStringLiteral("1 "))) << boxes.Texts()[1].toStdString();
}

} // namespace
