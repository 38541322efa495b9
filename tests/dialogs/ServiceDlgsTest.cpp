// The service dialogs: factory settings, vendor requests and the A/D offset, the
// last two on a simulated camera-SDK camera.

#include "dialogs/ServiceDlgs.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/ProfileStore.h"
#include "tests/libs/wrenlox/CameraHarness.h"
#include "tests/support/TestEnvironment.h"
#include "ui/SpinButtonCtrl.h"
#include "ui/Texts.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>
#include <vector>

namespace {

// Drives the factory settings, vendor request and A/D offset dialogs through their own Qt controls
// and checks what reaches the other side. The factory settings dialog works on callbacks that
// record into the lists below, which start empty for each new dialog. The other two ask a function
// for the simulated camera at the time of use, so a test can take the camera away. Results are
// read from labels, recorded message boxes, the profile and the camera's exported settings.
struct FlagCall
{
    // The mask picks the bits a call may change and the value gives their new state: {0x20, 0x20}
    // sets a bit, {0, 0x4000} clears one.
    unsigned value, mask;
    bool operator==(const FlagCall&) const = default;
};
std::vector<FlagCall> g_putCalls, g_networkCalls;
// What the dialog reads as the current flags. The recording callbacks never write to it, so a
// later dialog sees the same flags even after an earlier one was accepted.
unsigned g_privateFlags = 0;

// Clears both lists first, so the expectations after each dialog see that dialog's calls alone.
ServiceFlagCalls RecordingCalls()
{
    g_putCalls.clear();
    g_networkCalls.clear();
    return {[] { return g_privateFlags; },
            [](unsigned value, unsigned mask) { g_putCalls.push_back({value, mask}); },
            [](unsigned value, unsigned mask) {
                g_networkCalls.push_back({value, mask});
                return 0u;
            }};
}

template <class T>
T* Control(const QWidget& dialog, int id)
{
    // The lookup needs both the object name and the widget type to match. Otherwise it gives null,
    // which the tests dereference unchecked.
    return dialog.findChild<T*>(CDialog::ControlName(id));
}

struct ServiceDlgsTest : testing::Test
{
    ServiceDlgsTest() { parlo_init(SourceDir() + "/res/parlo", "en"); }
};

TEST_F(ServiceDlgsTest, FactorySettingsApplyInOrderAndReportAChangedFlag)
{
    // The frame rate is global to the library, so it is kept here and put back at the end. The
    // EXPECT checks don't leave the test early, so the restore is still reached after a failed
    // one.
    const std::uint32_t rate = velcor_get_framerate();
    bool factoryModeOff = true; // every run starts with factory mode off
    // With just this bit set, the kSimdId box must open checked and the kIppId box, which goes
    // with 0x2000, unchecked.
    g_privateFlags = 0x4000;
    {
        CSecretDlg dialog(RecordingCalls(), factoryModeOff);
        dialog.open();
        EXPECT_TRUE(Control<QRadioButton>(dialog, CSecretDlg::kDisableId)->isChecked());
        EXPECT_EQ(Control<QLineEdit>(dialog, CSecretDlg::kFrameRateEditId)->text(), QString::number(rate));
        EXPECT_EQ(Control<QLineEdit>(dialog, CSecretDlg::kFrameRateEditId)->maxLength(), 5);
        EXPECT_EQ(Control<CSpinButtonCtrl>(dialog, CSecretDlg::kFrameRateSpinId)->Upper(), 10000);
        EXPECT_FALSE(Control<QCheckBox>(dialog, CSecretDlg::kIppId)->isChecked());
        EXPECT_TRUE(Control<QCheckBox>(dialog, CSecretDlg::kSimdId)->isChecked());

        Control<QRadioButton>(dialog, CSecretDlg::kEnableId)->setChecked(true);
        Control<QCheckBox>(dialog, CSecretDlg::kIppId)->setChecked(true);
        Control<QCheckBox>(dialog, CSecretDlg::kSimdId)->setChecked(false);
        Control<QLineEdit>(dialog, CSecretDlg::kFrameRateEditId)->setText("250");
        dialog.accept();
        EXPECT_EQ(dialog.result(), IDOK);
        EXPECT_TRUE(dialog.FlagChanged());
        EXPECT_FALSE(dialog.FactoryModeOff());
        // Carried into the next dialog, which must open showing the mode this one left.
        factoryModeOff = dialog.FactoryModeOff();
        EXPECT_EQ(g_networkCalls, (std::vector<FlagCall>{{0x20, 0x20}}));
        // Comparing whole vectors also fixes the order and the number of calls: 0x2000 is set
        // first, then 0x4000 cleared.
        EXPECT_EQ(g_putCalls, (std::vector<FlagCall>{{0x2000, 0x2000}, {0, 0x4000}}));
        EXPECT_EQ(velcor_get_framerate(), 250u);
    }
    {
        // OK without a change reports none; the flag shows as it is now.
        CSecretDlg dialog(RecordingCalls(), factoryModeOff);
        dialog.open();
        EXPECT_TRUE(Control<QRadioButton>(dialog, CSecretDlg::kEnableId)->isChecked());
        dialog.accept();
        EXPECT_FALSE(dialog.FlagChanged());
    }
    {
        CSecretDlg dialog(RecordingCalls(), factoryModeOff);
        dialog.open();
        Control<QRadioButton>(dialog, CSecretDlg::kDisableId)->setChecked(true);
        dialog.accept();
        EXPECT_TRUE(dialog.FlagChanged());
        EXPECT_TRUE(dialog.FactoryModeOff());
        factoryModeOff = dialog.FactoryModeOff();
        EXPECT_EQ(g_networkCalls, (std::vector<FlagCall>{{0, 0x20}}));
    }
    {
        // Cancel changes nothing.
        CSecretDlg dialog(RecordingCalls(), factoryModeOff);
        dialog.open();
        Control<QRadioButton>(dialog, CSecretDlg::kEnableId)->setChecked(true);
        dialog.reject();
        EXPECT_TRUE(dialog.FactoryModeOff());
        // The list was emptied when this dialog was built, so it being empty shows that Cancel put
        // no flags.
        EXPECT_TRUE(g_putCalls.empty());
    }
    velcor_set_framerate(rate);
}

struct CameraDialogTest : ServiceDlgsTest
{
    CameraDialogTest()
    {
        SelectModels("SCM1200C");
        camera = std::make_unique<CameraHarness>("SCM1200C");
    }
    ServiceCameraFn Camera()
    {
        // Looks at the member on each call instead of keeping a pointer, so after camera.reset()
        // an open dialog gets null. The function must not outlive the fixture.
        return [this] { return camera ? camera->get() : nullptr; };
    }
    // The camera's exported value of a setting.
    long long Exported(const char* key)
    {
        const QString path = QDir(TestHome()).filePath("service-export.ini");
        // The SDK takes UTF-16, and the pointer from utf16() holds only while path lives
        // unchanged. The failure value lies far outside the offset range, so it can't pass for a
        // setting.
        if (camera->get()->ExportSettings(reinterpret_cast<const char16_t*>(path.utf16())) != S_OK)
            return -99999;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith(QByteArray(key) + '='))
                return line.mid(int(qstrlen(key)) + 1).toLongLong();
        return -99999;
    }
    MessageBoxRecorder boxes;
    std::unique_ptr<CameraHarness> camera;
};

