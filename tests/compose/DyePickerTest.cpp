// The dye colour picker: the fixed buttons' own values, the dye list and the name
// it returns, the background choice.
#include "core/AppDataPath.h"
#include "compose/composite/DyePicker.h"
#include "compose/composite/DyePickerIds.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QSlider>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Call this before opening the modal dialog. It only queues a timer and returns; act runs later,
// inside the dialog's own event loop, and has to accept or reject the dialog so that the blocked
// call can return.
template <class T>
void AnswerDialog(std::function<void(T&)> act)
{
    // The function sits behind a shared pointer so that the lambda can queue itself again after
    // this call has returned.
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [act, attempt] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // The tries hold themselves through `attempt`; the one that finds the
            // dialog (a copy the timer owns) ends that hold.
            *attempt = nullptr;
            act(*dialog);
            return;
        }
        // No active modal dialog of type T yet, so look again in 10 ms.
        QTimer::singleShot(10, *attempt);
    };
    QTimer::singleShot(0, *attempt);
}

// The list is unsorted, and FITC and Alexa 488 share one green. That lets the tests tell a dye
// chosen by name from one found by its colour.
class DyePickerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetAppDataFilePath(m_user, ".dye"));
        QFile file(m_user);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Header\r\n"
                   "519\t495\t0\t255\t0\tFITC\r\n"
                   "510\t488\t0\t255\t0\tAlexa 488\r\n"
                   "461\t358\t0\t0\t255\tDAPI\r\n"
                   "-1\t-1\t-1\t-1\t-1");
    }
    void TearDown() override { QFile::remove(m_user); }
    QString m_user;
};

} // namespace

TEST_F(DyePickerTest, FixedButtonsPickTheirOwnValuesAndNameTheFirstDyeOfThatColour)
{
    struct Case
    {
        int button;
        COLORREF colour;
        const char* name;
    };
    // The values are COLORREFs with red in the low byte, so 0x0300FF is red 255 with blue 3. No
    // dye has exactly the red or magenta value, and the old name must then be emptied. Two dyes
    // match green; Alexa 488 wins as the first in sorted order, although FITC comes first in the
    // file.
    for (Case c : {Case{dye_picker_ids::kRed, 0x0300FF, ""}, Case{dye_picker_ids::kMagenta, 0xEF00FF, ""},
                   Case{dye_picker_ids::kGreen, 0x00FF00, "Alexa 488"}}) {
        SCOPED_TRACE(c.button);
        QString name = QStringLiteral("old");
        AnswerDialog<CDialogSelectColor>([c](CDialogSelectColor& picker) {
            qobject_cast<QAbstractButton*>(picker.GetDlgItem(c.button))->click();
            EXPECT_EQ(picker.SelectionMode(), CDialogSelectColor::ModeFixed);
            picker.accept();
        });
        // Blocks until the queued answer accepts the picker.
        EXPECT_EQ(PickDyeColor(nullptr, 0xFFFFFF, &name), c.colour);
        EXPECT_EQ(name, QString::fromLatin1(c.name));
    }
}

TEST_F(DyePickerTest, DyeFromTheListSliderAndCancel)
{
    QString name;
    AnswerDialog<CDialogSelectColor>([](CDialogSelectColor& picker) {
        auto* dyes = picker.Item<QComboBox>(dye_picker_ids::kDyes);
        ASSERT_EQ(dyes->count(), 3);
        EXPECT_EQ(dyes->itemText(0), "Alexa 488") << "sorted";
        dyes->setCurrentIndex(2);
        // Setting the index from code does not emit activated, so the test sends it as a user's
        // choice would. Index 2 is FITC in the order Alexa 488, DAPI, FITC.
        emit dyes->activated(2);
        picker.accept();
    });
    EXPECT_EQ(PickDyeColor(nullptr, 0xFFFFFF, &name), 0x00FF00u);
    // The chosen dye keeps its own name even though Alexa 488 has the same colour and sorts before
    // it.
    EXPECT_EQ(name, "FITC");

    // The initial dye is selected when name and colour match; the slider picks hues.
    AnswerDialog<CDialogSelectColor>([](CDialogSelectColor& picker) {
        // name still holds FITC from the first pick and goes in with the matching green, so the
        // picker opens on that dye and not on Alexa 488.
        EXPECT_EQ(picker.SelectionMode(), CDialogSelectColor::ModeDye);
        EXPECT_EQ(picker.Item<QComboBox>(dye_picker_ids::kDyes)->currentText(), "FITC");
        picker.Item<QSlider>(dye_picker_ids::kHue)->setValue(240);
        // Hue 240 is pure blue, the high byte of a COLORREF. It equals DAPI's 0, 0, 255, which is
        // why that name comes back below.
        EXPECT_EQ(picker.Color(), 0xFF0000u);
        picker.accept();
    });
    EXPECT_EQ(PickDyeColor(nullptr, 0x00FF00, &name), 0xFF0000u);
    EXPECT_EQ(name, "DAPI") << "the dye of exactly the picked colour";
}

TEST_F(DyePickerTest, BackgroundDisablesTheColourChoices)
{
    // The third argument decides whether the background box can be used: true here, false for the
    // second dialog, where the box is greyed out.
    CDialogAddImage picker(0x00FF00, nullptr, true, false);
    AnswerDialog<CDialogAddImage>([](CDialogAddImage& dialog) {
        auto* check = dialog.Item<QCheckBox>(dye_picker_ids::kBackground);
        EXPECT_TRUE(check->isEnabled());
        check->setChecked(true);
        // One fixed button and the dye list stand for the colour choices, which have no use once
        // the image is the background.
        EXPECT_FALSE(dialog.GetDlgItem(dye_picker_ids::kRed)->isEnabled());
        EXPECT_FALSE(dialog.GetDlgItem(dye_picker_ids::kDyes)->isEnabled());
        dialog.accept();
    });
    EXPECT_EQ(picker.DoModal(), IDOK);
    EXPECT_TRUE(picker.Background());

    CDialogAddImage refused(0x00FF00, nullptr, false, false);
    AnswerDialog<CDialogAddImage>([](CDialogAddImage& dialog) {
        EXPECT_FALSE(dialog.Item<QCheckBox>(dye_picker_ids::kBackground)->isEnabled());
        dialog.reject();
    });
    EXPECT_EQ(refused.DoModal(), IDCANCEL);
}
