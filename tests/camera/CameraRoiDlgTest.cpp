// The region group on a simulated camera of the SDK without a live window: the
// numeric region dialog's checks, the preset menu and its commands, the region
// preset manager and when the group's buttons are usable.

#include "camera/CameraRoiDlg.h"
#include "core/ProgramSettings.h"
#include "core/LiveFrameSlot.h"
#include "camera/CameraPresetFile.h"
#include "camera/RoiDlg.h"
#include "camera/RoimanDlg.h"
#include "capture/LiveSetters.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"
#include "libs/camsdk/WrenloxExports.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/libs/SdkLibrary.h"
#include "tests/support/TestEnvironment.h"
#include "view/LiveViewPart.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// Runs the region group and its dialogs against a simulated camera from a library that is loaded
// at first use and kept for the whole run. RoiGroupTest::Open hands the group pointers to the
// fixture's own members, so a test changes the source by writing a member and then calling Busy or
// SetupFromCamera. Dialogs and menus block their caller, so the answer is queued on a timer before
// the call that opens them. Message boxes are answered by a handler that collects their texts,
// which the tests compare with the string table.
SdkLibrary& CameraRoiDlgWrenlox()
{
    static SdkLibrary library("libwrenlox.so");
    return library;
}

// Expected texts are looked up by key, so a changed wording does not break the tests. parlo_init
// has to run first.
QString CameraRoiDlgText(const char* key) { return parlo_string(QString::fromLatin1(key)); }

// Call this before the code that opens the dialog: that call blocks, and the timer then fires
// inside the dialog's own event loop. It tries again every 10 ms until the active modal widget is
// a T. `act` has to close the dialog, or the blocked call does not return.
template <class T>
void AnswerDialog(std::function<void(T&)> act)
{
    // The function is held by a shared pointer that it captures itself, so each try can queue the
    // next one after AnswerDialog has returned.
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [act, attempt] {
        // A modal dialog of another type does not match the cast; it is left alone and the search
        // goes on.
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // The tries hold themselves through `attempt`; the one that finds the
            // dialog (a copy the timer owns) ends that hold.
            *attempt = nullptr;
            act(*dialog);
            return;
        }
        QTimer::singleShot(10, *attempt);
    };
    QTimer::singleShot(0, *attempt);
}

// With left and top at 0, right and bottom are the size the menu shows: 0, 0, 512, 512 is listed
// as 512 by 512. A `def` of 1 marks the default preset, shown with a star.
RoiPreset Preset(const char* name, int l, int t, int r, int b, int def = 0)
{
    RoiPreset p;
    p.left = l;
    p.top = t;
    p.right = r;
    p.bottom = b;
    p.def = def;
    p.name = QString::fromUtf8(name);
    return p;
}

// Answers each message box with OK instead of showing it, so a test cannot hang on one. The
// handler is shared, and the destructor clears it whoever set it, so two of these objects should
// not overlap.
class MessageBoxes
{
public:
    MessageBoxes()
    {
        SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            texts << r.text;
            return IDOK;
        });
    }
    // The handler captures `this` and must be gone before the object is.
    ~MessageBoxes() { SetMessageBoxHandler({}); }
    // Empties the list as it returns it, so the next check sees only the boxes shown since.
    QStringList Take() { return std::exchange(texts, {}); }
    QStringList texts;
};

