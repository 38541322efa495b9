// The trigger options sheet on simulated cameras of the camera SDK: its pages by
// model, the input/output page's enabling, writes and refusals, the advanced page
// with the serial port's loop-back, the sequence page with its list, dialogs and
// "Preset" menu, and the output page.

#include "core/BrandInfo.h"
#include "core/TextFormat.h"
#include "camera/ExposureEntryDlgs.h"
#include "camera/ExposureScale.h"
#include "camera/IoAdvancedPage.h"
#include "camera/IoPageIds.h"
#include "camera/IoControlPage.h"
#include "camera/OutputPage.h"
#include "camera/SequenceDialogs.h"
#include "camera/SequencePage.h"
#include "camera/SequenceWidgets.h"
#include "camera/TriggerSheet.h"
#include "capture/CameraUart.h"
#include "capture/CaptureSettings.h"
#include "capture/SequenceRules.h"
#include "capture/TriggerState.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/WrenloxExports.h"
#include "libs/parlo/parlo.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/libs/SdkLibrary.h"
#include "tests/support/TestEnvironment.h"
#include "view/VideoFrame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

// Drives the real trigger options sheet against a simulated camera and checks three places where
// an edit can land: the camera, the profile store, and the live variables the sheet reaches
// through its context. A test opens a camera, which fills the context, then opens the sheet, edits
// widgets found by numeric id, and calls a page's OnApply. Refusals are read from recorded message
// boxes, and modal dialogs are answered by a timer armed before the call that opens them. The
// profile and the globals outlive a test, so the fixture resets them, and the sheet has to go
// before the camera is released.
SdkLibrary& TriggerSheetWrenlox()
{
    // Loaded on the first call and kept until the process ends, so the entry pointers handed to
    // one test's context remain valid in the next.
    static SdkLibrary library("libwrenlox.so");
    return library;
}

// Expected texts go through the same string table as the program, so the tests name a key and do
// not depend on its wording.
QString Str(const char* key) { return parlo_string(QString::fromLatin1(key)); }

// The main window: keeps what it is posted.
class TriggerSheetMainWindow : public MessageReceiver<QWidget>
{
public:
    std::vector<std::pair<UINT, WPARAM>> messages;
    LRESULT OnMessage(Message& m) override
    {
        // Keeps id and wParam in order of arrival. A posted message shows up here after the event
        // queue has delivered it, not at the moment of posting.
        messages.emplace_back(m.id, m.wParam);
        return 0;
    }
};

// Runs `act` on the next modal dialog as soon as it is up (the caller then opens
// it); waits generously and never on wall-clock speed.
void WhenModal(std::function<void(QDialog*)> act)
{
    // The timer lives on the heap because this function returns before the dialog exists. It fires
    // later, inside the dialog's own event loop, at a time when the caller is still blocked in the
    // call that opened it.
    auto* timer = new QTimer;
    // Shared, because the lambda is copied into the connection and outlives this scope.
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, [timer, act, elapsed] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // Stop before calling act: act may open a second modal dialog, whose event loop would
            // otherwise let this timer fire again and run act on the wrong dialog.
            timer->stop();
            timer->deleteLater();
            act(dialog);
        } else if (elapsed->elapsed() > 30000) {
            // Gives up after 30 seconds with a recorded failure, so a timer whose dialog does not
            // come up cannot pick up some later test's dialog without notice.
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal dialog came up";
        }
    });
    timer->start(5);
}

// The widgets carry their control id in decimal as object name. Asking for QWidget matches
// whatever the class; asking for a specific class gives null if the id belongs to another one, so
// a wrong T shows as a null pointer.
template <class T>
T* In(QWidget* parent, int id)
{
    return parent->findChild<T*>(QString::number(id));
}

