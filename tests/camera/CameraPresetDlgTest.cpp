// The preset group and its manager on a simulated camera of the SDK: saving,
// loading and overwriting presets, when the factory item may be loaded, and the
// manager's working copy with its files.

#include "camera/CameraPresetDlg.h"
#include "camera/PresetManDlg.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/WrenloxExports.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "tests/libs/SdkLibrary.h"
#include "tests/support/TestEnvironment.h"
#include "view/VideoFrame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

SdkLibrary& CameraPresetDlgWrenlox()
{
    // Loaded on first use and kept until the process ends, so code and objects from the library
    // stay valid across all tests.
    static SdkLibrary library("libwrenlox.so");
    return library;
}

// Looks the text up in the table the dialogs use, so the expectations do not repeat the wording.
QString CameraPresetDlgText(const char* key) { return parlo_string(QString::fromLatin1(key)); }

// Answers the next modal dialog of type T with `act`, once it shows.
template <class T>
void CameraPresetDlgAnswerDialog(std::function<void(T&)> act)
{
    // The function is held in a shared object because it has to schedule itself again from inside
    // its own body.
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [act, attempt] {
        // The cast gives null both when no modal dialog is open and when the open one has another
        // type; in either case it tries again after 10 ms.
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // The tries hold themselves through `attempt`; the one that finds the
            // dialog (a copy the timer owns) ends that hold.
            *attempt = nullptr;
            act(*dialog);
            return;
        }
        QTimer::singleShot(10, *attempt);
    };
    // The first try runs from an event loop, normally the one the modal dialog starts. Call this
    // before the code that opens the dialog, as that code does not return until the dialog is
    // closed.
    QTimer::singleShot(0, *attempt);
}

// Types the names into a name dialog one after another, pressing OK each time;
// the dialog is cancelled if it is still open after the last one.
void AnswerNames(QStringList names)
{
    CameraPresetDlgAnswerDialog<CNameDlg>([names](CNameDlg& dialog) {
        for (const QString& name : names) {
            dialog.NameEdit()->setText(name);
            // A refused name leaves the dialog visible and the next one is tried; an accepted name
            // closes it, and the rest are not used.
            dialog.accept();
            if (!dialog.isVisible())
                return;
        }
        // Without this a dialog that refused each name would stay open and the test would never
        // get past it.
        dialog.reject();
    });
}

