// Calibrating an image opened in the real main window: the calibration dialog
// over the view's line, the magnification it stores with the main frame's
// follow-up, the end-point menu and the dialog's life with the view.

#include "core/AppDataPath.h"
#include "app/MainFrame.h"
#include "core/Magnifications.h"
#include "measure/settings/CalibrateDlg.h"
#include "measure/settings/CalibrateIds.h"
#include "measure/units/LengthUnitTable.h"
#include "measure/settings/MagnificationList.h"
#include "measure/objects/MeasureSettings.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Texts.h"
#include "view/LiveViewPart.h"
#include "view/ScopeFrame.h"
#include "view/ScopeRuler.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewCalibrationLine.h"
#include "view/ViewZoom.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <cstring>
#include <memory>

namespace {

// Also an index into LengthUnitTable. The dialog's unit box leaves out slot 0, so slot 4 is row 3
// there.
constexpr int kMicrometre = 4; // the unit the dialog starts with: factor 1e6

// The ordinary edition as its start-up assembles it, with no length unit of the
// user's and no stored magnification.
class CalibrationTest : public OrdinaryProgramTest
{
protected:
    // Puts back the state that tests share through globals, the profile and the magnification
    // file, before a view or dialog can read it. The base class goes first because it may skip the
    // test, and a skip there does not by itself end this function.
    void SetUp() override
    {
        OrdinaryProgramTest::SetUp();
        if (IsSkipped())
            return;
        // The temporary folder is new, so this file does not exist and adds no units.
        LoadLengthUnits(m_dir.filePath(QStringLiteral("none.unit")));
        CurrentLengthUnit = 0;
        MeasureOptions().decimals = 2;
        AppProfile().WriteInt("Settings", "EndPoint", 0);
        AppProfile().WriteInt("Settings", "Man2DlgCombo", kMicrometre);
        ClearMagnifications();
        ASSERT_TRUE(GetAppDataFilePath(m_magnPath, ".magn"));
        // With the old file gone, a later check that the file exists tells whether this test
        // stored anything.
        QFile::remove(m_magnPath);
        m_main = &Program::MainFrame();
        m_main->resize(1200, 900);
        ProcessEvents();
    }
    // The current unit and the magnification table outlive the fixture, so they are cleared for
    // whichever test runs next.
    void TearDown() override
    {
        OrdinaryProgramTest::TearDown();
        CurrentLengthUnit = 0;
        ClearMagnifications();
    }

    // Makes a plain picture with the external convert tool, which must be on the path, and opens
    // it. The colour matters: its red of 40 is far below what RedPixels counts, so the picture
    // itself adds nothing to that count. The result is null when no frame or view came up, so
    // callers that go on to use the view have to reckon with that.
    CScopeView* Open(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_EQ(QProcess::execute("convert", {"-size", "1200x800", "xc:rgb(40,60,80)", "PNG24:" + path}), 0);
        CScopeFrame* frame = Program::OpenImage(path);
        // At full size: below it the command asks first.
        if (frame && frame->View())
            frame->View()->Zooming().SetRatio(1, 1);
        return frame ? frame->View() : nullptr;
    }
    // The menu command on the active window.
    CCalibrateDlg* Calibrate(CScopeView* view)
    {
        AppCommands().Execute(ID_OPTIONS_CALIBRATE);
        ProcessEvents();
        // The command went to the active window, so `view` must be that window's view. Null means
        // that no dialog opened, for instance after the question was answered with No.
        return dynamic_cast<CCalibrateDlg*>(view->Dialogs().calibration);
    }
    // A horizontal line of `pixels` image pixels handed over as the view does.
    static void SetLine(CScopeView* view, double pixels)
    {
        // Both ends lie at y 200, so the length is exactly `pixels`, and 0 gives a line without
        // length. A dialog must be open, as its pointer is used unchecked in the next step.
        view->Calibration().SetLine(QLineF(100, 200, 100 + pixels, 200));
        view->Dialogs().calibration->SetLine({100, 200}, {100 + pixels, 200});
    }
    // The dialog's controls carry their numeric id, written in decimal, as object name. The result
    // is null when no child has both that name and the type T.
    template <class T>
    static T* Control(CCalibrateDlg* dialog, int id)
    {
        return dialog->findChild<T*>(QString::number(id));
    }
    static bool Enabled(CScopeView* view, UINT id)
    {
        CommandUi ui(id);
        view->RunUpdate(ui);
        return ui.IsEnabled();
    }
    static int RedPixels(CScopeView* view)
    {
        const QImage picture = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int red = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        return red;
    }

