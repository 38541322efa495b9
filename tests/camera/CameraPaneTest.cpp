/*
 * Exercises the camera side pane as a whole: which groups a layout holds, which are open, when
 * their controls are built, and what is kept in the profile. Profile values, the brand keyword and
 * often the device list are set first and MakePane then builds the pane from them, since the
 * layout is chosen while the pane is created. Groups are found by the id in their user data,
 * because a group's index shifts whenever another one is hidden. The profile, the brand, the
 * visual style and the trigger values outlive a single pane, so the tests clear or restore them
 * around their checks.
 */
#include "core/BrandInfo.h"
#include "core/Edition.h"
#include "core/CaptureDeviceList.h"
#include "camera/CameraBalanceIds.h"
#include "core/StartupSettings.h"
#include "core/StartupValues.h"
#include "camera/CameraBaseDlg.h"
#include "camera/CameraDialogs.h"
#include "camera/CameraPane.h"
#include "camera/CameraTriggerIds.h"
#include "camera/ColourMiscIds.h"
#include "camera/ExposureIds.h"
#include "camera/HistogramIds.h"
#include "capture/TriggerState.h"
#include "libs/parlo/parlo.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/HiddenSwitch.h"
#include "tests/support/TestEnvironment.h"
#include "ui/DockablePaneEx.h"
#include "ui/UiStyle.h"
#include "ui/VisualManager.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace {

// The main window as the pane sees it: it records the commands it is sent.
class CameraPaneMainWindow : public MessageReceiver<QWidget>
{
public:
    // The command ids in the order they arrived, so a test can check both which command was sent
    // and that it was sent once.
    std::vector<UINT> commands;
    LRESULT OnMessage(Message& m) override
    {
        // For a command message the id travels in wParam. Other messages are answered with 0 and
        // leave no trace in the list.
        if (m.id == WM_COMMAND)
            commands.push_back(UINT(m.wParam));
        return 0;
    }
};

struct CameraPaneFixture : testing::Test
{
    // GoogleTest makes a new fixture for each test, but the profile and the brand are reached
    // through global functions and keep what an earlier test wrote. They are therefore cleared
    // here, before a test writes its own values.
    CameraPaneFixture()
    {
        // The tests compare captions and task texts with English literals, so the language is
        // fixed before a pane loads its strings.
        parlo_init(SourceDir() + "/res/parlo", "en");
        for (const char* section : {"CameraPane", "CameraSidebar", "CameraHistogram"})
            AppProfile().DeleteSection(section);
        Brand().cameraSideBar.clear();
    }

    // A pane made as the main frame makes it, inside a main window, for an edition
    // with the groups the brand hides.
    CCameraPane* MakePane(Edition edition = Edition::Ordinary, std::vector<std::int32_t> hiddenByBrand = {})
    {
        // The assignment destroys the window of an earlier call together with the pane inside it,
        // so a pane pointer from a previous MakePane must not be used after this line.
        window = std::make_unique<CameraPaneMainWindow>();
        window->resize(260, 700);
        // The window is passed as the pane's parent and so owns it; the tests never delete the
        // pane themselves.
        auto* pane = new CCameraPane(CaptureOffersOf(edition), settings, deviceList, u'.', window.get(), std::move(hiddenByBrand));
        pane->resize(260, 700);
        // The groups exist only after this call, so whatever the layout depends on must already be
        // in the profile and the brand.
        pane->OnCreate();
        // Some tests check isVisible(), which Qt answers with true only if the window around the
        // widget is shown too.
        window->show();
        return pane;
    }

    // Group 0 is the camera list and is left out, so element i of the result belongs to group i +
    // 1; element 2, for instance, is group 3.
    static std::vector<int> GroupIds(const CCameraPane& pane)
    {
        std::vector<int> ids;
        for (int group = 1; group < pane.GetGroupCount(); ++group)
            ids.push_back(int(pane.GetGroupUserData(group)));
        return ids;
    }
    // Returns -1 if the layout has no such group, which the tests use to check that a group is
    // hidden. Id 0 is the capture group, not the camera list.
    static int GroupOf(const CCameraPane& pane, int id)
    {
        for (int group = 1; group < pane.GetGroupCount(); ++group)
            if (int(pane.GetGroupUserData(group)) == id)
                return group;
        return -1;
    }