// Owns the simulated camera and the preset group built on it. The group receives pointers to the
// fixture's fields, so a test changes what the group sees by changing those fields.
class PresetGroupTest : public testing::Test
{
protected:
    PresetGroupTest()
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        // Answers each message box with OK at once and notes its text, so no box waits for a user
        // and tests can check which messages appeared, in order.
        SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes << r.text;
            return IDOK;
        });
        g_liveSourceValues.triggerState = 0;
    }
    ~PresetGroupTest() override
    {
        // The handler captures this object, so it is removed first. The group goes before the
        // interface and the camera it works with, and the camera's own reference is released last.
        SetMessageBoxHandler({});
        group.reset();
        presets.reset();
        if (camera)
            camera->Release();
        g_liveSourceValues.triggerState = 0;
        qunsetenv("WRENLOX_CATALOGUE");
    }

    // ASSERT macros only leave the function they stand in, so callers wrap this in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void Open(const char* name, std::int32_t cameraKind = CameraKindSdk)
    {
        auto open = CameraPresetDlgWrenlox().entry<WrenloxOpenFn>("Wrenlox_Open");
        ASSERT_TRUE(open) << CameraPresetDlgWrenlox().error();
        // The simulated model is taken from the environment, so it must be set before the camera
        // is opened.
        setenv("WRENLOX_MODELS", name, 1);
        camera = open(nullptr);
        ASSERT_TRUE(camera);
        // A model without presets fails here and leaves the reference empty. Otherwise the stored
        // presets are cleared, so each test starts with none.
        if (camera->QueryInterface(camsdk::kIidCameraPresets, presets.out()) >= 0)
            presets->SetPresets(nullptr, 0);
        object = camera;
        kind = cameraKind;
        CameraState state;
        state.kind = &kind;
        state.camera = &object;
        state.busyBits = &busy;
        group = std::make_unique<CCameraPresetDlg>(state);
        // The controls must exist before the initialisation fills and enables them.
        group->CreateControls();
        group->InitCameraDialog(group->TemplateName());
    }

    QComboBox* Combo() const { return group->findChild<QComboBox*>(QString::number(CCameraPresetDlg::kComboId)); }
    QPushButton* Button(int id) const { return group->findChild<QPushButton*>(QString::number(id)); }
    QStringList Items() const
    {
        QStringList items;
        for (int i = 0; i < Combo()->count(); ++i)
            items << Combo()->itemText(i);
        return items;
    }
    void Choose(int index)
    {
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand.
        Combo()->setCurrentIndex(index);
        emit Combo()->activated(index);
    }
    void Busy(std::uint32_t bits, bool on)
    {
        // The bits change before the group is told, so it finds the new value when it reads the
        // state. With busy at 0x1, adding 0x4 gives 0x5 and clearing it gives 0x1 again.
        busy = on ? busy | bits : busy & ~bits;
        group->OnCaptureStateChanged(on, bits);
    }
    void Save(const QStringList& names)
    {
        // The answer is queued first because OnSave blocks in its dialog until that is closed.
        AnswerNames(names);
        group->OnSave();
    }
    // Reads the camera directly instead of the combo box, which shows what was really stored.
    QStringList CameraNames() const
    {
        QStringList names;
        for (int i = 0; i < presets->GetCount(); ++i) {
            CameraPreset p;
            presets->GetPreset(unsigned(i), p.bytes.data());
            names << p.Name();
        }
        return names;
    }
    // Tests compare values read back from the camera with each other, so they need not assume that
    // it took a requested value exactly.
    std::pair<unsigned, unsigned short> ExposureAndGain() const
    {
        unsigned time = 0;
        unsigned short gain = 0;
        camera->GetExposureTime(&time);
        camera->GetGain(&gain);
        return {time, gain};
    }

    // Holds the reference that opening returned; the destructor gives it back.
    camsdk::ICameraDevice* camera = nullptr;
    camsdk::CameraRef<camsdk::ICameraPresets> presets;
    void* object = nullptr;
    std::int32_t kind = CameraKindNone;
    std::uint32_t busy = 0;
    std::unique_ptr<CCameraPresetDlg> group;
    QStringList boxes;
};

TEST_F(PresetGroupTest, SavedPresetsFollowTheFactoryItemAndNamesStayUnique)
{
    ASSERT_NO_FATAL_FAILURE(Open("SCM1200C"));
    EXPECT_EQ(Items(), QStringList{CameraPresetDlgText("ids_fset")});
    EXPECT_TRUE(Button(CCameraPresetDlg::kManagementId)->isEnabled());
    // The factory item is selected at this point, and it cannot be overwritten.
    EXPECT_FALSE(Button(CCameraPresetDlg::kOverwriteId)->isEnabled());

    // The blanks around the name are trimmed, as the next check shows.
    Save({QStringLiteral("  Day  ")});
    EXPECT_EQ(Items(), (QStringList{CameraPresetDlgText("ids_fset"), QStringLiteral("Day")}));
    EXPECT_TRUE(boxes.isEmpty());

    // The same name and the factory item's text are refused while the dialog stays.
    Save({QStringLiteral("Day"), CameraPresetDlgText("ids_fset"), QString(200, u'n')});
    EXPECT_EQ(boxes, (QStringList{CameraPresetDlgText("ids_errsamename"), CameraPresetDlgText("ids_errsamename")}));
    // The first two names bring one box each, and the third is accepted but cut from 200 to 127
    // characters.
    EXPECT_EQ(CameraNames(), (QStringList{QStringLiteral("Day"), QString(127, u'n')}));
}

