// Image windows in the whole program as start-up assembles it: a file a second
// start hands over that cannot be opened, and the unit a calibrated image shows
// after it was saved and opened again.

#include "app/MainFrame.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/Tessaro.h"
#include "measure/layers/LayerSet.h"
#include "measure/objects/Rect.h"
#include "measure/settings/CurrentUnit.h"
#include "measure/settings/LengthUnitTable.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/SingleInstance.h"
#include "res/CommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "view/ScopeFrame.h"
#include "view/ScopeRuler.h"
#include "view/ScopeView.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

// The program's single-instance key, as a second start uses it.
const QString kInstanceKey = QStringLiteral("{1330F37E-709F-44BF-850A-EF43FBFD1662}");

// Boxes shown as a user sees them: modal, with their own event loop, answered a
// moment later as Return would. Their texts are kept.
class ModalBoxes
{
public:
    ModalBoxes()
    {
        m_previous = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            m_texts << request.text;
            QMessageBox box(QMessageBox::Warning, request.caption, request.text, QMessageBox::Ok, request.owner);
            QTimer::singleShot(100, &box, [&box] { box.accept(); });
            box.exec();
            return IDOK;
        });
    }
    ~ModalBoxes() { SetMessageBoxHandler(m_previous); }
    const QStringList& Texts() const { return m_texts; }

private:
    QStringList m_texts;
    MessageBoxHandler m_previous;
};

// A second start of the program with `path` on its command line: from another
// thread standing for the other process, through the program's own channel.
bool SecondStartWith(const QString& path)
{
    std::atomic<bool> done = false;
    bool sent = false;
    std::thread second([&] {
        SingleInstance copy(kInstanceKey);
        QByteArray data(reinterpret_cast<const char*>(path.utf16()), path.size() * 2);
        data.append(2, '\0');
        if (copy.ConnectToFirst(5000)) {
            sent = copy.Send(std::uint32_t(COPYDATA_OPEN), data);
            copy.Send(SingleInstance::kRestoreWindowRequest, {});
        }
        done = true;
    });
    QDeadlineTimer deadline(30000);
    while (!done && !deadline.hasExpired())
        Program::ProcessEvents(20);
    second.join();
    return sent;
}

QList<QMdiSubWindow*> Windows()
{
    return Program::MainFrame().MdiClient()->subWindowList();
}

class ViewProgramTest : public OrdinaryProgramTest
{
protected:
    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    QString WriteImage(const QString& name, int width, int height)
    {
        DibHandle image(DibCreate(width, height, 24));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width * 3; ++x)
                DibRow(image.get(), y)[x] = std::uint8_t(x * 7 + y);
        ImageFileInfo info;
        ClearImageFileInfo(info);
        const QString path = m_dir.filePath(name);
        EXPECT_EQ(Tessaro_Save(path, image.get(), &info), 1);
        return path;
    }
    QString UnitPane()
    {
        Program::MainFrame().UpdateStatusPanes();
        return Program::MainFrame().StatusPaneText(ID_INDICATOR_UNIT);
    }

    QTemporaryDir m_dir;
};

// The crash: a file that cannot be opened, handed over by a second start while an
// image is open; the box is answered and the program and its window live on.
TEST_F(ViewProgramTest, ABadFileFromASecondStartIsAnsweredAndTheProgramLivesOn)
{
    CScopeFrame* good = Program::OpenImage(WriteImage("good.png", 64, 48));
    ASSERT_TRUE(good);
    const QPointer<CScopeFrame> kept(good);
    const PackedDib* image = good->View()->Image();
    const struct
    {
        const char* reader;
        QString path;
        bool named; // whether the box names the file
    } cases[] = {
        {"image library", WriteFile("bad.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, 'x')), true},
        {"program file", WriteFile("bad.tft", QByteArray("BM") + QByteArray(60, '\x01')), false},
        {"missing file", m_dir.filePath("gone.png"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reader);
        ModalBoxes boxes;
        ASSERT_TRUE(SecondStartWith(c.path));
        Program::ProcessEvents(200);
        ASSERT_FALSE(boxes.Texts().isEmpty());
        if (c.named)
            EXPECT_TRUE(boxes.Texts().last().contains(c.path)) << boxes.Texts().last().toStdString();
        ASSERT_TRUE(kept);
        ASSERT_EQ(Windows().size(), 1);
        EXPECT_EQ(Windows().front()->widget(), good);
        EXPECT_EQ(good->View()->Image(), image);
    }
    // The program still works: another file opens.
    EXPECT_TRUE(Program::OpenImage(WriteImage("after.png", 16, 12)));
}

// A calibrated image with its measurements, saved and opened again, shows the
// unit it showed before it was closed: status bar, rulers and values alike.
TEST_F(ViewProgramTest, AReopenedCalibratedImageShowsTheSameUnitEverywhere)
{
    const int keep = CurrentLengthUnit;
    CScopeFrame* frame = Program::OpenImage(WriteImage("plain.png", 400, 300));
    ASSERT_TRUE(frame);
    SetCurrentUnit(4); // micrometres
    ASSERT_EQ(CurrentLengthUnit, 4);
    frame->View()->SetCalibration(2.5);
    CLayer* layer = LayerSetAddLayer(&frame->View()->Layers(), QStringLiteral("Measured"));
    layer->AddShape(new Rect(RectSubKind::Line, ShapeRect{10, 10, 110, 10}));
    Program::ProcessEvents();
    const QString before = UnitPane();
    ASSERT_NE(before, LengthUnitTable[0].name) << "calibrated, the pane names the unit";
    const double rulerBefore = frame->HorizontalRuler()->Resolution();

    const QString saved = m_dir.filePath("calibrated.tif");
    ASSERT_TRUE(frame->View()->SaveImage(saved));
    Program::CloseAllWindows();
    Program::ProcessEvents();

    CScopeFrame* again = Program::OpenImage(saved);
    ASSERT_TRUE(again);
    Program::ProcessEvents();
    EXPECT_EQ(CurrentLengthUnit, 4);
    EXPECT_DOUBLE_EQ(again->View()->Resolution(), 2.5);
    EXPECT_DOUBLE_EQ(again->HorizontalRuler()->Resolution(), rulerBefore);
    EXPECT_DOUBLE_EQ(again->VerticalRuler()->Resolution(), rulerBefore);
    EXPECT_EQ(UnitPane(), before);
    SetCurrentUnit(keep);
}

} // namespace