    QTemporaryDir m_dir;
    QString m_magnPath;
    CMainFrame* m_main = nullptr;
    // Answers message boxes for the length of a test and records them, so that a test can check
    // the text and type or that none appeared.
    MessageBoxRecorder m_boxes;
};

TEST_F(CalibrationTest, TheCommandShowsTheDialogAndTheLineThatItsEndsUpdate)
{
    CScopeView* view = Open("image.png");
    ASSERT_TRUE(view);
    EXPECT_EQ(RedPixels(view), 0);
    EXPECT_TRUE(Enabled(view, ID_OPTIONS_CALIBRATE));
    CCalibrateDlg* dialog = Calibrate(view);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(Enabled(view, ID_OPTIONS_CALIBRATE)) << "one dialog per view";

    // A horizontal line across most of the visible width.
    const QLineF line = view->Calibration().Line();
    EXPECT_EQ(line.y1(), line.y2());
    EXPECT_GT(line.length(), 0);
    EXPECT_EQ(Control<QLineEdit>(dialog, calibrate_ids::kPixels)->text(), QString::asprintf("%.3f", line.length()));
    // No length has been typed yet, so there is no resolution to accept or apply.
    EXPECT_FALSE(Control<QPushButton>(dialog, IDOK)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(dialog, calibrate_ids::kApply)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(dialog, calibrate_ids::kApply)->isHidden()) << "an image window can apply";
    EXPECT_EQ(Control<QComboBox>(dialog, calibrate_ids::kUnits)->currentIndex(), kMicrometre - 1);
    ProcessEvents();
    EXPECT_GT(RedPixels(view), 0) << "the red line";

    // Moves one end ten pixels sideways. The line is horizontal, so its length grows by exactly
    // ten, and the field must follow without SetLine being called on the dialog.
    view->Calibration().NudgeEnd(1, 10, 0);
    EXPECT_EQ(Control<QLineEdit>(dialog, calibrate_ids::kPixels)->text(),
              QString::asprintf("%.3f", line.length() + 10));
    Control<QLineEdit>(dialog, calibrate_ids::kLength)->setText("100");
    const QString unit = LengthUnitTable[kMicrometre].abbreviation;
    EXPECT_EQ(dialog->FormatLineLabel(),
              QString::asprintf("%.3f ", line.length() + 10) + Text(u"ids_calibratedlgpixels") + ", 100.000 " + unit);
    // Text that is not a number counts as zero in the label, while the pixel part stays.
    Control<QLineEdit>(dialog, calibrate_ids::kLength)->setText("abc");
    EXPECT_TRUE(dialog->FormatLineLabel().endsWith(", 0.000 " + unit));

    // Cancel: the view forgets the dialog and the line goes.
    QMetaObject::invokeMethod(dialog, "reject");
    ProcessEvents();
    EXPECT_EQ(view->Dialogs().calibration, nullptr);
    EXPECT_EQ(view->Calibration().HeldPart(), -1);
    EXPECT_EQ(RedPixels(view), 0);
    EXPECT_TRUE(Enabled(view, ID_OPTIONS_CALIBRATE));
}

TEST_F(CalibrationTest, AnImageShownBelowFullSizeAsksFirst)
{
    CScopeView* view = Open("image.png");
    ASSERT_TRUE(view);
    // Half size is what the question reports as 50 percent. The stored text is a printf format, so
    // the test fills in %d and turns %% into a single percent sign by hand.
    view->Zooming().SetRatio(1, 2);
    ASSERT_EQ(view->Zooming().Ratio(), (ZoomRatio{1, 2}));
    const QString question = Text(u"ids_videozoomfloat")
                                 .replace(QStringLiteral("%d"), QStringLiteral("50"))
                                 .replace(QStringLiteral("%%"), QStringLiteral("%"));
    m_boxes.SetAnswer(IDNO);
    EXPECT_EQ(Calibrate(view), nullptr);
    EXPECT_EQ(m_boxes.Texts(), QStringList{question});
    EXPECT_EQ(m_boxes.Boxes().back().type & (MB_YESNO | MB_DEFBUTTON2), MB_YESNO | MB_DEFBUTTON2) << "No by default";
    // The ratio is still one half after the No, so the command asks again and this time goes on.
    m_boxes.SetAnswer(IDYES);
    EXPECT_NE(Calibrate(view), nullptr);
}

TEST_F(CalibrationTest, TheResolutionFieldShowsTheResultOrWhyThereIsNone)
{
    CScopeView* view = Open("image.png");
    CCalibrateDlg* dialog = Calibrate(view);
    ASSERT_TRUE(dialog);
    auto* length = Control<QLineEdit>(dialog, calibrate_ids::kLength);
    auto* resolution = Control<QLineEdit>(dialog, calibrate_ids::kResolution);
    auto* ok = Control<QPushButton>(dialog, IDOK);
    // OK needs a name besides a resolution. With one set beforehand, the cases below depend on
    // length and line alone.
    Control<QComboBox>(dialog, calibrate_ids::kName)->setEditText("40");
    struct Case
    {
        double pixels;
        const char* length;
        QString shown;
        bool okEnabled;
    };
    // The result is pixels divided by length, times the unit's factor: 1000 / 100 * 1e6 gives
    // 10000000.00. Blanks around the number are accepted, but a unit typed after it is not, and
    // the field then stays empty as it does without a length. A zero length and a line of zero
    // pixels both give the "too big" text, a negative length the "too small" one.
    const Case cases[] = {
        {1000, "100", "10000000.00", true},
        {1000, " 100 ", "10000000.00", true},
        {1000, "100 µm", "", false},
        {1000, "", "", false},
        {1000, "0", Text(u"ids_calibratedlgtoobig"), false},
        {1000, "-5", Text(u"ids_calibratedlgtoosmall"), false},
        {0, "10", Text(u"ids_calibratedlgtoobig"), false},
    };
    for (const Case& c : cases) {
        length->setText(QString::fromUtf8(c.length));
        SetLine(view, c.pixels);
        EXPECT_EQ(resolution->text(), c.shown) << c.length;
        EXPECT_EQ(ok->isEnabled(), c.okEnabled) << c.length;
        EXPECT_EQ(Control<QPushButton>(dialog, calibrate_ids::kApply)->isEnabled(), c.okEnabled) << c.length;
    }
    // The unit in use is remembered whenever the result is worked out.
    AppProfile().WriteInt("Settings", "Man2DlgCombo", 1);
    Control<QComboBox>(dialog, calibrate_ids::kUnits)->setCurrentIndex(2);
    EXPECT_EQ(AppProfile().GetInt("Settings", "Man2DlgCombo", 0), 3);
    // No name: no OK, though the resolution is there.
    length->setText("100");
    // A name of blanks only counts as none.
    Control<QComboBox>(dialog, calibrate_ids::kName)->setEditText("  ");
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(resolution->text().isEmpty());
    // Bad input is reported in the field and by the disabled buttons; no message box appears while
    // typing.
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(CalibrationTest, OkStoresTheNamedMagnificationAndCalibratesTheImage)
{
    // Pairs of typed and stored name. A plain number gets an X and a small x directly after a
    // number becomes a capital, but "20 x" with its blank and ordinary words stay as typed. The
    // last name has 31 characters, the longest that is accepted; the next test tries 32.
    const std::pair<const char*, const char*> names[] = {
        {"40", "40X"}, {"10x", "10X"}, {"20 x", "20 x"}, {"Objective", "Objective"},
        {"abcdefghijklmnopqrstuvwxyz01234", "abcdefghijklmnopqrstuvwxyz01234"},
    };
    CScopeView* view = Open("image.png");
    ASSERT_TRUE(view);
    int stored = 0;
    for (const auto& [typed, name] : names) {
        CCalibrateDlg* dialog = Calibrate(view);
        ASSERT_TRUE(dialog) << typed;
        SetLine(view, 1000 + 100 * stored);
        Control<QLineEdit>(dialog, calibrate_ids::kLength)->setText("100");
        Control<QComboBox>(dialog, calibrate_ids::kName)->setEditText(QString::fromUtf8(typed));
        QMetaObject::invokeMethod(dialog, "accept");
        ProcessEvents();
        EXPECT_EQ(view->Dialogs().calibration, nullptr) << typed;
        const double expected = (1000 + 100 * stored) / 100.0 * 1e6;
        ASSERT_EQ(UsedMagnificationCount(Magnifications()), stored + 1);
        // New entries are appended, so this round's entry sits at the index that equals the number
        // stored before it.
        const MagEntry& entry = Magnifications()[std::size_t(stored)];
        EXPECT_EQ(MagnificationName(entry), QString::fromUtf8(name));
        EXPECT_EQ(MagnificationUnit(entry), LengthUnitTable[kMicrometre].abbreviation);
        EXPECT_DOUBLE_EQ(entry.resolution, expected);
        EXPECT_EQ(CurrentMagIndex, stored);
        EXPECT_DOUBLE_EQ(view->Document()->Resolution(), expected) << "the image takes it";
        EXPECT_DOUBLE_EQ(view->Frame()->HorizontalRuler()->Resolution(), expected) << "and its rulers";
        ++stored;
    }
    // The file holds the table with the newest entry current.
    auto read = std::make_unique<MagnificationTable>();
    int index = -1;
    ASSERT_TRUE(ReadMagnificationFile(*read, index, m_magnPath));
    EXPECT_EQ(UsedMagnificationCount(*read), stored);
    // The newest entry is the last one, here index 4 of five.
    EXPECT_EQ(index, stored - 1);
    // The main frame lists it and makes its unit current.
    EXPECT_EQ(CurrentLengthUnit, kMicrometre);
    QComboBox* box = m_main->ToolbarBoxes().Box(ID_TOOLBAR_MAGNIFICATION);
    ASSERT_TRUE(box);
    EXPECT_GE(box->findText("40X"), 0);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Texts().join('\n').toStdString();
}

TEST_F(CalibrationTest, RefusedNamesKeepTheDialogOpenWithAStopBox)
{
    // Put into the table in memory only. The magnification file is still absent, which is what
    // lets the check at the end show that nothing was saved.
    AppendMagnification(Magnifications(), "40X", "mm", 5.0);
    CScopeView* view = Open("image.png");
    const double before = view->Document()->Resolution();
    CCalibrateDlg* dialog = Calibrate(view);
    ASSERT_TRUE(dialog);
    SetLine(view, 1000);
    Control<QLineEdit>(dialog, calibrate_ids::kLength)->setText("100");
    // The typed "40x" is brought to the form "40X" before the comparison and so collides with the
    // existing entry. The second name is one character over the limit of 31.
    const std::pair<QString, QString> cases[] = {
        {"40x", Text(u"ids_calibratedlgmagnificationexists").replace("%s", "40X")},
        {QString(32, u'n'), Text(u"ids_calibratedlgmagnification")},
    };
    for (const auto& [typed, text] : cases) {
        // Each round must produce exactly one box of its own.
        m_boxes.Clear();
        Control<QComboBox>(dialog, calibrate_ids::kName)->setEditText(typed);
        QMetaObject::invokeMethod(dialog, "accept");
        ProcessEvents();
        ASSERT_EQ(m_boxes.Boxes().size(), 1u) << typed.toStdString();
        EXPECT_EQ(m_boxes.Boxes()[0].text, text);
        EXPECT_EQ(m_boxes.Boxes()[0].type & MB_ICONMASK, MB_ICONSTOP);
        EXPECT_EQ(view->Dialogs().calibration, dialog);
    }
    EXPECT_EQ(UsedMagnificationCount(Magnifications()), 1);
    EXPECT_FALSE(QFile::exists(m_magnPath));
    EXPECT_EQ(view->Document()->Resolution(), before) << "nothing applied";
}

TEST_F(CalibrationTest, ApplyCalibratesTheImageAndStoresNothing)
{
    CScopeView* view = Open("image.png");
    CCalibrateDlg* dialog = Calibrate(view);
    ASSERT_TRUE(dialog);
    SetLine(view, 500);
    // No name is entered: applying needs only the resolution, here 500 / 10 * 1e6 = 5e7.
    Control<QLineEdit>(dialog, calibrate_ids::kLength)->setText("10");
    Control<QPushButton>(dialog, calibrate_ids::kApply)->click();
    ProcessEvents();
    EXPECT_DOUBLE_EQ(view->Document()->Resolution(), 5e7);
    EXPECT_EQ(view->Dialogs().calibration, dialog);
    EXPECT_EQ(UsedMagnificationCount(Magnifications()), 0);
    EXPECT_FALSE(QFile::exists(m_magnPath));
}

TEST_F(CalibrationTest, AFullTableStillCalibratesAndSaysThatNothingWasStored)
{
    // Fills each slot of the table, so that the entry named below finds no room.
    for (int i = 0; i < kMagEntryCount; ++i)
        AppendMagnification(Magnifications(), QString::number(i) + "X", "mm", 1.0);
    CScopeView* view = Open("image.png");
    CCalibrateDlg* dialog = Calibrate(view);
    ASSERT_TRUE(dialog);
    SetLine(view, 1000);
    Control<QLineEdit>(dialog, calibrate_ids::kLength)->setText("100");
    Control<QComboBox>(dialog, calibrate_ids::kName)->setEditText("Extra");
    QMetaObject::invokeMethod(dialog, "accept");
    ProcessEvents();
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, Text(u"ids_magtablefull"));
    EXPECT_EQ(m_boxes.Boxes()[0].type & MB_ICONMASK, MB_ICONINFORMATION);
    // Unlike a refused name, a full table does not hold the user up: the image is calibrated with
    // 1000 / 100 * 1e6 = 1e7 and the dialog closes after the notice.
    EXPECT_EQ(view->Dialogs().calibration, nullptr);
    EXPECT_DOUBLE_EQ(view->Document()->Resolution(), 1e7);
    EXPECT_EQ(FindMagnificationName(Magnifications(), "Extra"), -1);
    EXPECT_FALSE(QFile::exists(m_magnPath));
}

TEST_F(CalibrationTest, WithoutLengthUnitsNothingIsSelectedOrComputed)
{
    // The unit table is shared by the whole process, so the test works on it in place and puts
    // this copy back at the end.
    const LengthUnitSlots saved = LengthUnitTable;
    // Starts at 1 because slot 0 is not offered in the dialog; emptying the others is enough to
    // leave the unit box without rows.
    for (int i = 1; i < kLengthUnitSlots; ++i)
        LengthUnitTable[std::size_t(i)] = LengthUnit();
    CScopeView* view = Open("image.png");
    CCalibrateDlg* dialog = Calibrate(view);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(Control<QComboBox>(dialog, calibrate_ids::kUnits)->count(), 0);
    EXPECT_EQ(Control<QComboBox>(dialog, calibrate_ids::kUnits)->currentIndex(), -1);
    SetLine(view, 1000);
    Control<QLineEdit>(dialog, calibrate_ids::kLength)->setText("100");
    // The same input gives 1e7 when a unit is selected. Without one there is no factor to multiply
    // by, so both the field and the label stay empty.
    EXPECT_TRUE(Control<QLineEdit>(dialog, calibrate_ids::kResolution)->text().isEmpty());
    EXPECT_TRUE(dialog->FormatLineLabel().isEmpty());
    LengthUnitTable = saved;
}

TEST_F(CalibrationTest, TheEndPointMenuSwitchesTheStyleAndTheDrawing)
{
    CScopeView* view = Open("image.png");
    CCalibrateDlg* dialog = Calibrate(view);
    ASSERT_TRUE(dialog);
    // The line at mid height; style 1 adds guide lines across the picture.
    const QLineF line = view->Calibration().Line();
    // Looks for red in the single column through the line's first end, from the top of the picture
    // down to 40 rows above that end. The gap keeps the end mark itself out of the count, so what
    // is found must be a guide line.
    auto redAbove = [&] {
        const QImage picture = view->viewport()->grab().toImage();
        // The line's point is in view coordinates; taking off the scroll position and adding the
        // corner of the displayed image gives the position in the grabbed picture.
        const QPoint end = view->Calibration().ViewLine().p1() - view->ScrollPosition() + view->GetImageDisplayRect().topLeft();
        int red = 0;
        for (int y = 0; y < end.y() - 40; ++y) {
            const QColor c = picture.pixelColor(end.x(), y);
            red += c.red() > 200 && c.green() < 60;
        }
        return red;
    };
    ASSERT_GT(line.length(), 0);
    struct Step
    {
        UINT chosen; // 0: the menu closed without a choice
        int style;
    };
    // Choosing the H style twice leaves it on. Closing the menu without a choice while style 1 is
    // set goes back to style 0, which is why the third step expects 0 and not the previous style.
    const Step steps[] = {{ID_ENDPOINT_HSTYLE, 1}, {ID_ENDPOINT_HSTYLE, 1}, {0, 0}, {ID_ENDPOINT_HSTYLE, 1},
                          {ID_ENDPOINT_NORMAL, 0}};
    for (const Step& step : steps) {
        UINT checked = 0;
        QStringList texts;
        // The handler stands in for the user while the menu is open: it notes the texts and the
        // checked entry, then returns the action to choose, or null to close the menu. It must be
        // in place before the click below.
        const PopupMenuAnswer answer([&](QMenu& menu) -> QAction* {
            QAction* chosen = nullptr;
            for (QAction* action : menu.actions()) {
                texts << action->text();
                if (action->isChecked())
                    checked = action->data().toUInt();
                if (action->data().toUInt() == step.chosen)
                    chosen = action;
            }
            return chosen;
        });
        // Taken before the click, because the check mark shows the style in force when the menu
        // opens, not the one then chosen.
        const int before = dialog->EndPointStyle();
        Control<QToolButton>(dialog, calibrate_ids::kEndPoint)->click();
        ProcessEvents();
        EXPECT_EQ(texts, (QStringList{"&Normal", "&H Style"}));
        EXPECT_EQ(checked, before == 1 ? ID_ENDPOINT_HSTYLE : ID_ENDPOINT_NORMAL);
        EXPECT_EQ(dialog->EndPointStyle(), step.style);
        // The default of -1 keeps a missing entry from passing for style 0.
        EXPECT_EQ(AppProfile().GetInt("Settings", "EndPoint", -1), step.style);
        EXPECT_EQ(redAbove() > 0, step.style == 1) << "guide lines only with style 1";
    }

    // The choice is the user's: the dialog of another window starts from it.
    {
        // The last step ended with style 0, so style 1 is chosen once more to have something other
        // than the initial value to pass on.
        const PopupMenuAnswer answer([](QMenu& menu) -> QAction* {
            for (QAction* action : menu.actions())
                if (action->data().toUInt() == ID_ENDPOINT_HSTYLE)
                    return action;
            return nullptr;
        });
        Control<QToolButton>(dialog, calibrate_ids::kEndPoint)->click();
        ProcessEvents();
    }
    CScopeView* other = Open("other.png");
    ASSERT_TRUE(other);
    CCalibrateDlg* next = Calibrate(other);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->EndPointStyle(), 1);
}