    // The pane keeps using this device list after construction: tests replace its contents and
    // call FillDeviceList on the same pane to see the change.
    StartupSettings settings;
    CaptureDevices deviceList;
    // Declared last so that it is destroyed first: the pane goes away while the settings and the
    // device list it was given still exist.
    std::unique_ptr<CameraPaneMainWindow> window;
};

// With the profile section cleared there are no saved states, so this pins the defaults: the
// groups at index 0 and 1 open, the rest closed.
TEST_F(CameraPaneFixture, FirstStartShowsOnlyTheCameraListAndTheCaptureGroupOpen)
{
    CCameraPane* pane = MakePane();
    EXPECT_EQ(pane->DeviceType(), 0);
    EXPECT_EQ(pane->GetGroupCaption(0), "Camera List");
    EXPECT_EQ(pane->GetGroupCaption(1), "Capture & Resolution");
    EXPECT_EQ(pane->GetGroupCaption(2), "Exposure & Gain");
    // The order on screen is part of the check, and it does not follow the numbers: id 2 comes
    // after 4, and 23 stands between 3 and 4.
    EXPECT_EQ(GroupIds(*pane),
              (std::vector<int>{0, 1, 3, 23, 4, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 25, 15, 17, 29, 26, 32, 18, 19}));
    EXPECT_FALSE(pane->IsGroupCollapsed(0));
    EXPECT_FALSE(pane->IsGroupCollapsed(1));
    for (int group = 2; group < pane->GetGroupCount(); ++group)
        EXPECT_TRUE(pane->IsGroupCollapsed(group)) << group;
    // The watched states are kept apart from the groups themselves and must agree with them; 1
    // means collapsed and 0 open.
    for (int w = 0; w < WatchCount; ++w)
        EXPECT_EQ(pane->CollapsedState(WatchedGroup(w)), 1) << w;
    // Every group holds the dialog the layout chose, at its making height.
    EXPECT_EQ(pane->GetGroupWindow(1), pane->Dialog(CameraDialog::Preview));
    EXPECT_EQ(pane->GetGroupWindow(2), pane->Dialog(CameraDialog::Exposure));
    EXPECT_EQ(pane->GetGroupWindow(2)->height(), pane->Dialog(CameraDialog::Exposure)->height());
}

TEST_F(CameraPaneFixture, CollapsedStatesComeBackAtTheNextStartButNotAfterARebuild)
{
    {
        CCameraPane* pane = MakePane();
        // Passing false opens the group. Ids 3 and 13 are the groups watched as white balance and
        // histogram, as the checks on the second pane show.
        pane->CollapseGroup(GroupOf(*pane, 3), false);
        pane->CollapseGroup(GroupOf(*pane, 13), false);
        pane->SaveState();
        // Ends the first pane, so the next one can know the states only through the profile.
        window.reset();
    }
    // The default of -1 tells a missing key from a stored 0 (open) or 1 (collapsed).
    EXPECT_EQ(AppProfile().GetInt("CameraPane", "Collapse3", -1), 0);
    EXPECT_EQ(AppProfile().GetInt("CameraPane", "Collapse13", -1), 0);
    EXPECT_EQ(AppProfile().GetInt("CameraPane", "Collapse11", -1), 1);
    // The capture group is never saved.
    EXPECT_EQ(AppProfile().GetInt("CameraPane", "Collapse0", -1), -1);

    CCameraPane* pane = MakePane();
    EXPECT_FALSE(pane->IsGroupCollapsed(GroupOf(*pane, 3)));
    EXPECT_FALSE(pane->IsGroupCollapsed(GroupOf(*pane, 13)));
    EXPECT_TRUE(pane->IsGroupCollapsed(GroupOf(*pane, 11)));
    EXPECT_EQ(pane->CollapsedState(WatchWhiteBalance), 0);
    EXPECT_EQ(pane->CollapsedState(WatchHistogram), 0);
    EXPECT_EQ(pane->CollapsedState(WatchRoi), 1);

    // A rebuild does not read the saved states again: Collapse3 is still 0 in the profile, yet
    // group 3 comes back closed.
    pane->RebuildGroups();
    for (int group = 2; group < pane->GetGroupCount(); ++group)
        EXPECT_TRUE(pane->IsGroupCollapsed(group)) << group;
    EXPECT_EQ(pane->CollapsedState(WatchWhiteBalance), 1);
}