class TriggerSheetTest : public testing::Test
{
protected:
    TriggerSheetTest()
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        // Values stored by an earlier test would otherwise be read when the sheet opens and change
        // its starting state.
        for (const char* section : {"IoControl", "Sequencer", "Settings", "Sequence", "Auto", "titleext"})
            AppProfile().DeleteSection(section);
        g_liveSourceValues = LiveSourceValues();
        TriggerMix() = 0;
        // Below the program, which hands the pane these at start-up: the simulated SDK's own entries.
        context.uartCalls.write = TriggerSheetWrenlox().entry<WrenloxWriteUartFn>("Wrenlox_write_UART");
        context.uartCalls.read = TriggerSheetWrenlox().entry<WrenloxReadUartFn>("Wrenlox_read_UART");
    }
    ~TriggerSheetTest() override
    {
        // The sheet must go while the camera and the variables behind its context still exist.
        // Left to the member destructors, it would be destroyed after this body, and so after
        // Release. Tests that release the camera themselves set the pointer to null, which keeps
        // it from being released twice here.
        sheet.reset();
        if (camera)
            camera->Release();
        g_liveSourceValues = LiveSourceValues();
        TriggerMix() = 0;
        // One test points this variable at a temporary catalogue; left set, it would name a
        // deleted file for the tests that follow.
        qunsetenv("WRENLOX_CATALOGUE");
    }

    // Must run before OpenSheet, since it fills the context the sheet is built from. A failed
    // ASSERT in here leaves this helper but not the calling test, which goes on with its next
    // line.
    void OpenCamera(const char* name)
    {
        auto open = TriggerSheetWrenlox().entry<WrenloxOpenFn>("Wrenlox_Open");
        ASSERT_TRUE(open) << TriggerSheetWrenlox().error();
        // The model is chosen by this variable, so it has to be set before the open call, which
        // gets null in place of a camera id.
        qputenv("WRENLOX_MODELS", name);
        camera = open(nullptr);
        ASSERT_TRUE(camera);
        const camsdk::CameraModel* model = camera->GetModel();
        context.camera = camera;
        context.lineCount = int(model->ioLineCount);
        context.modelName = QString::fromUtf16(model->name);
        // Capability is judged by the result code alone: anything except E_NOTIMPL counts as
        // supported, even another failure. The value read is thrown away.
        int value = 0;
        // What the live frame probes at source start.
        g_liveSourceValues.uartSupported = camera->GetOption(camsdk::kOptionSequencer, &value) != E_NOTIMPL;
        g_liveSourceValues.ioOptionCapable = camera->GetOption(camsdk::kOptionShutterMode, &value) != E_NOTIMPL;
        g_liveSourceValues.ioControlCapable = camera->IoControl(0, 47, 0, &value) != E_NOTIMPL;
        context.videoHeight = 1200;
        // The context points at the fixture's own members, so a test can read what the sheet wrote
        // straight from mode, active, uart and sequence. It can also preset them before the sheet
        // opens.
        context.sequenceMode = &mode;
        context.activeSequence = &active;
        context.uart = &uart;
        context.sequence = &sequence;
        context.mainWindow = &main;
        // The two callbacks just record: the step count of a call here, and a plain call counter
        // for the trigger mix. That lets a test tell one announcement from none or several.
        context.sequenceApplied = [this](unsigned steps) { appliedSteps.push_back(steps); };
        context.triggerMixChanged = [this] { ++mixChanges; };
    }
    void OpenSheet()
    {
        // Changes to the context, such as captureFormat, belong before this line.
        sheet = std::make_unique<CTriggerSheet>(nullptr, context);
        sheet->show();
    }
    void Reopen()
    {
        // The reset comes first because assigning a new sheet in OpenSheet would build it while
        // the old one is still alive. A fresh sheet also proves that values come from the camera
        // or the profile, not from widgets that kept their text.
        sheet.reset();
        OpenSheet();
    }
    // The page at `index`, made active (and so set up).
    template <class T>
    T* Page(int index)
    {
        // Activating comes before the access, as a page gets its contents set up when it is first
        // made active. The cast gives null if the index holds another page class.
        EXPECT_TRUE(sheet->SetActivePage(index));
        return qobject_cast<T*>(sheet->GetPage(index));
    }
    int Io(unsigned line, unsigned type)
    {
        // Starts at -1 so that a read which leaves the variable alone cannot pass for a stored 0.
        // The type must be the reading code, which differs from the writing one: the debouncer is
        // written with 12 and read with 11.
        int value = -1;
        camera->IoControl(line, type, 0, &value);
        return value;
    }
    int Option(unsigned option)
    {
        int value = -1;
        camera->GetOption(option, &value);
        return value;
    }
    static void Choose(QComboBox* combo, int index)
    {
        // Qt does not emit activated for an index set from code, so it is emitted by hand to reach
        // the handlers that a user's choice would reach.
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    static void Type(QLineEdit* edit, const QString& text)
    {
        // setText emits textChanged but not textEdited, hence the explicit signal. It also works
        // on a disabled edit, which some tests use to plant a text the page should ignore.
        edit->setText(text);
        emit edit->textEdited(text);
    }
    static void PressReturn(QWidget* w)
    {
        // The event goes straight to the widget and is handled before sendEvent returns, so the
        // result can be checked on the next line and the window need not be active.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    }

    TriggerSheetMainWindow main;
    camsdk::ICameraDevice* camera = nullptr;
    TriggerSheetContext context;
    std::uint8_t mode = 0;
    SequenceItem active;
    LiveUartSettings uart;
    SequenceSettings sequence;
    std::vector<unsigned> appliedSteps;
    int mixChanges = 0;
    std::unique_ptr<CTriggerSheet> sheet;
    // Collects the boxes a step raises and answers them with IDOK. Tests clear it before a further
    // refusal, so that the comparison covers that step's texts alone.
    MessageBoxRecorder boxes{IDOK};
};

// ---------------------------------------------------------------------------
// The sheet

TEST_F(TriggerSheetTest, PagesFollowTheModelAndTheStoredPageIsKeptToTheFirstTwo)
{
    // The second model has one line fewer and no advanced page, so both the page count and the
    // line list have to follow the camera.
    const struct
    {
        const char* model;
        QStringList titles;
        int lines;
    } rows[] = {
        {"SCM2000T", {"ids_ioctrlop", "ids_squ", "ids_ioctrl", "ids_adv"}, 4},
        {"SCM5000S", {"ids_ioctrlop", "ids_squ", "ids_ioctrl"}, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.model);
        OpenCamera(row.model);
        // Page 3 exists for the first model and not for the second, yet both sheets open on index
        // 1: a stored page beyond the first two is brought back to the second.
        AppProfile().WriteInt("IoControl", "Page", 3);
        // Opening the sheet clears exposure and gain of step 0, here 5000 and 300, and keeps its
        // delay of 10.
        active = SequenceItem{QString(), {{5000, 300, 10}, {1000, 100, 0}}};
        OpenSheet();
        QStringList titles, expected;
        for (int i = 0; i < sheet->GetPageCount(); ++i)
            titles << sheet->GetPage(i)->Caption();
        for (const QString& key : row.titles)
            expected << parlo_string(key);
        EXPECT_EQ(titles, expected);
        EXPECT_EQ(sheet->GetActiveIndex(), 1);
        // Step 0 stands for the group's current values.
        EXPECT_EQ(active.steps[0].exposure, 0u);
        EXPECT_EQ(active.steps[0].gain, 0u);
        EXPECT_EQ(active.steps[0].delay, 10u);
        auto* lines = In<QComboBox>(Page<CIoControlPage>(2), io_control_ids::kLine);
        ASSERT_EQ(lines->count(), row.lines);
        EXPECT_EQ(lines->itemText(0), Str("ids_ioctrlii"));
        EXPECT_EQ(lines->itemText(1), Str("ids_ioctrlio"));
        EXPECT_EQ(lines->itemText(2), Str("ids_ioctrlg0"));
        // The next pass opens another camera into the same pointer, so the sheet and then the
        // camera have to be let go here.
        sheet.reset();
        camera->Release();
        camera = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Input/output page

TEST_F(TriggerSheetTest, InputControlsOnlyForInputsAndStrobeOrUserValueByOutputMode)
{
    OpenCamera("SCM2000T");
    OpenSheet();
    CIoControlPage* page = Page<CIoControlPage>(2);
    auto enabled = [&](int id) { return In<QWidget>(page, id)->isEnabled(); };
    const int inputs[] = {io_control_ids::kActivation, io_control_ids::kDebouncer, io_control_ids::kDebouncerUpDown,
                          io_control_ids::kTriggerDelay, io_control_ids::kTriggerDelayUpDown};
    const int outputs[] = {io_control_ids::kInverter, io_control_ids::kOutputMode};
    const int strobe[] = {io_control_ids::kStrobeMode, io_control_ids::kStrobeDelay, io_control_ids::kStrobeDelayUpDown,
                          io_control_ids::kStrobeDuration, io_control_ids::kStrobeDurationUpDown};
    Choose(In<QComboBox>(page, io_control_ids::kLine), 0);
    for (int id : inputs)
        EXPECT_TRUE(enabled(id)) << id;
    for (int id : outputs)
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_FALSE(enabled(io_control_ids::kGpioMode));
    EXPECT_EQ(In<QLabel>(page, io_control_ids::kFormat)->text(), Str("ids_ioctrloc"));

    Choose(In<QComboBox>(page, io_control_ids::kLine), 1);
    for (int id : inputs)
        EXPECT_FALSE(enabled(id)) << id;
    for (int id : outputs)
        EXPECT_TRUE(enabled(id)) << id;
    // Output mode 2 enables the strobe controls and leaves the user value off; mode 3 does the
    // reverse. The two groups share no control, so both have to be checked after a change.
    Choose(In<QComboBox>(page, io_control_ids::kOutputMode), 2);
    for (int id : strobe)
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_FALSE(enabled(io_control_ids::kUserValue));
    Choose(In<QComboBox>(page, io_control_ids::kOutputMode), 3);
    for (int id : strobe)
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_TRUE(enabled(io_control_ids::kUserValue));
    EXPECT_TRUE(enabled(io_control_ids::kUserValueUpDown));

    // GPIO 1 can do both: its mode decides.
    Choose(In<QComboBox>(page, io_control_ids::kLine), 3);
    EXPECT_TRUE(enabled(io_control_ids::kGpioMode));
    EXPECT_EQ(In<QLabel>(page, io_control_ids::kFormat)->text(), Str("ids_ioctrltt"));
    // Mode 1 turns the line into an output and mode 0 back into an input. Going both ways shows
    // that the controls are re-enabled and not just switched off.
    Choose(In<QComboBox>(page, io_control_ids::kGpioMode), 1);
    EXPECT_FALSE(enabled(io_control_ids::kDebouncer));
    EXPECT_TRUE(enabled(io_control_ids::kOutputMode));
    Choose(In<QComboBox>(page, io_control_ids::kGpioMode), 0);
    EXPECT_TRUE(enabled(io_control_ids::kDebouncer));
    EXPECT_FALSE(enabled(io_control_ids::kOutputMode));
}

TEST_F(TriggerSheetTest, AGpioLineWithOneDirectionHasNoModeChoice)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("catalogue.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"models": [
  {"name": "SCM3000G", "default": true, "scene": "cells",
   "flags": ["Cmos", "Raw8", "TriggerSoftware", "TriggerExternal"],
   "resolutions": [[800, 600]], "pixelSize": [4.5, 4.5], "bitDepth": 8, "pattern": "GBRG",
   "gain": [100, 1600, 100], "exposure": [100, 2000000, 10000], "maxFps": 30,
   "ioLines": 3, "lineCaps": [1, 2, 2]}
]})");
    // Closing writes the buffered text to disk; the catalogue must be complete before the camera
    // is opened from it.
    file.close();
    qputenv("WRENLOX_CATALOGUE", QFile::encodeName(path));
    OpenCamera("SCM3000G");
    OpenSheet();
    CIoControlPage* page = Page<CIoControlPage>(2);
    Choose(In<QComboBox>(page, io_control_ids::kLine), 2);
    EXPECT_FALSE(In<QWidget>(page, io_control_ids::kGpioMode)->isEnabled());
    EXPECT_EQ(In<QComboBox>(page, io_control_ids::kGpioMode)->currentIndex(), 1);
    EXPECT_TRUE(In<QWidget>(page, io_control_ids::kOutputMode)->isEnabled());
    EXPECT_FALSE(In<QWidget>(page, io_control_ids::kDebouncer)->isEnabled());
    // Done by hand because the temporary folder is a local and disappears when the test body ends,
    // before the fixture's destructor would close the sheet and the camera.
    sheet.reset();
    camera->Release();
    camera = nullptr;
}