// The fields are kept as typed text, so a case can hold stray spaces or digits that don't parse.
// Direction is the combo box index, 0 for OUT and 1 for a read.
struct VendorFields
{
    const char* request;
    int direction;
    const char* value;
    const char* index;
    const char* length;
    const char* buffer;
};

// Sets all six fields, so nothing typed or read back earlier carries over into the next request.
void Fill(CVenReqDlg& dialog, const VendorFields& f)
{
    Control<QLineEdit>(dialog, CVenReqDlg::kRequestId)->setText(f.request);
    Control<QComboBox>(dialog, CVenReqDlg::kDirectionId)->setCurrentIndex(f.direction);
    Control<QLineEdit>(dialog, CVenReqDlg::kValueId)->setText(f.value);
    Control<QLineEdit>(dialog, CVenReqDlg::kIndexId)->setText(f.index);
    Control<QLineEdit>(dialog, CVenReqDlg::kLengthId)->setText(f.length);
    Control<QLineEdit>(dialog, CVenReqDlg::kBufferId)->setText(f.buffer);
}

TEST_F(CameraDialogTest, AVendorRequestWrittenOutReadsBack)
{
    CVenReqDlg dialog(Camera());
    dialog.open();
    auto* result = Control<QLabel>(dialog, CVenReqDlg::kResultId);
    auto* buffer = Control<QLineEdit>(dialog, CVenReqDlg::kBufferId);
    auto* length = Control<QLineEdit>(dialog, CVenReqDlg::kLengthId);
    EXPECT_EQ(Control<QComboBox>(dialog, CVenReqDlg::kDirectionId)->currentText(), "OUT");

    Fill(dialog, {"a0", 0, "1", "2", "4", " 01ab00ff "});
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible()) << "Send keeps the dialog open";
    EXPECT_EQ(result->text(), "HRESULT: OK");
    EXPECT_EQ(buffer->text(), " 01ab00ff ") << "an OUT leaves the buffer as typed";

    // Same request, value and index as the write, with spaces around some of them. The buffer
    // starts empty, so the bytes shown must have come from the camera.
    Fill(dialog, {" a0", 1, "1", "2 ", "4", ""});
    dialog.accept();
    EXPECT_EQ(buffer->text(), "01ab00ff");
    EXPECT_EQ(length->text(), "4");
    EXPECT_EQ(result->text(), "HRESULT: OK");

    // A longer read gives what was written; a single digit is the high half of its byte.
    Fill(dialog, {"a0", 1, "1", "2", "10", ""});
    dialog.accept();
    EXPECT_EQ(buffer->text(), "01ab00ff");
    // The request asked for hexadecimal 10, sixteen bytes; the field now shows the count that
    // arrived.
    EXPECT_EQ(length->text(), "4");
    // Empty value and index count as 0, which the next read relies on. Of "1z" only the 1 is a
    // digit, giving byte 10, and the second byte stays 00.
    Fill(dialog, {"5", 0, "", "", "2", "1z"});
    dialog.accept();
    // The buffer is filled with ffff beforehand, so the expected 1000 can't be left over from the
    // write.
    Fill(dialog, {"5", 1, "0", "0", "2", "ffff"});
    dialog.accept();
    EXPECT_EQ(buffer->text(), "1000");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(CameraDialogTest, AVendorRequestRefusesBadFieldsAndShowsTheCamerasCode)
{
    CVenReqDlg dialog(Camera());
    dialog.open();
    auto* result = Control<QLabel>(dialog, CVenReqDlg::kResultId);
    auto* buffer = Control<QLineEdit>(dialog, CVenReqDlg::kBufferId);

    // Each row has one bad field and the control that must get the focus. Spaces inside a number
    // are refused, though those around it are not. The length 100000000 is hexadecimal, one past
    // the largest 32-bit value.
    const std::pair<VendorFields, int> refused[] = {
        {{"xyz", 0, "1", "2", "4", ""}, CVenReqDlg::kRequestId},
        {{"a0", 0, "1g", "2", "4", ""}, CVenReqDlg::kValueId},
        {{"a0", 0, "1", "2 2", "4", ""}, CVenReqDlg::kIndexId},
        {{"a0", 0, "1", "2", "100000000", ""}, CVenReqDlg::kLengthId},
    };
    for (const auto& [fields, id] : refused) {
        SCOPED_TRACE(id);
        boxes.Clear();
        Fill(dialog, fields);
        dialog.accept();
        EXPECT_EQ(boxes.Texts(), QStringList{Text(u"ids_inputv")});
        EXPECT_EQ(dialog.focusWidget(), Control<QLineEdit>(dialog, id));
        // This is the label's text before any send, so these cases must come ahead of the first
        // request that reaches the camera.
        EXPECT_EQ(result->text(), "RESULT:") << "nothing was sent";
    }

    // A length past the largest buffer is refused before anything is made or sent.
    boxes.Clear();
    // Hexadecimal 10001 is 65537 bytes: it parses, so the message is the range one and not the
    // input one.
    Fill(dialog, {"a0", 0, "1", "2", "10001", "00"});
    dialog.accept();
    EXPECT_EQ(boxes.Texts(), QStringList{Text(u"ids_outofrange")});
    EXPECT_EQ(result->text(), "RESULT:");

    boxes.Clear();
    Fill(dialog, {"a0", 0, "1", "2", "2000", "00"});
    dialog.accept();
    // Hexadecimal 2000, 8192 bytes, passes the dialog's own check, and the camera answers
    // E_INVALIDARG. That code goes to the label, with no message box.
    EXPECT_EQ(result->text(), "HRESULT: 0x80070057");
    Fill(dialog, {"a0", 1, "1", "2", "2000", "01ab"});
    dialog.accept();
    EXPECT_EQ(result->text(), "HRESULT: 0x80070057");
    EXPECT_EQ(buffer->text(), "") << "a failed read empties the buffer";
    EXPECT_TRUE(boxes.Boxes().empty());

    EXPECT_EQ(CVenReqDlg::ResultText(E_FAIL), "HRESULT: FAIL");
}