class RoiGroupTest : public testing::Test
{
protected:
    RoiGroupTest()
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        // Presets are kept in the profile; without this, those of an earlier test would appear in
        // the menu.
        AppProfile().DeleteSection("Roi");
        g_liveSourceValues.triggerState = 0;
    }
    ~RoiGroupTest() override
    {
        // The group goes first, because it works with the camera and with pointers to the members
        // below.
        group.reset();
        if (camera)
            camera->Release();
        AppProfile().DeleteSection("Roi");
        delete live;
    }

    // The ASSERTs in here only leave this function. Callers wrap it in ASSERT_NO_FATAL_FAILURE,
    // otherwise the test would go on with a null group.
    void Open(std::int32_t cameraKind = CameraKindSdk, std::uint32_t bridgeFlags = 0)
    {
        auto open = CameraRoiDlgWrenlox().entry<WrenloxOpenFn>("Wrenlox_Open");
        ASSERT_TRUE(open) << CameraRoiDlgWrenlox().error();
        // Has to be set before the open call, as the simulated model is chosen through the
        // environment.
        setenv("WRENLOX_MODELS", "SCM1200C", 1);
        camera = open(nullptr);
        ASSERT_TRUE(camera);
        object = camera;
        kind = cameraKind;
        bridge = bridgeFlags;
        // Set before the group is initialised, since the set-up reads it and a source of this kind
        // without a sensor region gets disabled buttons.
        Picture().sensorRoi = 1;
        CameraState state;
        // The state holds addresses, not values: what a test later writes to kind, busy or bridge
        // is what the group reads next.
        state.kind = &kind;
        state.camera = &object;
        state.busyBits = &busy;
        state.bridgeFlags = &bridge;
        state.liveFrame = liveFrame;
        group = std::make_unique<CCameraRoiDlg>(state);
        group->CreateControls();
        group->InitCameraDialog(group->TemplateName());
    }

    // The picture of the live window the group reads; the window is made on first
    // use.
    LiveGeometry& Picture()
    {
        if (!live) {
            // Made with the live frame the group reads, as the main window makes it.
            WindowOffers offers;
            offers.liveFrame = liveFrame;
            live = new CVideoFrame(liveSettings, offers);
        }
        return live->View()->Live()->Geometry();
    }
    // The controls carry their decimal id as object name. An id without a button gives null.
    QPushButton* Button(int id) const { return group->findChild<QPushButton*>(QString::number(id)); }
    void Busy(std::uint32_t bits, bool on)
    {
        // The word is updated before the group is told, because the group reads it through its
        // pointer. Only the given bits change: with 0x201 set, Busy(0x200, false) leaves 0x1.
        busy = on ? busy | bits : busy & ~bits;
        group->OnCaptureStateChanged(on, bits);
    }
    // Searches submenus as well, depth first, and returns null when no entry has the id.
    static QAction* Find(QMenu* menu, unsigned id)
    {
        for (QAction* a : menu->actions()) {
            // Entries without data would convert to 0, so they are ruled out before the ids are
            // compared.
            if (a->data().isValid() && a->data().toUInt() == id)
                return a;
            if (a->menu())
                if (QAction* found = Find(a->menu(), id))
                    return found;
        }
        return nullptr;
    }
    static QStringList LoadItems(QMenu* menu)
    {
        QStringList items;
        // The submenu is reached through its first entry, whose parent is the menu that holds it.
        // This also works with no presets, since the "none" entry carries the same id.
        QAction* first = Find(menu, ID_ROI_PRESET_FIRST);
        for (QAction* a : qobject_cast<QMenu*>(first->parent())->actions())
            items << a->text() + (a->isEnabled() ? "" : " (disabled)");
        return items;
    }
    // Types a name into the dialog that the save command opens. `whileOpen` runs between typing
    // and accepting, which lets a test change the camera while the dialog is up.
    void SaveNamed(const QString& name, std::function<void()> whileOpen = {})
    {
        AnswerDialog<CRoiPresetNameDlg>([name, whileOpen](CRoiPresetNameDlg& dialog) {
            dialog.NameEdit()->setText(name);
            if (whileOpen)
                whileOpen();
            dialog.accept();
            // A refused name keeps the dialog open; it is then cancelled so that the command below
            // can return.
            if (dialog.isVisible())
                dialog.reject();
        });
        group->OnPresetCommand(ID_ROI_PRESET_SAVE);
    }

    // The fixture holds one reference, released in the destructor. It stays null if Open fails
    // early.
    camsdk::ICameraDevice* camera = nullptr;
    void* object = nullptr;
    std::int32_t kind = CameraKindNone;
    std::uint32_t busy = 0;
    std::uint32_t bridge = 0;
    std::unique_ptr<CCameraRoiDlg> group;
    const std::shared_ptr<LiveFrameSlot> liveFrame = std::make_shared<LiveFrameSlot>();
    // The settings the live window is made with.
    ProgramSettings liveSettings;
    CVideoFrame* live = nullptr;
    // Lives as long as the fixture, so a test can also check at its end that no box came up.
    MessageBoxes boxes;
};

} // namespace