TEST_F(TriggerSheetTest, ApplyWritesTheSelectedLineAndItReadsBackOnReopening)
{
    OpenCamera("SCM2000T");
    OpenSheet();
    CIoControlPage* page = Page<CIoControlPage>(2);
    // GPIO 0 as a strobe output; the strobe is the camera's, written with line 0.
    Choose(In<QComboBox>(page, io_control_ids::kLine), 2);
    Choose(In<QComboBox>(page, io_control_ids::kGpioMode), 1);
    Choose(In<QComboBox>(page, io_control_ids::kInverter), 1);
    Choose(In<QComboBox>(page, io_control_ids::kOutputMode), 2);
    Choose(In<QComboBox>(page, io_control_ids::kStrobeMode), 0);
    Type(In<QLineEdit>(page, io_control_ids::kStrobeDelay), "250");
    Type(In<QLineEdit>(page, io_control_ids::kStrobeDuration), "4000");
    Type(In<QLineEdit>(page, io_control_ids::kCounter), "77");
    Choose(In<QComboBox>(page, io_control_ids::kCounterSource), 2);
    ASSERT_TRUE(page->OnApply());
    EXPECT_TRUE(boxes.Boxes().empty());
    // Applying also stores the index of the page, here 2, though opening later restores no more
    // than the first two.
    EXPECT_EQ(AppProfile().GetInt("IoControl", "Page", -1), 2);
    EXPECT_EQ(Io(2, 3), 1);
    EXPECT_EQ(Io(2, 32 - 1), 2);

    // From here on the values come from the camera, as the widgets that were typed into are gone.
    Reopen();
    page = Page<CIoControlPage>(2);
    Choose(In<QComboBox>(page, io_control_ids::kLine), 2);
    EXPECT_EQ(In<QComboBox>(page, io_control_ids::kGpioMode)->currentIndex(), 1);
    EXPECT_EQ(In<QComboBox>(page, io_control_ids::kInverter)->currentIndex(), 1);
    EXPECT_EQ(In<QComboBox>(page, io_control_ids::kOutputMode)->currentIndex(), 2);
    EXPECT_EQ(In<QComboBox>(page, io_control_ids::kStrobeMode)->currentIndex(), 0);
    EXPECT_EQ(In<QLineEdit>(page, io_control_ids::kStrobeDelay)->text(), "250");
    EXPECT_EQ(In<QLineEdit>(page, io_control_ids::kStrobeDuration)->text(), "4000");
    EXPECT_EQ(In<QLineEdit>(page, io_control_ids::kCounter)->text(), "77");
    EXPECT_EQ(In<QComboBox>(page, io_control_ids::kCounterSource)->currentIndex(), 2);

    // The isolated input: an empty debouncer leaves the camera's value.
    camera->IoControl(0, 12, 1234, nullptr);
    Choose(In<QComboBox>(page, io_control_ids::kLine), 0);
    Choose(In<QComboBox>(page, io_control_ids::kActivation), 1);
    Type(In<QLineEdit>(page, io_control_ids::kDebouncer), "");
    Type(In<QLineEdit>(page, io_control_ids::kTriggerDelay), "5000000");
    ASSERT_TRUE(page->OnApply());
    // The value 1234 was written to the camera directly and not through the page, so finding it
    // again shows that the empty edit caused no write. The delay and the activation of the same
    // apply did arrive.
    EXPECT_EQ(Io(0, 11), 1234);
    EXPECT_EQ(Io(0, 15), 5000000);
    EXPECT_EQ(Io(0, 9), 1);

    // Reset acts on the camera at once, without an apply. The check asks just that 77 is not there
    // and leaves the value after a reset open.
    In<QPushButton>(page, io_control_ids::kReset)->click();
    EXPECT_NE(Io(0, 21), 77);
}