TEST_F(CameraPaneFixture, ShownGroupsFollowTheProfileAndTheBrandsHiddenList)
{
    // No profile value exists yet for group 11, so the brand's list decides and the group is
    // missing.
    CCameraPane* pane = MakePane(Edition::Ordinary, {11});
    EXPECT_EQ(GroupOf(*pane, 11), -1);
    ASSERT_NE(GroupOf(*pane, 13), -1);
    // A QPointer turns null when its object is deleted, so it can show later that the dialog
    // outlived its group.
    QPointer<CCameraBaseDlg> histogram = pane->Dialog(CameraDialog::Histogram);

    // The key is the group id as text, with 0 to hide and 1 to show. An explicit 1 wins over the
    // brand's list, which is why group 11 appears after the rebuild.
    AppProfile().WriteInt("CameraSidebar", "13", 0);
    AppProfile().WriteInt("CameraSidebar", "11", 1);
    pane->RebuildGroups();
    EXPECT_EQ(GroupOf(*pane, 13), -1);
    EXPECT_NE(GroupOf(*pane, 11), -1);
    // The removed group's dialog lives on, hidden, for the next rebuild.
    ASSERT_TRUE(histogram);
    EXPECT_FALSE(histogram->isVisible());
    EXPECT_EQ(pane->GroupIndex(WatchHistogram), -1);
    // The groups that cannot be hidden stay.
    AppProfile().WriteInt("CameraSidebar", "0", 0);
    AppProfile().WriteInt("CameraSidebar", "1", 0);
    pane->RebuildGroups();
    EXPECT_EQ(GroupIds(*pane).front(), 0);
    EXPECT_EQ(GroupIds(*pane)[1], 1);
}

TEST_F(CameraPaneFixture, TheMainWindowsRebuildMessageRemovesAHiddenGroup)
{
    // As the main frame handles WM_USER+500.
    CCameraPane* pane = MakePane();
    AppProfile().WriteInt("CameraSidebar", "13", 0);
    pane->RebuildGroups();
    // Runs after the histogram group has left the layout, so it has to cope with a watched group
    // whose index is -1.
    pane->UpdateOverlayVisibility();
    EXPECT_EQ(GroupOf(*pane, 13), -1);
}

TEST_F(CameraPaneFixture, TheDeviceListShowsOneTaskPerCameraOrSaysThereIsNone)
{
    CCameraPane* pane = MakePane();
    // Without an enumeration the list is a separator, one line of text and a closing separator.
    ASSERT_EQ(pane->GetTaskCount(0), 3);
    EXPECT_TRUE(pane->IsSeparator(0, 0));
    EXPECT_EQ(pane->GetTaskText(0, 1), "No camera found");
    EXPECT_EQ(pane->GetTaskCommand(0, 1), 0u);
    EXPECT_TRUE(pane->IsSeparator(0, 2));

    deviceList.Replace(std::vector<CaptureDevice>{
        {"wrenlox:0", "SCM1200C", 1, 0}, {"wrenlox:1", "SCM1200M", 1, 0}, {"wrenlox:2", "MCMOTOR", 1, 0}});
    // The pane is told to read the list again; the tests always make this call after replacing the
    // devices of an existing pane.
    pane->FillDeviceList();
    // Each camera adds a separator and a task, and one separator closes the list: 2 * 3 + 1 = 7.
    ASSERT_EQ(pane->GetTaskCount(0), 7);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(pane->IsSeparator(0, 2 * i));
        // Camera i is task 2 * i + 1 and has the command ID_DEVICE_FIRST + i. The second camera (i
        // = 1) is therefore task 3, the one whose text is checked below.
        EXPECT_EQ(pane->GetTaskCommand(0, 2 * i + 1), ID_DEVICE_FIRST + UINT(i));
    }
    EXPECT_EQ(pane->GetTaskText(0, 3), "SCM1200M");
    EXPECT_TRUE(pane->IsSeparator(0, 6));

    // A click on the second camera sends its command to the main window.
    QWidget* second = nullptr;
    // The label only shows the name; the widget around it is the row that takes the click, so the
    // search keeps the label's parent.
    for (QLabel* label : pane->findChildren<QLabel*>())
        if (label->text() == "SCM1200M")
            second = label->parentWidget();
    ASSERT_NE(second, nullptr);
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(window->commands, (std::vector<UINT>{ID_DEVICE_FIRST + 1}));

    // An empty enumeration is a list without devices, not "no list".
    deviceList.Replace(std::vector<CaptureDevice>{});
    pane->FillDeviceList();
    // Only the closing separator is left: 2 * 0 + 1 = 1. The text line appears only while no
    // enumeration has been stored.
    EXPECT_EQ(pane->GetTaskCount(0), 1);
}