TEST(RoiDialog, ValuesAreCheckedInOrderAndTheSumsLast)
{
    parlo_init(SourceDir() + "/res/parlo", "en");
    const QString outOfRange = CameraRoiDlgText("ids_outofrange");
    // The first row has an odd width and a height far out of range; the answer is the "even"
    // message, so that check comes first. Text that is not a plain number, such as "1x" or "-2",
    // gets the same message. In the two sum rows each value is allowed alone, but 1000 + 1100 =
    // 2100 exceeds 2048 and 1000 + 600 = 1600 exceeds 1536.
    const struct
    {
        const char* x;
        const char* y;
        const char* width;
        const char* height;
        QString message; // empty: accepted
    } cases[] = {
        {"100", "100", "31", "999999", CameraRoiDlgText("ids_even")}, // before any range check
        {"1x", "0", "64", "64", CameraRoiDlgText("ids_even")},
        {"-2", "0", "64", "64", CameraRoiDlgText("ids_even")},
        {"2050", "0", "64", "64", outOfRange},
        {"0", "0", "14", "64", outOfRange},
        {"0", "0", "64", "1538", outOfRange},
        {"1000", "0", "1100", "64",
         outOfRange + "\r\n" + CameraRoiDlgText("ids_xoff") + " + " + CameraRoiDlgText("ids_width") + " = 2100 > 2048"},
        {"0", "1000", "64", "600",
         outOfRange + "\r\n" + CameraRoiDlgText("ids_yoff") + " + " + CameraRoiDlgText("ids_height") + " = 1600 > 1536"},
        {"2", "4", "16", "16", QString()},
        {"0", "0", "2048", "1536", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        MessageBoxes boxes;
        CRoiDlg dialog(2048, 1536, 0, 0, 0, 0);
        // Shown first, so that isVisible() can tell a refused accept from one that closed the
        // dialog.
        dialog.show();
        const char* texts[] = {c.x, c.y, c.width, c.height};
        // Same order as the texts above: entry i of one array belongs to entry i of the other.
        const int ids[] = {CRoiDlg::kXId, CRoiDlg::kYId, CRoiDlg::kWidthId, CRoiDlg::kHeightId};
        for (int i = 0; i < 4; ++i)
            dialog.Edit(ids[i])->setText(QString::fromLatin1(texts[i]));
        dialog.accept();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(boxes.texts.isEmpty()) << qPrintable(boxes.texts.join('|'));
            EXPECT_EQ(dialog.result(), IDOK);
            EXPECT_EQ(dialog.RegionWidth(), QString::fromLatin1(c.width).toUInt());
            EXPECT_EQ(dialog.X(), QString::fromLatin1(c.x).toUInt());
        } else {
            EXPECT_EQ(boxes.texts, QStringList{c.message});
            EXPECT_TRUE(dialog.isVisible());
        }
    }
}

TEST(RoiDialog, TheTypedRegionBecomesTheSelectionWithinTheLimits)
{
    // The fifth argument scales position and size: 10, 20, 100, 50 times 2 is 20, 40, 200, 100. In
    // the next case 2000 + 200 passes 2048, so the left edge moves back to 1848, and 1400 + 160
    // passes 1536, so the top becomes 1376.
    EXPECT_EQ(RoiSelectionFromSensor(10, 20, 100, 50, 2, 2048, 1536), QRectF(20, 40, 200, 100));
    // Pushed back inside: the size is kept where it fits.
    EXPECT_EQ(RoiSelectionFromSensor(1000, 700, 100, 80, 2, 2048, 1536), QRectF(1848, 1376, 200, 160));
    // Wider than the picture: the width is cut to 2048, and the left edge can then only be 0.
    EXPECT_EQ(RoiSelectionFromSensor(100, 0, 3000, 16, 1, 2048, 1536), QRectF(0, 0, 2048, 16));
}

