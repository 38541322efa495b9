// The capture options page: what it loads, the resolution check and what Apply
// stores and announces.

#include "capture/CapturePage.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>

#include <vector>

namespace {

const QString kSettings = QStringLiteral("Settings");

// Stands in for the main window and keeps the id and wParam of each message in order of arrival;
// lParam is not recorded.
class MessageLog : public MessageReceiver<QWidget>
{
public:
    LRESULT OnMessage(Message& m) override
    {
        received.push_back({m.id, m.wParam});
        return 0;
    }
    std::vector<std::pair<UINT, WPARAM>> received;
};

class CapturePageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        // The section is cleared before the page exists, so the page finds no stored options and
        // shows its defaults.
        AppProfile().DeleteSection(kSettings);
        m_page = std::make_unique<CCapturePage>([this] { return &m_main; });
        m_page->OnSetActive();
    }
    void TearDown() override
    {
        m_page.reset();
        AppProfile().DeleteSection(kSettings);
        // The marker option lives in the library rather than in the Settings section, so deleting
        // the section does not reset it.
        marker_set_captureafter(0);
    }

    // The fallback of -1 marks a key that was not stored, which keeps it apart from an option
    // stored as 0.
    int Stored(const char* key, int fallback = -1) const
    {
        return AppProfile().GetInt(kSettings, QString::fromLatin1(key), fallback);
    }

    // Declared before the page, so it is destroyed after it and the pointer the page obtains
    // through its callback stays valid.
    MessageLog m_main;
    MessageBoxRecorder m_boxes;
    std::unique_ptr<CCapturePage> m_page;
};

} // namespace

TEST_F(CapturePageTest, OpensWithTheDefaults)
{
    EXPECT_EQ(m_page->Caption(), parlo_string(QStringLiteral("ids_capture")));
    EXPECT_EQ(m_page->MeasurementList()->count(), 3);
    EXPECT_EQ(m_page->MeasurementList()->currentIndex(), 1);
    EXPECT_EQ(m_page->MeasurementList()->itemText(0), parlo_string(QStringLiteral("ids_merge")));
    EXPECT_FALSE(m_page->GridBox()->isChecked());
    EXPECT_TRUE(m_page->FocusBox()->isChecked());
    EXPECT_EQ(m_page->FocusBox()->text(), parlo_string(QStringLiteral("ids_fnew")));
    EXPECT_EQ(m_page->DpiEdit()->text(), QStringLiteral("0"));
    EXPECT_TRUE(m_page->MonoBox()->isChecked());
    EXPECT_TRUE(m_page->Rgb48Box()->isChecked());
    // Compared with the library's current value, not a fixed default, because that is where this
    // option is kept.
    EXPECT_EQ(m_page->MarkerBox()->isChecked(), marker_get_captureafter() != 0);
}

TEST_F(CapturePageTest, ADpiThatIsNoWholeNumberKeepsThePageAndWritesNothing)
{
    // The last text is one more than the largest 32-bit signed integer, so a number out of range
    // is refused like one that is no number.
    for (const char* text : {"", "x", "-1", "2.5", "2147483648"}) {
        m_boxes.Clear();
        m_page->DpiEdit()->setText(QString::fromLatin1(text));
        m_page->GridBox()->setChecked(true);
        EXPECT_FALSE(m_page->OnApply()) << text;
        ASSERT_EQ(m_boxes.Texts().size(), 1u) << text;
        EXPECT_EQ(m_boxes.Texts().front(), parlo_string(QStringLiteral("ids_integerinvalid")));
        // The grid box was ticked before Apply, so a missing key shows that the resolution is
        // checked before anything is stored.
        EXPECT_EQ(Stored("CaptureWithGrid"), -1) << text;
    }
    // The page posts its message instead of sending it, so the queue must be emptied first;
    // without this an empty log would prove nothing.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(m_main.received.empty());
}

TEST_F(CapturePageTest, ApplyStoresEveryOptionAndTellsTheMainWindow)
{
    // Blanks around the number are accepted: this text is stored as 300.
    m_page->DpiEdit()->setText(QStringLiteral(" 300 "));
    m_page->MeasurementList()->setCurrentIndex(2);
    m_page->GridBox()->setChecked(true);
    m_page->FocusBox()->setChecked(false);
    m_page->MonoBox()->setChecked(false);
    m_page->Rgb48Box()->setChecked(false);
    m_page->MarkerBox()->setChecked(true);
    ASSERT_TRUE(m_page->OnApply());
    EXPECT_TRUE(m_boxes.Texts().isEmpty());
    EXPECT_EQ(Stored("CaptureDPI"), 300);
    EXPECT_EQ(Stored("CaptureWithMeasurement"), 2);
    EXPECT_EQ(Stored("CaptureWithGrid"), 1);
    EXPECT_EQ(Stored("FousNew"), 0);
    EXPECT_EQ(Stored("CaptureMono"), 0);
    EXPECT_EQ(Stored("CaptureRGB48"), 0);
    EXPECT_NE(marker_get_captureafter(), 0);
    QCoreApplication::sendPostedEvents();
    // Comparing the whole list also proves that one Apply posts exactly one message, however many
    // options changed.
    EXPECT_EQ(m_main.received, (std::vector<std::pair<UINT, WPARAM>>{{wm::VideoOverlaySettings, 3}}));

    // A new page shows what was stored.
    CCapturePage again([this] { return &m_main; });
    // The stored options are expected in the controls once the page has been activated, as in
    // SetUp.
    again.OnSetActive();
    EXPECT_EQ(again.DpiEdit()->text(), QStringLiteral("300"));
    EXPECT_EQ(again.MeasurementList()->currentIndex(), 2);
    EXPECT_TRUE(again.MarkerBox()->isChecked());
}