TEST_F(CameraPaneFixture, OnlyThirtyDevicesGetATaskForOnlyThirtyCommandsExist)
{
    std::vector<CaptureDevice> devices;
    for (int i = 0; i < 32; ++i)
        devices.push_back({QString("path%1").arg(i), QString("Camera %1").arg(i), 1, 0});
    // Filled before the pane is made, so this also covers the filling done during creation.
    deviceList.Replace(devices);
    CCameraPane* pane = MakePane();
    // Of the 32 cameras 30 are listed: 30 * 2 + 1 = 61 tasks. The last camera is task 2 * 29 + 1 =
    // 59 and uses up the final command id.
    EXPECT_EQ(pane->GetTaskCount(0), 61);
    EXPECT_EQ(pane->GetTaskCommand(0, 59), ID_DEVICE_LAST);
}

TEST_F(CameraPaneFixture, ThePaneMenuCollapsesAndExpandsEveryGroup)
{
    CDockablePaneEx dock("Camera");
    auto* pane = new CCameraPane(CaptureOffersOf(Edition::Ordinary), settings, deviceList, u'.');
    // The dock takes ownership of the pane here, so this test needs neither MakePane nor its main
    // window.
    dock.setWidget(pane);
    pane->OnCreate();
    dock.show();
    std::unique_ptr<QMenu> menu(dock.BuildPaneMenu(nullptr));
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    // The empty texts are separators, and they count as actions. That puts "Collapse All" at index
    // 5 and "Expand All" at index 6, the positions triggered below.
    EXPECT_EQ(texts, (QStringList{"&Floating", "&Docking", "&Auto Hide", "&Hide", "", "Collapse All", "Expand All", "",
                                  "Settings..."}));

    // Expanding comes first because nearly all groups start closed; collapsing then has open
    // groups to close. Both loops begin at 0, so the camera list and the capture group are
    // included.
    menu->actions()[6]->trigger();
    for (int group = 0; group < pane->GetGroupCount(); ++group)
        EXPECT_FALSE(pane->IsGroupCollapsed(group)) << group;
    menu->actions()[5]->trigger();
    for (int group = 0; group < pane->GetGroupCount(); ++group)
        EXPECT_TRUE(pane->IsGroupCollapsed(group)) << group;
}