TEST(RoiDialog, PresetNamesAreUniqueUnlessUnchanged)
{
    parlo_init(SourceDir() + "/res/parlo", "en");
    MessageBoxes boxes;
    const QStringList names{QStringLiteral("Left"), QStringLiteral("Right")};
    // `old` is the name being edited, empty for a new preset. A preset may keep its own name, and
    // spaces at the ends are dropped before the comparison, so " Left " counts as unchanged. 80
    // letters are cut to 63.
    const struct
    {
        const char* old;
        QString typed;
        bool accepted;
        QString name;
    } cases[] = {
        {"", QStringLiteral("Left"), false, {}},
        {"Left", QStringLiteral("Right"), false, {}},
        {"Left", QStringLiteral(" Left "), true, QStringLiteral("Left")},
        {"", QString(80, u'a'), true, QString(63, u'a')},
    };
    for (const auto& c : cases) {
        CRoiPresetNameDlg dialog(QString::fromLatin1(c.old), names);
        dialog.show();
        dialog.NameEdit()->setText(c.typed);
        dialog.accept();
        EXPECT_EQ(dialog.isVisible(), !c.accepted) << qPrintable(c.typed);
        // Take() empties the list for each case, as all cases share one collector.
        EXPECT_EQ(boxes.Take(), c.accepted ? QStringList{} : QStringList{CameraRoiDlgText("ids_errsamename")});
        if (c.accepted) {
            EXPECT_EQ(dialog.Name(), c.name);
        }
    }
}

TEST_F(RoiGroupTest, ButtonsFollowTheSourceAndTheCaptureState)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    for (int id : {CCameraRoiDlg::kApplyId, CCameraRoiDlg::kMaximumId, CCameraRoiDlg::kPresetId,
                   CCameraRoiDlg::kSizeId})
        EXPECT_TRUE(Button(id)->isEnabled()) << id;
    EXPECT_TRUE(Button(CCameraRoiDlg::kSizeId)->text().isEmpty());
    // Recording and live stacking stop the region; the size button stays usable.
    for (std::uint32_t bits : {0x1u, 0x200u}) {
        Busy(bits, true);
        EXPECT_FALSE(Button(CCameraRoiDlg::kApplyId)->isEnabled());
        EXPECT_FALSE(Button(CCameraRoiDlg::kMaximumId)->isEnabled());
        EXPECT_FALSE(Button(CCameraRoiDlg::kPresetId)->isEnabled());
        EXPECT_TRUE(Button(CCameraRoiDlg::kSizeId)->isEnabled());
        Busy(bits, false);
        EXPECT_TRUE(Button(CCameraRoiDlg::kApplyId)->isEnabled());
    }
    // A source without a sensor region offers nothing.
    Picture().sensorRoi = 0;
    // The changed picture value takes effect with a new set-up.
    group->SetupFromCamera();
    EXPECT_FALSE(Button(CCameraRoiDlg::kApplyId)->isEnabled());
    EXPECT_FALSE(Button(CCameraRoiDlg::kSizeId)->isEnabled());
}

TEST_F(RoiGroupTest, TheThreeButtonsShareTheGroupsWidth)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // Built again by hand because the layout items have to be added before the controls are
    // created, which Open has already done.
    group.reset();
    CameraState state;
    state.kind = &kind;
    state.camera = &object;
    state.busyBits = &busy;
    state.bridgeFlags = &bridge;
    state.liveFrame = liveFrame;
    group = std::make_unique<CCameraRoiDlg>(state);
    group->AddLayoutItems({{1464, 0}, {1462, 0}, {1054, 0}, {1572, 4}});
    group->CreateControls();
    group->InitCameraDialog(group->TemplateName());
    const int m = Button(CCameraRoiDlg::kApplyId)->x();
    // A hidden widget gets its resize event only when it is shown, so the group is shown before it
    // is resized.
    group->show();
    group->resize(400, group->height());
    // The left offset m serves as both outer margins and both gaps, four in all. With m = 10 each
    // button is (400 - 40) / 3 = 120 wide and they start at 10, 140 and 270.
    const int w = (400 - 4 * m) / 3;
    const int ids[] = {CCameraRoiDlg::kApplyId, CCameraRoiDlg::kMaximumId, CCameraRoiDlg::kPresetId};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Button(ids[i])->x(), m + i * (m + w)) << ids[i];
        EXPECT_EQ(Button(ids[i])->width(), w) << ids[i];
    }
}

TEST_F(RoiGroupTest, ThePresetButtonRunsTheChosenCommand)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    bool managerShown = false;
    // Works like AnswerDialog, but waits for a popup menu, which is not a modal widget and would
    // not be found there.
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [&, attempt] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) {
            QTimer::singleShot(10, *attempt);
            return;
        }
        *attempt = nullptr; // the menu is found: the tries' hold on themselves ends
        // Queued before the key press, because the chosen command opens the manager and blocks
        // until it is closed.
        AnswerDialog<CRoimanDlg>([&](CRoimanDlg& manager) {
            managerShown = true;
            manager.reject();
        });
        QAction* manage = Find(menu, ID_ROI_PRESET_MANAGE);
        menu->setActiveAction(manage);
        QTest::keyClick(menu, Qt::Key_Return);
    };
    QTimer::singleShot(0, *attempt);
    // Returns only after the menu and the manager have closed, so the flag can be checked right
    // away and the captured locals are still alive.
    Button(CCameraRoiDlg::kPresetId)->click();
    EXPECT_TRUE(managerShown);
}

