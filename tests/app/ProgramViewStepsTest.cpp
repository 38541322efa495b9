// What an image window keeps true across the steps a user takes on it, in the
// program as start-up assembles it: a picture that changes size takes its
// selection, calibration line and line profile along; Calibrate and the grey
// readout close the other tool dialogs; an automatic count marks the picture
// changed and its workbook stays when no program opens it; the toolbar's unit and
// magnification boxes follow the active picture.

#include "app/MainFrame.h"
#include "app/MainToolbarBoxes.h"
#include "core/Magnifications.h"
#include "counting/auto/CountAutoDlg.h"
#include "counting/auto/CountColorCubeDlg.h"
#include "counting/results/CountExports.h"
#include "counting/results/CountResultPane.h"
#include "counting/results/MFCListCtrlCountResult.h"
#include "imageui/dialogs/Graph.h"
#include "imageui/profile/ProfileDlg.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/Rect.h"
#include "measure/objects/ShapeIntensity.h"
#include "measure/settings/CalibrateDlg.h"
#include "measure/settings/CalibrateIds.h"
#include "measure/settings/CurrentUnit.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/KnownFolders.h"
#include "platform/ooxml/OpenWithDesktop.h"
#include "res/CommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Texts.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/UrImplPane.h"
#include "view/ViewCalibrationLine.h"
#include "view/ViewCounting.h"
#include "view/ViewGreyCalibration.h"
#include "view/ViewSelection.h"
#include "view/ViewZoom.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kMicrometre = 4;

class ViewStepsProgramTest : public OrdinaryProgramTest
{
protected:
    // A picture whose grey rises from left to right, opened at full size.
    CScopeView* OpenRamp(const QString& name, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb(x * 255 / width, x * 255 / width, x * 255 / width));
        return Open(name, image);
    }
    // Dark discs on white.
    CScopeView* OpenDiscs(const QString& name, int count)
    {
        QImage image(60 * count + 20, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        for (int i = 0; i < count; ++i)
            painter.drawEllipse(QPoint(40 + 60 * i, 50), 20, 20);
        painter.end();
        return Open(name, image);
    }
    CScopeView* Open(const QString& name, const QImage& image)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        CScopeFrame* frame = Program::OpenImage(path);
        EXPECT_TRUE(frame);
        if (!frame)
            return nullptr;
        frame->View()->Zooming().SetRatio(1, 1);
        ProcessEvents();
        return frame->View();
    }
    static QMdiSubWindow* SubWindowOf(CScopeView* view)
    {
        for (QMdiSubWindow* sub : Program::MainFrame().MdiClient()->subWindowList())
            if (sub->widget() == view->Frame())
                return sub;
        return nullptr;
    }
    static CCalibrateDlg* Calibrate(CScopeView* view)
    {
        EXPECT_TRUE(Program::Trigger(ID_OPTIONS_CALIBRATE));
        ProcessEvents();
        return dynamic_cast<CCalibrateDlg*>(view->Dialogs().calibration);
    }
    static QString PixelsField(CCalibrateDlg* dialog)
    {
        auto* edit = dialog->findChild<QLineEdit*>(QString::number(calibrate_ids::kPixels));
        return edit ? edit->text() : QString();
    }
    static std::vector<COLORREF16> Profile()
    {
        std::vector<COLORREF16> samples;
        int fullScale = 0;
        if (ProfileDialog())
            ProfileDialog()->Graph()->GetData(samples, &fullScale);
        return samples;
    }
    static QString BoxShows(UINT id)
    {
        QComboBox* box = Program::MainFrame().ToolbarBoxes().Box(id);
        return box ? box->currentText() : QString();
    }
    // The command states as the idle update brings them up to date.
    static void UpdateCommandStates()
    {
        AppCommands().UpdateAll();
        ProcessEvents();
    }

    QTemporaryDir m_dir;
    MessageBoxRecorder m_boxes{IDYES};
};