TEST_F(CameraPaneFixture, TheBrandsKeywordAndTheEditionChooseTheLayout)
{
    // The keyword is read while the pane is made, so it must be set before MakePane. It selects
    // device type 12 with a shorter list of groups.
    Brand().cameraSideBar = "sam";
    CCameraPane* pane = MakePane();
    EXPECT_EQ(pane->DeviceType(), 12);
    EXPECT_EQ(GroupIds(*pane), (std::vector<int>{0, 1, 3, 4, 5, 7, 8, 11, 13, 14, 25, 18}));
    // Id 3 is element 2 of the list above and, with the camera list in front, group 3. The same id
    // holds a different dialog depending on the layout.
    EXPECT_EQ(pane->GetGroupWindow(1 + 2), pane->Dialog(CameraDialog::WBSam));
    window.reset();

    // The astronomy edition makes no window of the ordinary edition's groups.
    Brand().cameraSideBar.clear();
    pane = MakePane(Edition::Astronomy);
    // Dialog returns null for a dialog the edition does not make, so code that walks through all
    // dialogs has to check the result.
    EXPECT_EQ(pane->Dialog(CameraDialog::Ls), nullptr);
    EXPECT_EQ(pane->Dialog(CameraDialog::WBTemptint), nullptr);
    EXPECT_NE(pane->Dialog(CameraDialog::WBRgbgain), nullptr);
    EXPECT_NE(pane->Dialog(CameraDialog::LiveStack), nullptr);
    EXPECT_EQ(GroupIds(*pane),
              (std::vector<int>{0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 25, 15, 16, 17, 29, 26, 32, 18, 19}));
}

TEST_F(CameraPaneFixture, TriggerTypesKeepTheirCaptureGroupAsTheOpenExposureGroup)
{
    // With no brand keyword the stored device type selects the layout.
    AppProfile().WriteInt("CameraPane", "DeviceType", 13);
    CCameraPane* pane = MakePane();
    auto* trigger = dynamic_cast<CCameraTriggerDlg*>(pane->GetGroupWindow(1));
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->TemplateId(), 1689);
    // This layout has the exposure controls in its capture group, so the exposure watch points at
    // group 1 instead of a group of its own.
    EXPECT_EQ(pane->GroupIndex(WatchExposure), 1);
    EXPECT_EQ(pane->ExposureWindowOf(CameraDialog::Ls), CameraDialog::Trigger2);
    pane->RebuildGroups();
    // The rebuild closes groups from index 2 on. The capture group stays open, and the exposure
    // watch that shares it stays 0 with it.
    EXPECT_EQ(pane->CollapsedState(WatchExposure), 0);
    EXPECT_EQ(pane->CollapsedState(WatchWhiteBalance), 1);
}

TEST_F(CameraPaneFixture, GroupsAreSetUpAsThePaneMakesThem)
{
    AppProfile().WriteInt("CameraHistogram", "Type", 1);
    CCameraPane* pane = MakePane();
    // Controls carry their numeric id in decimal as object name, which is how they are looked up
    // throughout these tests.
    auto* scale = pane->Dialog(CameraDialog::Histogram)->findChild<QComboBox*>(QString::number(camera_histogram_ids::kScaleList));
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->count(), 2);
    // The stored type 1 is the index into the scale list, so the second of the two entries is
    // selected.
    EXPECT_EQ(scale->currentText(), "Logarithmic");
    auto* exposure = pane->Dialog(CameraDialog::Exposure)->findChild<QSlider*>(QString::number(exposure_ids::kTargetSlider));
    ASSERT_NE(exposure, nullptr);
    EXPECT_EQ(std::pair(exposure->minimum(), exposure->maximum()), std::pair(16, 220));
    auto* hue = pane->Dialog(CameraDialog::HSB)->findChild<QSlider*>(QString::number(colour_ids::kHueSlider));
    ASSERT_NE(hue, nullptr);
    EXPECT_EQ(std::pair(hue->minimum(), hue->maximum()), std::pair(-180, 180));
    // Every made group is initialised, and the auto-exposure and ROI boxes exist where
    // the pane reads them.
    for (int d = 0; d < kCameraDialogCount; ++d) {
        // Dialog builds a group that is still waiting, so the loop forces each one to be built
        // before looking at it. Dialogs this edition lacks are null and skipped.
        if (CCameraBaseDlg* dialog = pane->Dialog(CameraDialog(d))) {
            EXPECT_TRUE(dialog->IsInitialised()) << d;
        }
    }
    EXPECT_NE(pane->Dialog(CameraDialog::Exposure)->findChild<QWidget*>(QString::number(exposure_ids::kAutoBox)), nullptr);
    EXPECT_NE(pane->Dialog(CameraDialog::Trigger1)->findChild<QWidget*>(QString::number(trigger_ids::kAutoBox)), nullptr);
    EXPECT_NE(pane->Dialog(CameraDialog::WBSam)->findChild<QWidget*>(QString::number(balance_ids::kRoi)), nullptr);
    EXPECT_NE(pane->Dialog(CameraDialog::NetHisWB)->findChild<QWidget*>(QString::number(balance_ids::kRoi)), nullptr);
}