TEST_F(RoiGroupTest, ABridgeChipSetsTheRegionWithoutPresets)
{
    ASSERT_NO_FATAL_FAILURE(Open(CameraKindVideoClass, 0x8));
    // With the sensor region off, the bridge flag alone must keep Apply and Maximum usable.
    Picture().sensorRoi = 0;
    group->SetupFromCamera();
    EXPECT_TRUE(Button(CCameraRoiDlg::kApplyId)->isEnabled());
    EXPECT_TRUE(Button(CCameraRoiDlg::kMaximumId)->isEnabled());
    EXPECT_FALSE(Button(CCameraRoiDlg::kPresetId)->isEnabled());
    Busy(0x1, true); // the bridge keeps its region usable
    EXPECT_TRUE(Button(CCameraRoiDlg::kApplyId)->isEnabled());
}

TEST_F(RoiGroupTest, TheMenuSavesTheCameraRegionAndListsThePresets)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    {
        std::unique_ptr<QMenu> menu = group->BuildPresetMenu();
        ASSERT_TRUE(menu);
        // No region is set on the camera yet, so there is nothing to save.
        EXPECT_FALSE(Find(menu.get(), ID_ROI_PRESET_SAVE)->isEnabled());
        EXPECT_TRUE(Find(menu.get(), ID_ROI_DEFAULTS)->isEnabled());
        EXPECT_EQ(LoadItems(menu.get()), QStringList{CameraRoiDlgText("ids_none") + " (disabled)"});
    }
    ASSERT_GE(camera->SetRoi(0, 0, 1024, 1536), 0);
    SaveNamed(QStringLiteral("Left half"));
    ASSERT_EQ(group->Presets().size(), 1u);
    // The list is stored under the model name with 0 appended.
    EXPECT_TRUE(AppProfile().GetBinary(QStringLiteral("Roi"), QStringLiteral("SCM1200C0")).has_value());

    // A region removed while the name is typed saves nothing.
    SaveNamed(QStringLiteral("Gone"), [this] { camera->SetRoi(0, 0, 0, 0); });
    // The count stays at 1 because the region is looked at again after the dialog closes.
    EXPECT_EQ(group->Presets().size(), 1u);
    {
        std::unique_ptr<QMenu> menu = group->BuildPresetMenu();
        EXPECT_FALSE(Find(menu.get(), ID_ROI_PRESET_SAVE)->isEnabled());
    }

    // The stored list comes back at the next set-up; names keep their "&".
    RoiPresetList list = group->Presets();
    list.push_back(Preset("A&B", 0, 0, 512, 512, 1));
    // Writes to the profile only; the group keeps its old list until the set-up below loads the
    // new one.
    ASSERT_TRUE(SaveRoiPresets(list, camera));
    group->SetupFromCamera();
    std::unique_ptr<QMenu> menu = group->BuildPresetMenu();
    // A single "&" in a menu text marks a shortcut key, so the name shows it doubled. The star
    // marks the default preset.
    EXPECT_EQ(LoadItems(menu.get()),
              (QStringList{"Left half [1024 " + CameraRoiDlgText("ids_mul") + " 1536]", "A&&B [512 " + CameraRoiDlgText("ids_mul") + " 512]*"}));
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(RoiGroupTest, TheManagerKeepsOneDefaultAndItsFilesBelongToTheModelAndResolution)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const camsdk::CameraModel& model = *camera->GetModel();
    const RoiPresetList list{Preset("Left", 0, 0, 1024, 1536, 1), Preset("Top", 0, 0, 2048, 768),
                             Preset("Centre", 512, 384, 1536, 1152)};
    CRoimanDlg manager(0, &model, list);
    manager.resize(700, 300);
    manager.show();
    // The row and box positions used for the clicks need a window that has been laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&manager));

    // A click on the second row's box marks it and clears the first.
    const QRect box = manager.CheckBoxRect(1);
    ASSERT_FALSE(box.isEmpty());
    // The box rectangle is in viewport coordinates, so the click goes to the viewport and not to
    // the list itself.
    QTest::mouseClick(manager.List()->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(manager.Presets()[0].def, 0);
    EXPECT_EQ(manager.Presets()[1].def, 1);
    // Beside the box nothing changes.
    QTest::mouseClick(manager.List()->viewport(), Qt::LeftButton, {}, QPoint(box.right() + 40, box.center().y()));
    EXPECT_EQ(manager.Presets()[1].def, 1);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("list.roi"));
    manager.Export(file);
    manager.SelectRow(0);
    manager.Remove();
    EXPECT_EQ(manager.Presets().size(), 2u);
    manager.Import(file);
    // The import replaces the list: two presets were left and the file holds three, which gives
    // three and not five.
    ASSERT_EQ(manager.Presets().size(), 3u);
    EXPECT_EQ(manager.Presets()[1].def, 1);
    EXPECT_EQ(manager.Presets()[2].name, QStringLiteral("Centre"));
    EXPECT_TRUE(boxes.Take().isEmpty());

    // Differs from the camera's model in the name alone, so the refusal can only come from the
    // name.
    camsdk::CameraModel other = model;
    other.name = u"SCM9000C";
    const QString otherModel = dir.filePath(QStringLiteral("other.roi"));
    const QString otherResolution = dir.filePath(QStringLiteral("res1.roi"));
    const QString empty = dir.filePath(QStringLiteral("empty.roi"));
    for (const auto& [path, blob] : {std::pair{otherModel, WriteRoiPresets(other, 0, list)},
                                     std::pair{otherResolution, WriteRoiPresets(model, 1, list)},
                                     std::pair{empty, QByteArray()}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(blob);
    }
    // A file larger than any list is refused before it is read.
    const QString huge = dir.filePath(QStringLiteral("huge.roi"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(kMaxRoiPresetFileSize + 1));
    }
    for (const QString& path :
         {otherModel, otherResolution, empty, dir.filePath(QStringLiteral("missing.roi")), huge})
        manager.Import(path);
    manager.Export(dir.filePath(QStringLiteral("no/folder/x.roi")));
    // One message per attempt, in the order of the calls. The empty file is reported like the
    // missing one, as not opened, while the oversized one gets the format message. The last text
    // belongs to the export into a folder that does not exist.
    EXPECT_EQ(boxes.Take(), (QStringList{CameraRoiDlgText("ids_errmsgproduct"), CameraRoiDlgText("ids_errmode"), CameraRoiDlgText("ids_erropenfile"),
                                         CameraRoiDlgText("ids_erropenfile"), CameraRoiDlgText("ids_errfileformat"),
                                         CameraRoiDlgText("ids_erropenfile")}));
    EXPECT_EQ(manager.Presets().size(), 3u);
}