TEST_F(TriggerSheetTest, ARefusedEditWritesNothingAndKeepsTheFocusOnIt)
{
    OpenCamera("SCM2000T");
    OpenSheet();
    CIoControlPage* page = Page<CIoControlPage>(2);
    Choose(In<QComboBox>(page, io_control_ids::kLine), 0);
    // 20001 is a number one above the highest accepted value, and 1a is no number, so the two take
    // different messages. The last lines of the test confirm that 20000 itself passes.
    const struct
    {
        const char* debouncer;
        const char* message;
    } rows[] = {{"20001", "ids_outofrange"}, {"1a", "ids_inputv"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.debouncer);
        boxes.Clear();
        // Valid edits are made around the bad one. If the page wrote field by field while
        // checking, the activation or the delay would already have reached the camera when the
        // debouncer is refused.
        Choose(In<QComboBox>(page, io_control_ids::kActivation), 1);
        Type(In<QLineEdit>(page, io_control_ids::kDebouncer), row.debouncer);
        Type(In<QLineEdit>(page, io_control_ids::kTriggerDelay), "700");
        Type(In<QLineEdit>(page, io_control_ids::kCounter), "9");
        EXPECT_FALSE(page->OnApply());
        ASSERT_EQ(boxes.Texts(), QStringList{Str(row.message)});
        // focusWidget names the child that would get the focus within the sheet, so the check does
        // not depend on the sheet being the active window.
        EXPECT_EQ(sheet->focusWidget(), In<QLineEdit>(page, io_control_ids::kDebouncer));
        // Nothing of the page reached the camera.
        EXPECT_EQ(Io(0, 9), 0);
        EXPECT_EQ(Io(0, 15), 0);
        EXPECT_NE(Io(0, 21), 9);
    }
    // The other edits still hold valid texts from the last pass, so correcting this one is enough
    // for the apply to succeed.
    Type(In<QLineEdit>(page, io_control_ids::kDebouncer), "20000");
    EXPECT_TRUE(page->OnApply());
    EXPECT_EQ(Io(0, 11), 20000);
}

// ---------------------------------------------------------------------------
// Advanced page

TEST_F(TriggerSheetTest, ShutterAndExposureActiveSettingsReadBackFromTheCamera)
{
    OpenCamera("SCM2000T");
    OpenSheet();
    CIoAdvancedPage* page = Page<CIoAdvancedPage>(3);
    ASSERT_TRUE(In<QWidget>(page, io_advanced_ids::kShutter)->isEnabled());
    Choose(In<QComboBox>(page, io_advanced_ids::kShutter), 1);
    Choose(In<QComboBox>(page, io_advanced_ids::kExposureActive), 0);
    EXPECT_TRUE(In<QWidget>(page, io_advanced_ids::kStartLine)->isEnabled());
    EXPECT_EQ(In<QLineEdit>(page, io_advanced_ids::kStartLine)->maxLength(), 4);
    Type(In<QLineEdit>(page, io_advanced_ids::kStartLine), "12");
    Type(In<QLineEdit>(page, io_advanced_ids::kEndLine), "880");
    ASSERT_TRUE(page->OnApply());
    EXPECT_EQ(Option(camsdk::kOptionShutterMode), 1);
    Reopen();
    page = Page<CIoAdvancedPage>(3);
    EXPECT_EQ(In<QComboBox>(page, io_advanced_ids::kShutter)->currentIndex(), 1);
    EXPECT_EQ(In<QLineEdit>(page, io_advanced_ids::kStartLine)->text(), "12");
    EXPECT_EQ(In<QLineEdit>(page, io_advanced_ids::kEndLine)->text(), "880");
    // Mode 1 leaves the lines as they are.
    Choose(In<QComboBox>(page, io_advanced_ids::kExposureActive), 1);
    EXPECT_FALSE(In<QWidget>(page, io_advanced_ids::kStartLine)->isEnabled());
    // In mode 1 the line edits are disabled and their texts are not checked, so the apply succeeds
    // and the camera keeps 12. Once mode 0 is chosen again the same x is read and refused.
    Type(In<QLineEdit>(page, io_advanced_ids::kStartLine), "x");
    ASSERT_TRUE(page->OnApply());
    EXPECT_EQ(Io(0, 47), 1);
    EXPECT_EQ(Io(0, 49), 12);
    Choose(In<QComboBox>(page, io_advanced_ids::kExposureActive), 0);
    EXPECT_FALSE(page->OnApply());
    EXPECT_EQ(boxes.Texts(), QStringList{Str("ids_inputv")});
}

TEST_F(TriggerSheetTest, TheSoftwareTriggerSwitchIsStoredAndAnnounced)
{
    OpenCamera("SCM2000T");
    OpenSheet();
    CIoAdvancedPage* page = Page<CIoAdvancedPage>(3);
    EXPECT_FALSE(In<QCheckBox>(page, io_advanced_ids::kTriggerMix)->isChecked());
    // An apply without a change must announce nothing. Messages posted by it would also turn up in
    // the list compared below.
    ASSERT_TRUE(page->OnApply());
    EXPECT_EQ(mixChanges, 0);
    In<QCheckBox>(page, io_advanced_ids::kTriggerMix)->click();
    ASSERT_TRUE(page->OnApply());
    EXPECT_EQ(TriggerMix(), 1);
    EXPECT_EQ(AppProfile().GetInt("Settings", "TriggerMix", 0), 1);
    EXPECT_EQ(mixChanges, 1);
    // The sheet posts its messages, so they are still queued at this point. Delivering this one
    // event type to this one receiver fills the list and leaves other pending events alone.
    QCoreApplication::sendPostedEvents(&main, MessageEvent::EventType());
    const std::vector<std::pair<UINT, WPARAM>> expected = {{wm::LiveFlip, 1}, {wm::LiveFlip, 2}};
    EXPECT_EQ(main.messages, expected);
}