TEST_F(PresetGroupTest, LoadBringsBackAPresetAndOverwriteStoresTheCurrentValues)
{
    ASSERT_NO_FATAL_FAILURE(Open("SCM1200C"));
    ASSERT_GE(camera->SetExposureTime(20000), 0);
    ASSERT_GE(camera->SetGain(150), 0);
    Save({QStringLiteral("Day")});
    const auto day = ExposureAndGain();

    // Moves the camera away from the saved values, so that the load has something to bring back.
    ASSERT_GE(camera->SetExposureTime(50000), 0);
    ASSERT_GE(camera->SetGain(300), 0);
    // Item 0 is the factory item, so the first stored preset is item 1.
    Choose(1);
    EXPECT_TRUE(Button(CCameraPresetDlg::kLoadId)->isEnabled());
    group->OnLoad();
    EXPECT_EQ(ExposureAndGain(), day);

    ASSERT_GE(camera->SetExposureTime(70000), 0);
    const auto overwritten = ExposureAndGain();
    // Overwriting stores the 70000 set just before. The time is then changed to 10000, so a load
    // that did nothing would be noticed.
    group->OnOverwrite();
    ASSERT_GE(camera->SetExposureTime(10000), 0);
    group->OnLoad();
    EXPECT_EQ(ExposureAndGain(), overwritten);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(PresetGroupTest, TheFactoryItemIsLoadedOnlyWhileNothingCaptures)
{
    ASSERT_NO_FATAL_FAILURE(Open("SCM1200C"));
    Save({QStringLiteral("Day")});
    QPushButton* load = Button(CCameraPresetDlg::kLoadId);
    // Recording, a still pending, timed capture, broadcasting.
    for (std::uint32_t bits : {0x1u, 0x4u, 0x8u, 0x10u}) {
        SCOPED_TRACE(bits);
        Busy(bits, true);
        // Choosing the item makes the group work out the Load button again from the current busy
        // bits.
        Choose(0);
        EXPECT_FALSE(load->isEnabled());
        Choose(1); // a stored preset loads at any time
        EXPECT_TRUE(load->isEnabled());
        Busy(bits, false);
        Choose(0);
        EXPECT_TRUE(load->isEnabled());
    }
    // A trigger state other than 0 blocks the factory item too, without any busy bit set.
    g_liveSourceValues.triggerState = 2;
    Choose(0);
    EXPECT_FALSE(load->isEnabled());
    g_liveSourceValues.triggerState = 0;

    // Live stacking disables it as it starts; choosing the item again enables it.
    Choose(0);
    Busy(0x200, true);
    EXPECT_FALSE(load->isEnabled());
    Choose(0);
    EXPECT_TRUE(load->isEnabled());
}

TEST_F(PresetGroupTest, ThePresetInterfaceIsReleasedAfterEachUse)
{
    ASSERT_NO_FATAL_FAILURE(Open("SCM1200C"));
    const auto references = [this] {
        // Release returns the count that remains, so taking and giving back one reference reads
        // the current count: with 2 held it goes to 3 and returns 2.
        camera->AddRef();
        return camera->Release();
    };
    const unsigned before = references();
    Save({QStringLiteral("Day")});
    Choose(1);
    group->OnLoad();
    group->OnOverwrite();
    // Only closes the manager with OK; it is queued first because OnManagement waits for it.
    CameraPresetDlgAnswerDialog<CPresetManDlg>([](CPresetManDlg& manager) { manager.accept(); });
    group->OnManagement();
    group->RefreshPresets(0);
    EXPECT_EQ(references(), before);
}

TEST_F(PresetGroupTest, ACameraWithoutPresetsOffersTheFactoryItemOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("catalogue.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"models": [
  {"name": "NOPRESET", "default": true, "scene": "cells", "flags": ["Cmos", "Raw8"], "presets": false,
   "resolutions": [[640, 480]], "pixelSize": [4.5, 4.5], "bitDepth": 8, "pattern": "RGGB",
   "gain": [100, 2400, 100], "exposure": [50, 5000000, 10000], "maxFps": 30}]})");
    // Closing writes the buffered text to disk before the library reads the file.
    file.close();
    // Must be set before Open, as the model named there exists only in this catalogue. The
    // destructor removes the variable for later tests.
    qputenv("WRENLOX_CATALOGUE", QFile::encodeName(path));
    ASSERT_NO_FATAL_FAILURE(Open("NOPRESET"));
    ASSERT_FALSE(presets);
    EXPECT_EQ(Items(), QStringList{CameraPresetDlgText("ids_fset")});
    EXPECT_FALSE(Button(CCameraPresetDlg::kManagementId)->isEnabled());
    EXPECT_TRUE(Button(CCameraPresetDlg::kSaveId)->isEnabled());
    // The commands do nothing: no dialog opens, no box shows.
    group->OnSave();
    group->OnLoad();
    group->OnManagement();
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(PresetGroupTest, ANetworkCameraLeavesTheComboEmpty)
{
    // The same model as in the other tests, presets included; only the camera kind differs, so the
    // kind alone empties the group.
    ASSERT_NO_FATAL_FAILURE(Open("SCM1200C", CameraKindNetwork));
    EXPECT_EQ(Combo()->count(), 0);
    EXPECT_FALSE(Combo()->isEnabled());
    for (int id : {CCameraPresetDlg::kSaveId, CCameraPresetDlg::kLoadId, CCameraPresetDlg::kOverwriteId,
                   CCameraPresetDlg::kManagementId})
        EXPECT_FALSE(Button(id)->isEnabled()) << id;
}