TEST_F(RoiGroupTest, TheManagersCancelDropsEveryChangeAndOkStoresTheList)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(SaveRoiPresets({Preset("Left", 0, 0, 1024, 1536), Preset("Top", 0, 0, 2048, 768)}, camera));
    group->SetupFromCamera();
    ASSERT_EQ(group->Presets().size(), 2u);
    // Cancel comes first, since it must leave both presets in place for the OK pass.
    for (bool ok : {false, true}) {
        AnswerDialog<CRoimanDlg>([ok](CRoimanDlg& manager) {
            // Row 1 is "Top" only as long as "Left" is still there, so the default is set before
            // the removal.
            manager.ToggleDefault(1);
            manager.SelectRow(0);
            manager.Remove();
            ok ? manager.accept() : manager.reject();
        });
        group->OnPresetCommand(ID_ROI_PRESET_MANAGE);
        // Read from the profile again, so the stored list is checked as well as the group's own.
        const RoiPresetList stored = LoadRoiPresetsForCamera(camera);
        ASSERT_EQ(group->Presets().size(), ok ? 1u : 2u);
        ASSERT_EQ(stored.size(), ok ? 1u : 2u);
        // The last preset is "Top" in both passes: its mark is gone after Cancel and kept after
        // OK.
        EXPECT_EQ(stored.back().def, ok ? 1 : 0);
    }
}