TEST_F(TriggerSheetTest, TheSerialPortSendsAndReceivesThroughTheLoopBack)
{
    OpenCamera("SCM2000T");
    OpenSheet();
    CIoAdvancedPage* page = Page<CIoAdvancedPage>(3);
    EXPECT_FALSE(In<QWidget>(page, io_advanced_ids::kSend)->isEnabled());
    In<QCheckBox>(page, io_advanced_ids::kUartEnable)->click();
    EXPECT_TRUE(In<QWidget>(page, io_advanced_ids::kSend)->isEnabled());
    // Switching the port on takes effect at once, in the live settings and in the profile, with no
    // apply in between.
    EXPECT_EQ(uart.enable, 1);
    EXPECT_EQ(AppProfile().GetInt("Settings", "UartEnable", 0), 1);
    auto send = [&](const char* text) {
        In<QLineEdit>(page, io_advanced_ids::kTransmit)->setText(text);
        In<QPushButton>(page, io_advanced_ids::kSend)->click();
    };
    auto receive = [&] {
        In<QPushButton>(page, io_advanced_ids::kRecv)->click();
        return In<QLineEdit>(page, io_advanced_ids::kReceive)->text();
    };
    // Both hexadecimal spellings are accepted, with and without 0x. The loop-back returns the
    // bytes in the order sent and the first one is shown lowest, so 41 followed by 42 reads 4241.
    send("0x41");
    send("42");
    EXPECT_EQ(receive(), "4241");
    send("zz");
    EXPECT_EQ(boxes.Texts(), QStringList{Str("ids_inputv")});
    EXPECT_EQ(sheet->focusWidget(), In<QLineEdit>(page, io_advanced_ids::kTransmit));
    send("1FF");
    EXPECT_EQ(receive(), "00000001");
    EXPECT_EQ(receive(), "00000000");

    Choose(In<QComboBox>(page, io_advanced_ids::kBaudRate), 4);
    Choose(In<QComboBox>(page, io_advanced_ids::kLineMode), 1);
    // Rate and line mode go to the camera, the profile and the live settings as soon as they are
    // chosen; OnApply is not called in this test.
    EXPECT_EQ(Io(0, 43), 4);
    EXPECT_EQ(Io(0, 45), 1);
    EXPECT_EQ(AppProfile().GetInt("Settings", "UartBaudrate", 0), 4);
    EXPECT_EQ(AppProfile().GetInt("Settings", "UartLinemode", 0), 1);
    EXPECT_EQ(uart.baudRateIndex, 4);
    EXPECT_EQ(uart.lineMode, 1);
}

// ---------------------------------------------------------------------------
// Sequence page

TEST_F(TriggerSheetTest, TheCountMakesNumberedRowsAndRefusesWhatIsNoCount)
{
    OpenCamera("SCM2000T");
    OpenSheet();
    auto* page = Page<CSequencePage>(1);
    auto* count = In<QLineEdit>(page, CSequencePage::kCountId);
    const struct
    {
        const char* text;
        const char* message;
    } refusals[] = {{"256", "ids_outofrange"}, {"x", "ids_integerinvalid"}};
    for (const auto& r : refusals) {
        boxes.Clear();
        count->setText(r.text);
        PressReturn(count);
        EXPECT_EQ(boxes.Texts(), QStringList{Str(r.message)}) << r.text;
    }
    count->setText("4");
    // The count takes effect on Return; setting the text alone makes no rows.
    PressReturn(count);
    QTreeWidget* list = page->List();
    ASSERT_EQ(list->topLevelItemCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list->topLevelItem(i)->text(0), QString::number(i + 1));
    // Row 0 shows a fixed text for time and gain because it stands for the group's current values.
    // A new row 1 starts with an empty time that still has to be filled in.
    EXPECT_EQ(list->topLevelItem(0)->text(1), Str("ids_current"));
    EXPECT_EQ(list->topLevelItem(0)->text(2), Str("ids_current"));
    EXPECT_TRUE(list->topLevelItem(1)->text(1).isEmpty());
}

TEST_F(TriggerSheetTest, ApplyChecksTheStepsAndTheType)
{
    OpenCamera("SCM2000T");
    mode = 1;
    OpenSheet();
    auto* page = Page<CSequencePage>(1);
    auto* count = In<QLineEdit>(page, CSequencePage::kCountId);
    auto* type = In<QComboBox>(page, CSequencePage::kTypeId);
    ASSERT_EQ(type->count(), 3);
    // A type other than off needs steps; the frame keeps its mode.
    Choose(type, 2);
    // With no rows yet, type 2 is refused. The mode preset to 1 must survive, which shows that the
    // check runs before anything is handed to the frame.
    EXPECT_FALSE(page->OnApply());
    EXPECT_EQ(boxes.Texts(), QStringList{Str("ids_inputv")});
    EXPECT_EQ(mode, 1);

    count->setText("3");
    PressReturn(count);
    boxes.Clear();
    // Rows exist now, but row 1 has no time. It is the first row that needs its own, as row 0 uses
    // the current values and a later row may fall back on the one before it.
    EXPECT_FALSE(page->OnApply());
    EXPECT_EQ(boxes.Texts(), QStringList{Str("ids_exptimeempty")});

    // Row 1 gets a time and a gain; row 2 may stay without either.
    AppProfile().DeleteSection("Sequencer");
    StoreSavedSequences(AppProfile(), {SequenceItem{"a", {{0, 0, 0}, {1000, 100, 0}, {0, 0, 0}}}});
    // The stored list is replaced first and the sheet reopened afterwards, so that the new page
    // loads it and the first preset is the one just stored.
    Reopen();
    page = Page<CSequencePage>(1);
    page->OnPresetCommand(ID_SEQUENCE_FIRST);
    // Writing into the cell goes round the gain dialog and its check, so the apply itself has to
    // notice that 12a is no number.
    page->List()->topLevelItem(1)->setText(2, "12a");
    boxes.Clear();
    EXPECT_FALSE(page->OnApply());
    EXPECT_EQ(boxes.Texts(), QStringList{Str("ids_inputv")});
    page->List()->topLevelItem(1)->setText(2, "100");
    EXPECT_TRUE(page->OnApply());

    // A stored time the camera cannot take: the range is filled in as values.
    StoreSavedSequences(AppProfile(), {SequenceItem{"long", {{0, 0, 0}, {9000000, 100, 0}}}});
    Reopen();
    page = Page<CSequencePage>(1);
    page->OnPresetCommand(ID_SEQUENCE_FIRST);
    boxes.Clear();
    EXPECT_FALSE(page->OnApply());
    // The stored time is 9000000 microseconds against a longest time of 5000000. The expected text
    // is built with the same formatter the limits go through, so it follows any change in how
    // times are written.
    const QString range = FillTextFields(Str("ids_exptimeoutofrange"),
                                         {FormatExposureTime(50, u'.'), FormatExposureTime(5000000, u'.')});
    EXPECT_EQ(boxes.Texts(), QStringList{range});
}