// Calibrate on a 500 x 400 picture, then Rotate 90 with the dialog open: the line
// lies on the 400 x 500 picture and the dialog measures it; Select All's
// rectangle shrinks to the picture and the line profile reads the turned pixels.
TEST_F(ViewStepsProgramTest, APictureTurnedUnderItsToolsTakesThemAlong)
{
    CScopeView* view = OpenRamp(QStringLiteral("wide.png"), 500, 400);
    ASSERT_TRUE(view);
    ASSERT_TRUE(Program::Trigger(ID_EDIT_SELECT_ALL));
    ASSERT_TRUE(view->Selection().IsActive());
    LayerSet& set = view->Document()->Layers();
    LayerSetAddLayer(&set);
    auto* line = new Rect(RectSubKind::Line, ShapeRect{0, 5, 300, 5});
    LayerSetAddShape(&set, line);
    LayerSetClearSelection(&set);
    LayerSetSelect(&set, line, false, false);
    ASSERT_TRUE(Program::Trigger(ID_PROCESS_PROFILE));
    ProcessEvents();
    const std::vector<COLORREF16> ramp = Profile();
    ASSERT_GT(ramp.size(), 2u);
    ASSERT_NE(ramp.front().red, ramp.back().red) << "the line crosses the ramp";

    CCalibrateDlg* dialog = Calibrate(view);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(view->Calibration().ImageSize(), QSize(500, 400));
    ASSERT_TRUE(Program::Trigger(ID_IMAGE_ROTATE_90));
    ProcessEvents();
    ASSERT_EQ(view->FrameSize(), QSize(400, 500));

    ASSERT_EQ(view->Dialogs().calibration, dialog) << "the dialog stays for the new picture";
    EXPECT_EQ(view->Calibration().ImageSize(), QSize(400, 500));
    const QLineF placed = view->Calibration().Line();
    for (const QPointF& end : {placed.p1(), placed.p2()}) {
        EXPECT_GE(end.x(), 0);
        EXPECT_LE(end.x(), 400);
        EXPECT_GE(end.y(), 0);
        EXPECT_LE(end.y(), 500);
    }
    EXPECT_EQ(PixelsField(dialog), QString::asprintf("%.3f", placed.length())) << "the dialog measures the new line";

    EXPECT_EQ(view->Selection().PixelRect(), QRect(0, 0, 400, 400));

    const std::vector<COLORREF16> turned = Profile();
    ASSERT_FALSE(turned.empty());
    EXPECT_EQ(turned.front().red, turned.back().red) << "row 5 of the turned ramp is one column of it";
    ProfileDialog()->close();

    // The undo pane's Back gives the wide picture back: the line follows again.
    Program::MainFrame().UndoPane()->OnCommand(ID_UNDO_BACKWARD);
    ProcessEvents();
    ASSERT_EQ(view->FrameSize(), QSize(500, 400));
    EXPECT_EQ(view->Calibration().ImageSize(), QSize(500, 400));
    QMetaObject::invokeMethod(dialog, "reject");
    ProcessEvents();
}

// A processing step in place reads the objects' pixel statistics anew.
TEST_F(ViewStepsProgramTest, AnObjectsMeanFollowsThePixelsAfterAProcessingStep)
{
    CScopeView* view = OpenRamp(QStringLiteral("ramp.png"), 200, 100);
    ASSERT_TRUE(view);
    LayerSet& set = view->Document()->Layers();
    LayerSetAddLayer(&set);
    auto* box = new Rect(RectSubKind::Rectangle, ShapeRect{10, 10, 60, 60});
    box->finished = true;
    LayerSetAddShape(&set, box);
    double before = 0;
    ASSERT_TRUE(GetMeanIntensity(*box, before, true));
    ASSERT_LT(before, 100);
    ASSERT_TRUE(Program::Trigger(ID_IMAGE_INVERT));
    double shown = 0, fresh = 0;
    ASSERT_TRUE(GetMeanIntensity(*box, shown, true));
    ASSERT_TRUE(GetMeanIntensity(*box, fresh, false));
    EXPECT_GT(fresh, 150) << "the dark end turned bright";
    EXPECT_DOUBLE_EQ(shown, fresh) << "the values shown are those of the new pixels";
}

// With a manual count open, Calibrate closes it, and the calibration line's end
// follows the mouse; the grey readout closes the calibration dialog and the count
// dialog alike.
TEST_F(ViewStepsProgramTest, CalibrateAndTheGreyReadoutCloseTheOtherToolDialogs)
{
    CScopeView* view = OpenRamp(QStringLiteral("ramp.png"), 400, 300);
    ASSERT_TRUE(view);
    ASSERT_TRUE(Program::Trigger(ID_PROCESS_COUNT_MANUAL));
    ASSERT_TRUE(view->Dialogs().manualCount);

    ASSERT_TRUE(Calibrate(view));
    EXPECT_FALSE(view->Dialogs().manualCount);
    const QLineF before = view->Calibration().Line();
    const QPoint end = view->ImageToClientPoint(before.p2().toPoint());
    const QPoint moved = end + QPoint(-40, 30);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, end);
    QTest::mouseMove(view->viewport(), moved);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, moved);
    const QLineF after = view->Calibration().Line();
    EXPECT_EQ(after.p1(), before.p1());
    EXPECT_NEAR(after.x2(), before.x2() - 40, 1.5);
    EXPECT_NEAR(after.y2(), before.y2() + 30, 1.5);

    // The grey readout: the calibration dialog goes, and so does a count dialog.
    ASSERT_TRUE(Program::Trigger(ID_VIEW_GRAY_CALIBRATION));
    EXPECT_FALSE(view->Dialogs().calibration);
    ASSERT_TRUE(Program::Trigger(ID_VIEW_GRAY_CALIBRATION)); // off
    ASSERT_TRUE(Program::Trigger(ID_PROCESS_COUNT_MANUAL));
    ASSERT_TRUE(view->Dialogs().manualCount);
    ASSERT_TRUE(Program::Trigger(ID_VIEW_GRAY_CALIBRATION));
    EXPECT_TRUE(view->GreyCalibration().IsOn());
    EXPECT_FALSE(view->Dialogs().manualCount);
    ASSERT_TRUE(Program::Trigger(ID_VIEW_GRAY_CALIBRATION));
}