TEST_F(PresetGroupTest, TheManagerEditsACopyUntilOk)
{
    ASSERT_NO_FATAL_FAILURE(Open("SCM1200C"));
    Save({QStringLiteral("Day")});
    Save({QStringLiteral("Night")});
    Save({QStringLiteral("Dusk")});
    const QStringList stored{QStringLiteral("Day"), QStringLiteral("Night"), QStringLiteral("Dusk")};
    ASSERT_EQ(CameraNames(), stored);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("edited.pgt"));
    {
        // The manager works on its own list, read from the camera when it is made; each block
        // below starts again from what the camera holds.
        CPresetManDlg manager(presets.get());
        manager.SelectRow(0);
        // The unchanged name closes at once; another preset's name is refused; the
        // factory item's text is a fine name here.
        AnswerNames({QStringLiteral("Day")});
        manager.Rename();
        EXPECT_TRUE(boxes.isEmpty());
        // "Night" belongs to another row and brings the one box; the second text is then taken as
        // the new name of row 0.
        AnswerNames({QStringLiteral("Night"), CameraPresetDlgText("ids_fset")});
        manager.Rename();
        EXPECT_EQ(boxes, QStringList{CameraPresetDlgText("ids_errsamename")});
        manager.SelectRow(2);
        // Row 2 moves up, giving the renamed preset, Dusk, Night. Removing row 0 leaves Dusk,
        // Night, and that order is what gets exported.
        manager.MoveUp();
        manager.SelectRow(0);
        manager.Remove();
        EXPECT_EQ(manager.List()->topLevelItemCount(), 2);
        manager.Export(file);
        manager.reject();
    }
    EXPECT_EQ(CameraNames(), stored); // Cancel left the camera alone

    {
        CPresetManDlg manager(presets.get());
        manager.Import(file);
        // The import replaces the list: the three presets read from the camera give way to the two
        // in the file.
        ASSERT_EQ(manager.Presets().size(), 2u);
        EXPECT_EQ(manager.Presets()[0].Name(), QStringLiteral("Dusk"));
        EXPECT_EQ(manager.Presets()[1].Name(), QStringLiteral("Night"));
        manager.reject();
    }
    EXPECT_EQ(CameraNames(), stored);

    {
        CPresetManDlg manager(presets.get());
        for (int i = 0; i < 3; ++i) {
            // The rows below move up after each removal, so taking row 0 three times empties the
            // list.
            manager.SelectRow(0);
            manager.Remove();
        }
        // OK writes the list back even when it is empty, which clears the camera.
        manager.accept();
    }
    EXPECT_TRUE(CameraNames().isEmpty());
}

TEST_F(PresetGroupTest, TheManagerRefusesFilesOfAnotherModelAndTellsWhy)
{
    ASSERT_NO_FATAL_FAILURE(Open("SCM1200C"));
    Save({QStringLiteral("Day")});
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.pgt"));
    // The file is readable and holds no presets, but it carries another model name, so the name
    // alone must cause the refusal.
    ASSERT_EQ(WriteCameraPresets({}, other, ModelNameBuffer(QStringLiteral("SCM1200C@WBRGB"))), 0);
    CPresetManDlg manager(presets.get());
    manager.Import(other);
    manager.Import(dir.filePath(QStringLiteral("missing.pgt")));
    manager.Export(dir.filePath(QStringLiteral("no/folder/x.pgt")));
    EXPECT_EQ(boxes, (QStringList{CameraPresetDlgText("ids_errmode"), CameraPresetDlgText("ids_erropenfile"), CameraPresetDlgText("ids_erropenfile")}));
    // Failed imports leave the working list as it was, with the one preset read from the camera.
    EXPECT_EQ(manager.Presets().size(), 1u);
}

} // namespace