TEST_F(TriggerSheetTest, TheCameraSequencerGetsTheStepsOnceAndTheGroupTheirCount)
{
    OpenCamera("SCM2000T");
    // A zero time or gain in a later step means the value of the step before. Step 2 therefore
    // runs with 1000 and 100, and step 3 with its own 2000 and the inherited 100.
    const std::vector<SequenceStep> steps = {{0, 0, 0}, {1000, 100, 0}, {0, 0, 500}, {2000, 0, 0}};
    StoreSavedSequences(AppProfile(), {SequenceItem{"four", steps}});
    OpenSheet();
    auto* page = Page<CSequencePage>(1);
    page->OnPresetCommand(ID_SEQUENCE_FIRST);
    EXPECT_EQ(page->List()->topLevelItem(2)->text(3), "500ms");
    Choose(In<QComboBox>(page, CSequencePage::kTypeId), 2);
    ASSERT_TRUE(page->OnApply());
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(Option(51), 1);
    EXPECT_EQ(Option(52), 4);
    // The low part of the option is the step and the high bits select what is set: 0x1000000 the
    // time, 0x2000000 the gain. Zeros are already resolved here. Step 0 is left out, as it stands
    // for the current values.
    const std::pair<unsigned, int> expected[] = {{1 | 0x1000000u, 1000}, {1 | 0x2000000u, 100},
                                                 {2 | 0x1000000u, 1000}, {2 | 0x2000000u, 100},
                                                 {3 | 0x1000000u, 2000}, {3 | 0x2000000u, 100}};
    for (const auto& [option, value] : expected)
        EXPECT_EQ(Option(option), value) << std::hex << option;
    // The live sequence and the stored one keep the zeros as entered, so a step that inherits its
    // values still does so after a reload.
    EXPECT_TRUE(SameSteps(active.steps, steps));
    // The applied sequence is stored under the model's name and has no name of its own, which sets
    // it apart from the presets in the library. The dereference relies on the apply having written
    // the entry.
    const std::vector<SequenceItem> stored = ReadSequenceList(*AppProfile().GetBinary("Sequencer", "SCM2000T"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored[0].name.isEmpty());
    EXPECT_TRUE(SameSteps(stored[0].steps, steps));
    EXPECT_EQ(appliedSteps, std::vector<unsigned>{4});

    // Nothing changed: the camera is left alone.
    camera->SetOption(52, 7);
    ASSERT_TRUE(page->OnApply());
    // 7 is a marker that differs from the real count of 4. Had the second apply written the steps
    // again, the option would read 4.
    EXPECT_EQ(Option(52), 7);
}

TEST_F(TriggerSheetTest, CellsTheTypeDoesNotUseAreGrey)
{
    OpenCamera("SCM2000T");
    OpenSheet();
    auto* page = Page<CSequencePage>(1);
    CMFCListCtrlSequence* list = page->List();
    const struct
    {
        int type;
        // With type 0 nothing but the number is usable, type 1 uses every column, and type 2 has
        // no use for the delay. Row 0's time and gain stay grey in all three.
        bool grey[4]; // row 1's columns
    } rows[] = {{0, {false, true, true, true}}, {1, {false, false, false, false}}, {2, {false, false, false, true}}};
    for (const auto& row : rows) {
        Choose(In<QComboBox>(page, CSequencePage::kTypeId), row.type);
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(list->IsGreyCell(1, column), row.grey[column]) << row.type << " " << column;
        EXPECT_TRUE(list->IsGreyCell(0, 1));
        EXPECT_TRUE(list->IsGreyCell(0, 2));
    }
}

TEST_F(TriggerSheetTest, TheDelayDialogTakesSecondsWithAFractionAndMilliseconds)
{
    OpenCamera("SCM2000T");
    OpenSheet();
    auto* page = Page<CSequencePage>(1);
    auto* count = In<QLineEdit>(page, CSequencePage::kCountId);
    count->setText("2");
    PressReturn(count);
    // Armed before the double click, because that call does not return until the dialog is closed.
    // The refused x must leave the dialog open, so the same run can correct it and accept again.
    WhenModal([this](QDialog* dialog) {
        In<QLineEdit>(dialog, CDelayDlg::kSecondsId)->setText("x");
        dialog->accept();
        EXPECT_EQ(boxes.Texts(), QStringList{Str("ids_inputv")});
        EXPECT_TRUE(dialog->isVisible());
        In<QLineEdit>(dialog, CDelayDlg::kSecondsId)->setText("1.5");
        In<QLineEdit>(dialog, CDelayDlg::kMillisecondsId)->setText("20");
        dialog->accept();
    });
    page->OnListDoubleClick(0, 3);
    // 1.5 seconds plus 20 milliseconds make 1520, shown as 1s520ms and stored below as a delay of
    // 1520.
    EXPECT_EQ(page->List()->topLevelItem(0)->text(3), "1s520ms");
    WhenModal([](QDialog* dialog) {
        In<QLineEdit>(dialog, CGainDlg::kEditId)->setText("250");
        dialog->accept();
    });
    page->OnListDoubleClick(1, 2);
    EXPECT_EQ(page->List()->topLevelItem(1)->text(2), "250");
    // A camera whose longest time is below 10 s takes milliseconds.
    WhenModal([](QDialog* dialog) {
        EXPECT_TRUE(qobject_cast<CExposureTimeDlg*>(dialog));
        // The edit takes milliseconds while the step holds microseconds, so 2.5 is stored as 2500.
        In<QLineEdit>(dialog, CExposureTimeDlg::kEditId)->setText("2.5");
        dialog->accept();
    });
    page->OnListDoubleClick(1, 1);
    EXPECT_EQ(page->List()->topLevelItem(1)->text(1), "2.5ms");
    ASSERT_TRUE(page->OnApply());
    EXPECT_EQ(active.steps.size(), 2u);
    EXPECT_EQ(active.steps[1].exposure, 2500u);
    EXPECT_EQ(active.steps[1].gain, 250u);
    EXPECT_EQ(active.steps[0].delay, 1520u);
    // Row 0's time and gain are the group's.
    page->OnListDoubleClick(0, 2);
    // No handler is armed for this double click. It has to return without opening a dialog, as
    // nothing would be there to close one.
    EXPECT_EQ(page->List()->topLevelItem(0)->text(2), Str("ids_current"));
}

TEST_F(TriggerSheetTest, PresetMenuSavesLoadsRenamesAndRemoves)
{
    OpenCamera("SCM2000T");
    StoreSavedSequences(AppProfile(), {SequenceItem{"Seq", {{0, 0, 0}, {3000, 200, 0}}}});
    OpenSheet();
    auto* page = Page<CSequencePage>(1);
    page->OnPresetCommand(ID_SEQUENCE_FIRST);
    EXPECT_EQ(page->List()->topLevelItemCount(), 2);
    EXPECT_EQ(page->List()->topLevelItem(1)->text(2), "200");

    // Save under a name with "&": the menu shows it as given.
    WhenModal([](QDialog* dialog) {
        In<QLineEdit>(dialog, CSequenceNameDlg::kEditId)->setText("R&D");
        dialog->accept();
    });
    page->OnPresetCommand(ID_SEQUENCE_SAVE);
    ASSERT_EQ(page->Library().size(), 2u);
    std::vector<SequenceItem> stored;
    // Read from the profile again to show that Save stores the library at once, without an apply
    // of the sheet.
    LoadSavedSequences(AppProfile(), stored);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].name, "R&D");
    QMenu* menu = page->PresetButton()->OnShowMenu();
    const QList<QAction*> actions = menu->actions();
    // Two commands, a separator and one entry for each of the two stored sequences.
    ASSERT_EQ(actions.size(), 5);
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[4]->text(), "R&&D");
    // A preset's command id is the first id plus its position in the library, so the order of the
    // library and of the menu have to agree.
    EXPECT_EQ(actions[4]->data().toUInt(), ID_SEQUENCE_FIRST + 1);

    // Management: the own name again is fine, another one's is not, case counts.
    auto rename = [](QDialog* manager, int row, const QString& name, bool refused) {
        auto* list = In<QTreeWidget>(manager, CSequenceManDlg::kListId);
        list->clearSelection();
        list->topLevelItem(row)->setSelected(true);
        // The name dialog opens on top of the manager, so a second handler is armed before the
        // click that opens it and blocks.
        WhenModal([name, refused](QDialog* dialog) {
            In<QLineEdit>(dialog, CSequenceNameDlg::kEditId)->setText(name);
            dialog->accept();
            // A refused name leaves the dialog open. It must be rejected here, or the click on
            // Rename would not return and the manager could not go on.
            if (refused) {
                EXPECT_TRUE(dialog->isVisible());
                dialog->reject();
            }
        });
        In<QPushButton>(manager, CSequenceManDlg::kRenameId)->click();
    };
    WhenModal([&](QDialog* manager) {
        EXPECT_FALSE(In<QWidget>(manager, CSequenceManDlg::kRenameId)->isEnabled());
        rename(manager, 0, "Seq", false);
        rename(manager, 0, "R&D", true);
        EXPECT_EQ(boxes.Texts(), QStringList{Str("ids_errsamename")});
        // The spelling seq next to an existing Seq is accepted, since names are compared with
        // regard to case.
        rename(manager, 1, "seq", false);
        auto* list = In<QTreeWidget>(manager, CSequenceManDlg::kListId);
        EXPECT_EQ(list->topLevelItem(1)->text(1), "seq");
        list->clearSelection();
        list->topLevelItem(0)->setSelected(true);
        In<QPushButton>(manager, CSequenceManDlg::kRemoveId)->click();
        EXPECT_EQ(list->topLevelItemCount(), 1);
        // Renaming and removing work on the manager's own copy. Rejecting drops it, so the library
        // keeps both entries under their old names; the second run accepts, and there the removal
        // lasts.
        manager->reject();
    });
    page->OnPresetCommand(ID_SEQUENCE_MANAGEMENT);
    LoadSavedSequences(AppProfile(), stored);
    ASSERT_EQ(stored.size(), 2u); // Cancel kept the library
    EXPECT_EQ(stored[0].name, "Seq");

    WhenModal([&](QDialog* manager) {
        auto* list = In<QTreeWidget>(manager, CSequenceManDlg::kListId);
        list->topLevelItem(0)->setSelected(true);
        In<QPushButton>(manager, CSequenceManDlg::kRemoveId)->click();
        manager->accept();
    });
    page->OnPresetCommand(ID_SEQUENCE_MANAGEMENT);
    ASSERT_EQ(page->Library().size(), 1u);
    EXPECT_EQ(page->Library()[0].name, "R&D");
}