TEST_F(CameraPaneFixture, AStyleChangeRecoloursTheDeviceTasks)
{
    CCameraPane* pane = MakePane();
    // The pane exists already, so the tasks must change colour in place; task 1 is the line saying
    // that no camera was found.
    ApplyUiStyle(kDarkUiStyle, AppProfile(), window.get());
    ASSERT_TRUE(InstalledVisualManager().IsOffice2007());
    const QColor dark = ToQColor(InstalledVisualManager().ThemeTextColor());
    EXPECT_EQ(pane->GetTaskTextColor(0, 1), dark);

    ApplyUiStyle(0, AppProfile(), window.get());
    // The palette's text colour is expected only if the first style is not an Office 2007 one. The
    // last check holds for either case: the dark colour must be gone. Returning to style 0 also
    // keeps the dark style from reaching later tests.
    if (!InstalledVisualManager().IsOffice2007()) {
        EXPECT_EQ(pane->GetTaskTextColor(0, 1), QApplication::palette().color(QPalette::WindowText));
    }
    EXPECT_NE(pane->GetTaskTextColor(0, 1), dark);
}

// What a user can see of a group's controls: place, state, text and colours.
std::string Snapshot(const QWidget* group)
{
    const QPalette& face = group->palette();
    // Colours are read for the active and the disabled state by name, so the result does not
    // depend on which window happens to have the focus.
    QStringList lines{QStringLiteral("%1x%2 %3 %4 %5")
                          .arg(group->width())
                          .arg(group->height())
                          .arg(face.color(QPalette::Active, QPalette::WindowText).name(),
                               face.color(QPalette::Active, QPalette::Window).name(),
                               face.color(QPalette::Disabled, QPalette::WindowText).name())};
    for (const QWidget* w : group->findChildren<QWidget*>()) {
        // A combo box's list is a window of its own, made when first needed.
        if (w->window() != group->window())
            continue;
        // isVisibleTo(group) tells whether the control would show if its group did, so the answer
        // does not change with the group or the window being hidden. Positions are relative to the
        // control's direct parent.
        QString line = QStringLiteral("%1 %2 %3,%4 %5x%6 en%7 vis%8")
                           .arg(QLatin1String(w->metaObject()->className()), w->objectName())
                           .arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height())
                           .arg(w->isEnabled()).arg(w->isVisibleTo(group));
        // Texts take the group's colours. (Buttons are given the style's own when
        // it changes; those follow what the style held before, not the group.)
        if (qobject_cast<const QLabel*>(w))
            line += QLatin1Char(' ') + w->palette().color(QPalette::WindowText).name();
        if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            line += QStringLiteral(" '%1' %2").arg(button->text()).arg(button->isChecked());
        if (const auto* slider = qobject_cast<const QAbstractSlider*>(w))
            line += QStringLiteral(" %1..%2=%3").arg(slider->minimum()).arg(slider->maximum()).arg(slider->value());
        // The else belongs to the combo box test alone: other widgets with a text property, such
        // as labels and edits, add their text here, and buttons add theirs a second time.
        if (const auto* combo = qobject_cast<const QComboBox*>(w))
            line += QStringLiteral(" #%1 %2").arg(combo->count()).arg(combo->currentText());
        else if (w->property("text").isValid())
            line += QStringLiteral(" '%1'").arg(w->property("text").toString());
        lines << line;
    }
    // A plain string with one line per control lets a failed comparison print which control
    // differs.
    return lines.join(u'\n').toStdString();
}