// An automatic count burns its result into the pixels: the window says it holds
// unsaved changes and closing asks first. With no spreadsheet program the count's
// workbook stays in the documents folder and the box says where.
TEST_F(ViewStepsProgramTest, AnAutomaticCountMarksThePictureAndKeepsAnUnopenedWorkbook)
{
    CScopeView* view = OpenDiscs(QStringLiteral("discs.png"), 4);
    ASSERT_TRUE(view);
    ASSERT_FALSE(view->Document()->IsModified());
    ASSERT_TRUE(Program::Trigger(ID_PROCESS_COUNT_AUTO));
    auto* dialog = dynamic_cast<CCountAutoDlg*>(view->Dialogs().autoCount);
    ASSERT_TRUE(dialog);
    dialog->OnAdd(ID_COUNT_AUTO_OTSU_DARK);
    ASSERT_TRUE(dialog->OtsuPage());
    QTest::mouseClick(dialog->OtsuPage()->OkButton(), Qt::LeftButton);
    ProcessEvents();
    ASSERT_EQ(view->Counting().Categories().size(), 1u);

    EXPECT_TRUE(view->Document()->IsImageModified());
    EXPECT_TRUE(view->Frame()->windowTitle().contains(u'*')) << view->Frame()->windowTitle().toStdString();

    // Count > Export to Excel without a program for workbooks.
    const MimeDefaultQuery previous = SetMimeDefaultQuery([](const QString&) { return QString(); });
    CCountResultPane* pane = CountResultPane();
    ASSERT_TRUE(pane);
    pane->UpdateButtons();
    QAction* export_ = pane->Button(ID_COUNT_EXPORT_EXCEL);
    ASSERT_TRUE(export_ && export_->isEnabled());
    m_boxes.Clear();
    export_->trigger();
    ProcessEvents();
    SetMimeDefaultQuery(previous);
    const QString kept = pane->List()->LastWorkbook();
    ASSERT_EQ(m_boxes.Texts(), QStringList{Text(u"ids_noexcel") + u'\n' + Text(u"ids_exportkept").arg(kept)});
    EXPECT_TRUE(QFileInfo(kept).isFile()) << kept.toStdString();
    EXPECT_GT(QFileInfo(kept).size(), 0);
    EXPECT_EQ(QFileInfo(kept).absolutePath(), DocumentsFolder());

    // Closing asks; Cancel keeps the window.
    m_boxes.Clear();
    m_boxes.SetAnswer(IDCANCEL);
    SubWindowOf(view)->close(); // the title bar's X
    ProcessEvents();
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_TRUE(view->Frame()->isVisible());
}

// The unit and magnification boxes show the active picture's calibration: an
// uncalibrated picture shows the pixel and no magnification, whatever was
// calibrated last.
TEST_F(ViewStepsProgramTest, TheUnitAndMagnificationBoxesFollowTheActivePicture)
{
    CScopeView* calibrated = OpenRamp(QStringLiteral("calibrated.png"), 400, 300);
    ASSERT_TRUE(calibrated);
    SetCurrentUnit(kMicrometre);
    CCalibrateDlg* dialog = Calibrate(calibrated);
    ASSERT_TRUE(dialog);
    dialog->findChild<QLineEdit*>(QString::number(calibrate_ids::kLength))->setText(QStringLiteral("100"));
    dialog->findChild<QComboBox*>(QString::number(calibrate_ids::kName))->setEditText(QStringLiteral("10X"));
    QMetaObject::invokeMethod(dialog, "accept");
    ProcessEvents();
    ASSERT_GT(calibrated->Document()->Resolution(), 0);
    ASSERT_EQ(CurrentLengthUnit, kMicrometre);
    UpdateCommandStates();
    const QString micrometre = Program::MainFrame().ToolbarBoxes().Box(ID_TOOLBAR_UNIT)->itemText(kMicrometre);
    EXPECT_EQ(BoxShows(ID_TOOLBAR_MAGNIFICATION), QStringLiteral("10X"));
    EXPECT_EQ(BoxShows(ID_TOOLBAR_UNIT), micrometre);

    CScopeView* plain = OpenRamp(QStringLiteral("plain.png"), 300, 200);
    ASSERT_TRUE(plain);
    UpdateCommandStates();
    EXPECT_EQ(BoxShows(ID_TOOLBAR_UNIT), LengthUnitTable[0].name);
    EXPECT_EQ(BoxShows(ID_TOOLBAR_MAGNIFICATION), Text(u"ids_na"));
    EXPECT_EQ(CurrentLengthUnit, kMicrometre) << "what is shown changes nothing";

    Program::MainFrame().MdiClient()->setActiveSubWindow(SubWindowOf(calibrated));
    UpdateCommandStates();
    ASSERT_EQ(Program::MainFrame().ActiveScopeFrame(), calibrated->Frame());
    EXPECT_EQ(BoxShows(ID_TOOLBAR_MAGNIFICATION), QStringLiteral("10X"));
    EXPECT_EQ(BoxShows(ID_TOOLBAR_UNIT), micrometre);
}

} // namespace