TEST_F(CalibrationTest, SwitchingWindowsClosesTheDialogUnlessItsMessageBoxShows)
{
    CScopeView* first = Open("first.png");
    CScopeView* second = Open("second.png");
    ASSERT_TRUE(first && second);
    QMdiArea* area = m_main->MdiClient();
    // The list is in order of creation by default, so index 0 belongs to the image opened first.
    QMdiSubWindow* firstWindow = area->subWindowList()[0];
    QMdiSubWindow* secondWindow = area->subWindowList()[1];
    // The second image became active when it was opened, and the calibrate command goes to the
    // active window.
    area->setActiveSubWindow(firstWindow);
    ProcessEvents();
    CCalibrateDlg* dialog = Calibrate(first);
    ASSERT_TRUE(dialog);
    SetLine(first, 1000);
    Control<QLineEdit>(dialog, calibrate_ids::kLength)->setText("100");

    // While the name box shows, the switch leaves the dialog open.
    bool openDuringBox = false;
    // Replaces the recorder's handler for a moment. It runs inside accept, while the dialog waits
    // for its answer, and switches windows at just that point.
    const MessageBoxHandler previous = SetMessageBoxHandler([&](const MessageBoxRequest&) {
        area->setActiveSubWindow(secondWindow);
        ProcessEvents();
        openDuringBox = first->Dialogs().calibration == dialog && dialog->IsShowingMessage();
        return IDOK;
    });
    QMetaObject::invokeMethod(dialog, "accept"); // no name
    SetMessageBoxHandler(previous);
    EXPECT_TRUE(openDuringBox);
    ProcessEvents();
    // The switch has already been dealt with, so the dialog stays open after the box is gone,
    // although the other window is now active.
    EXPECT_EQ(first->Dialogs().calibration, dialog);
    EXPECT_FALSE(dialog->IsShowingMessage());

    // A QPointer turns null when its object is deleted, so it shows that the dialog is really
    // destroyed and not merely forgotten by the view.
    QPointer<CCalibrateDlg> watched(dialog);
    // Going back first makes the next activation a real change of window, this time with no box
    // showing.
    area->setActiveSubWindow(firstWindow);
    ProcessEvents();
    area->setActiveSubWindow(secondWindow);
    ProcessEvents();
    EXPECT_EQ(first->Dialogs().calibration, nullptr);
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(RedPixels(first), 0);
}

} // namespace