TEST_F(CameraPaneFixture, OnlyOpenGroupsAreBuiltUntilAGroupIsOpenedOrNeeded)
{
    // Stores group 13 as open, so there is a second group that must be built at start besides the
    // capture group.
    AppProfile().WriteInt("CameraPane", "Collapse13", 0);
    CCameraPane* pane = MakePane();
    // IsBuilt only reports, while Dialog builds on demand. A check that a group is still waiting
    // must therefore use IsBuilt and come before any Dialog call for it.
    EXPECT_TRUE(pane->IsBuilt(CameraDialog::Preview));
    EXPECT_TRUE(pane->IsBuilt(CameraDialog::Histogram)) << "open at start";
    // The trigger groups' start state is taken without their controls (below).
    for (CameraDialog closed : {CameraDialog::Exposure, CameraDialog::WBTemptint, CameraDialog::Roi, CameraDialog::Ffc,
                                CameraDialog::Trigger1, CameraDialog::Trigger2})
        EXPECT_FALSE(pane->IsBuilt(closed)) << int(closed);

    // Opened by the user: built before it shows, held at its built height.
    const int group = GroupOf(*pane, 1);
    // Clicking the caption takes the same path as a user, which has to build the controls before
    // the group opens.
    pane->GroupCaption(group)->click();
    EXPECT_TRUE(pane->IsBuilt(CameraDialog::Exposure));
    QWidget* exposure = pane->GetGroupWindow(group);
    EXPECT_TRUE(exposure->isVisible());
    EXPECT_GT(exposure->height(), 50);
    // Equal minimum and maximum heights pin the group, so the pane's layout can neither stretch
    // nor squeeze it.
    EXPECT_EQ(exposure->minimumHeight(), exposure->height());
    EXPECT_EQ(exposure->maximumHeight(), exposure->height());
    EXPECT_EQ(pane->CollapsedState(WatchExposure), 0);

    // Asked for: built at once, also outside the layout.
    EXPECT_NE(pane->Dialog(CameraDialog::WBSam)->findChild<QWidget*>(QString::number(balance_ids::kRoi)), nullptr);

    // What every group hears finds every group built.
    EXPECT_FALSE(pane->IsBuilt(CameraDialog::Roi));
    // A notification meant for all groups would miss those without controls, so it builds the
    // waiting ones first. GetGroupWindow below does not build by itself, which makes the check
    // meaningful.
    pane->NotifyCaptureState(0, 0);
    for (int g = 1; g < pane->GetGroupCount(); ++g)
        EXPECT_TRUE(static_cast<CCameraBaseDlg*>(pane->GetGroupWindow(g))->IsInitialised()) << g;
    EXPECT_TRUE(pane->IsBuilt(CameraDialog::NetHisWB));
}

TEST_F(CameraPaneFixture, AGroupBuiltWhenFirstOpenedMatchesOneBuiltAtStart)
{
    AppProfile().WriteInt("CameraHistogram", "Type", 1);
    // Three cases: the ordinary edition in the first style, the same with a switch to dark, and
    // the astronomy edition in the first style.
    for (auto [astronomy, dark] : {std::pair{false, false}, {false, true}, {true, false}}) {
        SCOPED_TRACE(astronomy ? "astronomy" : dark ? "dark style" : "first style");
        auto makePane = [this, edition = astronomy ? Edition::Astronomy : Edition::Ordinary](QWidget& window) {
            // Tall enough to hold every group open.
            window.resize(260, 2600);
            auto* pane = new CCameraPane(CaptureOffersOf(edition), settings, deviceList, u'.', &window);
            pane->resize(260, 2600);
            pane->OnCreate();
            return pane;
        };
        // Every group built before the pane is first shown, as the pane once did.
        QWidget eagerWindow, lazyWindow;
        CCameraPane* eager = makePane(eagerWindow);
        // Asking for each dialog builds it now, while the second pane leaves its closed groups
        // waiting.
        for (int d = 0; d < kCameraDialogCount; ++d)
            eager->Dialog(CameraDialog(d));
        CCameraPane* lazy = makePane(lazyWindow);
        eagerWindow.show();
        lazyWindow.show();
        // A style chosen while the groups wait is the one they are built in.
        if (dark)
            ApplyUiStyle(kDarkUiStyle, AppProfile(), &eagerWindow);
        // The loops below use one index for both panes, so they need the same number of groups.
        ASSERT_EQ(eager->GetGroupCount(), lazy->GetGroupCount());
        // Starts at 2 because a click toggles: groups 0 and 1 are already open and would be
        // closed.
        for (CCameraPane* pane : {eager, lazy})
            for (int g = 2; g < pane->GetGroupCount(); ++g)
                pane->GroupCaption(g)->click();
        // Lets pending layout and style events finish, so that both panes are compared in their
        // final geometry.
        QApplication::processEvents();
        for (int g = 1; g < lazy->GetGroupCount(); ++g)
            EXPECT_EQ(Snapshot(lazy->GetGroupWindow(g)), Snapshot(eager->GetGroupWindow(g))) << lazy->GetGroupCaption(g).toStdString();
        // The style applies to the whole application and would otherwise carry over into the next
        // case, which expects the first style.
        if (dark)
            ApplyUiStyle(0, AppProfile(), &eagerWindow);
    }
}