TEST_F(TriggerSheetTest, SaveDoesNothingWithAFullLibrary)
{
    OpenCamera("SCM2000T");
    std::vector<SequenceItem> full(kSequenceLibraryMax, SequenceItem{"s", {{0, 0, 0}, {1000, 100, 0}}});
    for (std::size_t i = 0; i < full.size(); ++i)
        full[i].name = QString::number(i);
    StoreSavedSequences(AppProfile(), full);
    OpenSheet();
    auto* page = Page<CSequencePage>(1);
    // Puts a usable sequence on the page first, so that the full library is what keeps Save from
    // going on.
    page->OnPresetCommand(ID_SEQUENCE_FIRST);
    page->OnPresetCommand(ID_SEQUENCE_SAVE); // no dialog comes up
    EXPECT_EQ(page->Library().size(), std::size_t(kSequenceLibraryMax));
    // The three fixed menu entries, separator included, plus one entry for each stored sequence.
    EXPECT_EQ(page->PresetButton()->OnShowMenu()->actions().size(), 3 + kSequenceLibraryMax);
}

// ---------------------------------------------------------------------------
// Output page

TEST_F(TriggerSheetTest, RawFramesAreAlwaysSavedAsDngAndApplyStoresTheNaming)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    OpenCamera("SCM2000T");
    // Set between opening the camera and opening the sheet, so that the page is built for raw
    // frames from the start.
    context.captureFormat = 1;
    OpenSheet();
    auto* page = Page<COutputPage>(0);
    for (int id : {COutputPage::kVideoRadio, COutputPage::kWindowRadio, COutputPage::kDiskRadio})
        EXPECT_FALSE(In<QWidget>(page, id)->isEnabled()) << id;
    EXPECT_TRUE(In<QRadioButton>(page, COutputPage::kDiskRadio)->isChecked());
    auto* types = In<QComboBox>(page, COutputPage::kFileType);
    ASSERT_EQ(types->count(), 1);
    EXPECT_EQ(types->itemText(0), "dng (DNG)");
    Type(In<QLineEdit>(page, COutputPage::kFolder), folder.path());
    Type(In<QLineEdit>(page, COutputPage::kPrefix), "raw");
    ASSERT_TRUE(page->OnApply());
    // The default of -1 tells a stored 0 from an entry that was not written.
    EXPECT_EQ(AppProfile().GetInt("Auto", "seqmode", -1), 0);
    EXPECT_EQ(AppProfile().GetString("Auto", "Path"), folder.path());
    EXPECT_EQ(AppProfile().GetString("titleext", "title"), "raw");
    EXPECT_EQ(AppProfile().GetString("titleext", "ext"), "dng");
}