TEST_F(CameraDialogTest, TheAdOffsetIsSetStoredAndRefusedOutOfRange)
{
    // Stored before the dialog exists, and above the upper limit of 255, so that the limiting
    // shows on opening.
    AppProfile().WriteInt("Settings", "AdOffset", 400);
    CAdOffsetDlg dialog(Camera());
    dialog.open();
    auto* edit = Control<QLineEdit>(dialog, CAdOffsetDlg::kOffsetEditId);
    EXPECT_EQ(dialog.windowTitle(), "A/D Offset");
    EXPECT_EQ(edit->text(), "255") << "the stored value is shown within the range";
    // Four characters just hold "-255". QLineEdit cuts longer text, so the " -10 " set below
    // arrives as " -10".
    EXPECT_EQ(edit->maxLength(), 4);
    EXPECT_EQ(Control<CSpinButtonCtrl>(dialog, CAdOffsetDlg::kSpinId)->Lower(), -255);

    edit->setText(" -10 ");
    Control<QPushButton>(dialog, CAdOffsetDlg::kApplyId)->click();
    EXPECT_TRUE(dialog.isVisible()) << "Apply keeps the dialog open";
    // Apply must reach both places: the camera, asked through its export, and the profile.
    EXPECT_EQ(Exported("AdOffset"), -10);
    EXPECT_EQ(AppProfile().GetInt("Settings", "AdOffset", 0), -10);

    // 300 is a number but above 255, while 12x is no number, so each gets its own message. Neither
    // may disturb the -10 already set.
    const std::pair<const char*, const char16_t*> refused[] = {{"300", u"ids_outofrange"}, {"12x", u"ids_inputv"}};
    for (const auto& [text, key] : refused) {
        boxes.Clear();
        edit->setText(text);
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible()) << text;
        EXPECT_EQ(boxes.Texts(), QStringList{Text(key)}) << text;
        EXPECT_EQ(Exported("AdOffset"), -10) << text;
    }

    // Empty sends the camera's default and stores nothing.
    edit->setText("");
    dialog.accept();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(Exported("AdOffset"), 0);
    // The camera now has 0 while the profile still holds the -10 from Apply.
    EXPECT_EQ(AppProfile().GetInt("Settings", "AdOffset", 0), -10);
}

TEST_F(CameraDialogTest, WithoutALiveCameraNothingIsSent)
{
    camera.reset();
    CAdOffsetDlg offset(Camera());
    offset.open();
    // A valid offset, so the dialog staying open comes from the missing camera and not from
    // refused input.
    Control<QLineEdit>(offset, CAdOffsetDlg::kOffsetEditId)->setText("5");
    offset.accept();
    EXPECT_TRUE(offset.isVisible());
    CVenReqDlg request(Camera());
    request.open();
    request.accept();
    EXPECT_EQ(Control<QLabel>(request, CVenReqDlg::kResultId)->text(), "RESULT:");
}

} // namespace