TEST_F(CameraPaneFixture, TheTriggerGroupsSetTheTriggerStateAtStartAndTheirControlsLater)
{
    struct Values
    {
        std::uint8_t mode, run, mix;
    };
    // The three accessors return references to values shared by the trigger groups, so assigning
    // through them imitates a running camera.
    const auto set = [](Values v) {
        TriggerMode() = v.mode;
        TriggerRunState() = v.run;
        TriggerMix() = v.mix;
    };
    for (const bool hiddenSwitch : {false, true}) {
        SCOPED_TRACE(hiddenSwitch ? "hidden switch" : "no switch");
        // Lives for one pass of the loop, so each pass starts with its own setting of the switch.
        const ScopedHiddenSwitch switchStore(hiddenSwitch);
        // What the live source of an earlier pane left: the start puts video back
        // and, under the switch, stores the mode each group saw (the second, video).
        AppProfile().WriteInt("CameraTrigger", "Trigger", 2);
        set({2, 3, 1});
        CCameraPane* pane = MakePane();
        EXPECT_FALSE(pane->IsBuilt(CameraDialog::Trigger1));
        EXPECT_FALSE(pane->IsBuilt(CameraDialog::Trigger2));
        EXPECT_EQ(TriggerMode(), 0);
        EXPECT_EQ(TriggerRunState(), 0);
        EXPECT_EQ(TriggerMix(), 0);
        // The stored 2 stays without the switch. With it, the first group stores the 2 it saw and
        // puts video back, and the second then stores 0, which is what remains.
        EXPECT_EQ(AppProfile().GetInt("CameraTrigger", "Trigger", -1), hiddenSwitch ? 0 : 2);
        // Built before anything changes: as the pane built it at start.
        const std::string atStart = Snapshot(pane->Dialog(CameraDialog::Trigger1));

        // A camera starting sets the values before the pane builds its groups: the
        // group built then comes out the same, leaves the values as they are and
        // stores nothing.
        pane = MakePane();
        // Written after the pane was made: 7 is a marker that would be overwritten if building the
        // group late stored a mode.
        AppProfile().WriteInt("CameraTrigger", "Trigger", 7);
        set({1, 4, 1});
        CCameraBaseDlg* late = pane->Dialog(CameraDialog::Trigger1);
        ASSERT_NE(late, nullptr);
        EXPECT_TRUE(late->IsInitialised());
        // The late group must look as it did at start although the mode is now 1, which shows that
        // its controls are not set from the current values.
        EXPECT_EQ(Snapshot(late), atStart);
        EXPECT_EQ(TriggerMode(), 1);
        EXPECT_EQ(TriggerRunState(), 4);
        EXPECT_EQ(TriggerMix(), 1);
        EXPECT_EQ(AppProfile().GetInt("CameraTrigger", "Trigger", -1), 7);
        set({0, 0, 0});
    }
}

TEST(TemptintTemplate, DependsOnTheLanguage)
{
    // Polish has a template of its own, both Chinese codes share one, and a language without its
    // own, such as German, gets the same one as English.
    for (auto [code, id] : {std::pair{"pl", 1358}, {"hans", 1359}, {"hant", 1359}, {"en", 124}, {"de", 124}, {"", 124}})
        EXPECT_EQ(TemptintTemplateFor(code), id) << code;
}

} // namespace