TEST_F(TriggerSheetTest, ShowingModesWriteOnlyTheNumberingAndTheMode)
{
    OpenCamera("SCM2000T");
    // This mode is a local that hides the fixture's member of the same name; the live value to
    // check is sequence.seqMode.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        // Cleared on each pass, so that what the first mode stored cannot satisfy the checks of
        // the second.
        AppProfile().DeleteSection("Auto");
        AppProfile().DeleteSection("titleext");
        OpenSheet();
        auto* page = Page<COutputPage>(0);
        In<QRadioButton>(page, mode == 0 ? COutputPage::kVideoRadio : COutputPage::kWindowRadio)->click();
        EXPECT_FALSE(In<QWidget>(page, COutputPage::kPrefix)->isEnabled());
        // Plants a text in the disabled edit. The apply must succeed and leave it out of the
        // profile, because these two modes save no files.
        Type(In<QLineEdit>(page, COutputPage::kPrefix), "unused");
        ASSERT_TRUE(page->OnApply());
        EXPECT_EQ(AppProfile().GetInt("Auto", "seqmode", -1), mode);
        EXPECT_FALSE(AppProfile().GetBinary("titleext", "title").has_value() &&
                     AppProfile().GetString("titleext", "title") == "unused");
        EXPECT_EQ(AppProfile().GetString("Auto", "Path"), QString());
        EXPECT_EQ(sequence.seqMode.load(), mode);
        sheet.reset();
    }
}

TEST_F(TriggerSheetTest, TheSampleShowsTheNumberAndAnInvalidPrefixIsRefused)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    OpenCamera("SCM2000T");
    OpenSheet();
    auto* page = Page<COutputPage>(0);
    In<QRadioButton>(page, COutputPage::kDiskRadio)->click();
    Type(In<QLineEdit>(page, COutputPage::kFolder), folder.path());
    Choose(In<QComboBox>(page, COutputPage::kNameFormat), 6);
    auto* box = In<QCheckBox>(page, COutputPage::kNumberBox);
    EXPECT_TRUE(box->isEnabled());
    // With the box off, the sample starts at 1 whatever the number edit says, hence trig0001.
    // Clicking the box on takes the 5 and gives trig0005. setChecked emits no clicked signal,
    // whereas click does.
    box->setChecked(false);
    Type(In<QLineEdit>(page, COutputPage::kNumber), "5");
    Type(In<QLineEdit>(page, COutputPage::kPrefix), "trig");
    auto* sample = In<QLabel>(page, COutputPage::kSample);
    EXPECT_TRUE(sample->text().endsWith("trig0001.tif")) << sample->text().toStdString();
    box->click();
    EXPECT_TRUE(sample->text().endsWith("trig0005.tif")) << sample->text().toStdString();

    Type(In<QLineEdit>(page, COutputPage::kPrefix), "a:b");
    // The bad prefix is reported while typing, and the sample keeps its last valid name. The apply
    // then reports it a second time and fails.
    EXPECT_EQ(boxes.Texts(), QStringList{Str("ids_filenr")});
    EXPECT_TRUE(sample->text().endsWith("trig0005.tif"));
    boxes.Clear();
    EXPECT_FALSE(page->OnApply());
    EXPECT_EQ(boxes.Texts(), QStringList{Str("ids_filenr")});

    Type(In<QLineEdit>(page, COutputPage::kPrefix), "trig");
    // A folder that cannot be made is refused.
    QFile blocker(folder.filePath("file"));
    // A regular file stands where the path needs a folder, so creating file/sub below it fails
    // whatever the user's rights are.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Type(In<QLineEdit>(page, COutputPage::kFolder), folder.filePath("file/sub"));
    boxes.Clear();
    EXPECT_FALSE(page->OnApply());
    // The system's reason, in its own box.
    EXPECT_EQ(boxes.Texts().size(), 1);
    // The refused apply must not have stored the number either, so the entry is still missing and
    // the default 0 comes back.
    EXPECT_EQ(AppProfile().GetInt("Sequence", "SeqStart", 0), 0);
    // A text that names no folder.
    Type(In<QLineEdit>(page, COutputPage::kFolder), "  ");
    boxes.Clear();
    EXPECT_FALSE(page->OnApply());
    EXPECT_EQ(boxes.Texts(), QStringList{Str("ids_invaliddir")});
    EXPECT_EQ(sheet->focusWidget(), In<QLineEdit>(page, COutputPage::kFolder));
    EXPECT_EQ(AppProfile().GetInt("Sequence", "SeqStart", 0), 0);
    Type(In<QLineEdit>(page, COutputPage::kFolder), folder.path());
    ASSERT_TRUE(page->OnApply());
    // The number and its box go to the Sequence section, whereas the name format goes to Auto. The
    // default of -1 used below for Auto's own SeqStart shows that this entry stayed unwritten.
    EXPECT_EQ(AppProfile().GetInt("Sequence", "SeqStart", 0), 5);
    EXPECT_EQ(AppProfile().GetInt("Sequence", "SeqEnable", 0), 1);
    // The wizard's numbering is another one.
    EXPECT_EQ(AppProfile().GetInt("Auto", "SeqStart", -1), -1);
    EXPECT_EQ(AppProfile().GetInt("Auto", "filenameFormat", -1), 6);
}

} // namespace
