// The items of the measurement property grid without a pane: the value rules of
// the plain and option items, the label item's text, and the samples the
// line-style and arrow items draw.

#include "measure/panes/PropertyGridItems.h"

#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "platform/PostedMessage.h"
#include "tests/support/TestEnvironment.h"
#include "ui/CheckComboBox.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

class PropertyGridItemsTest : public testing::Test
{
protected:
    void SetUp() override { parlo_init(BinDir() + "/../parlo", "en"); }
    void TearDown() override { SetScreenDpi(96, 96); }

    // A 60 x 20 cell filled grey, then drawn on.
    template <class Draw>
    static QImage Cell(Draw draw)
    {
        QImage image(60, 20, QImage::Format_RGB32);
        image.fill(Qt::gray);
        QPainter painter(&image);
        draw(&painter, QRect(0, 0, 60, 20));
        return image;
    }
    static bool IsBlack(const QImage& image, int x, int y) { return image.pixelColor(x, y) == QColor(Qt::black); }
};

TEST_F(PropertyGridItemsTest, AValueOfAnotherTypeIsIgnored)
{
    CMFCPropertyGridProperty2 text(QStringLiteral("Text"), QVariant(QStringLiteral("abc")), QString(), 0);
    text.SetValue(QVariant(5));
    EXPECT_EQ(text.GetValue(), QVariant(QStringLiteral("abc")));
    text.SetValue(QVariant(QStringLiteral("xyz")));
    EXPECT_EQ(text.GetValue(), QVariant(QStringLiteral("xyz")));

    CMFCPropertyGridProperty2 number(QStringLiteral("Width"), QVariant(3), QString(), 0);
    number.SetValue(QVariant(true));
    EXPECT_EQ(number.GetValue(), QVariant(3));
}

TEST_F(PropertyGridItemsTest, AComboTakesAnOptionIndexOrItsText)
{
    CMFCPropertyGridPropertyCombo combo(QStringLiteral("Align"), 0x10000002);
    for (const char* option : {"Left", "Center", "Right"})
        combo.AddOption(QString::fromLatin1(option));
    EXPECT_EQ(combo.GetValue(), QVariant(QString()));
    EXPECT_EQ(combo.FindValueIndex(), -1);

    combo.SetValue(QVariant(2));
    EXPECT_EQ(combo.GetValue().toString(), QStringLiteral("Right"));
    EXPECT_EQ(combo.FindValueIndex(), 2);
    // No option 7 (nor -1): the integer goes the plain way and is ignored.
    combo.SetValue(QVariant(7));
    combo.SetValue(QVariant(-1));
    EXPECT_EQ(combo.GetValue().toString(), QStringLiteral("Right"));
    combo.SetValue(QVariant(QStringLiteral("Center")));
    EXPECT_EQ(combo.FindValueIndex(), 1);
    EXPECT_EQ(combo.GetCurSel(), -1); // no list while not edited
    EXPECT_EQ(combo.GetData(), 0x10000002u);
}

TEST_F(PropertyGridItemsTest, TheLabelItemJoinsItsTickedOptionsInOrder)
{
    CMFCPropertyGridPropertyLabel label(QStringLiteral("Label"), 0);
    for (const char* option : {"Name", "Area", "Perimeter"})
        label.AddOption(QString::fromLatin1(option));
    EXPECT_EQ(label.FormatProperty(), parlo_string(QStringLiteral("ids_none")));

    label.SetTicked(2, true);
    label.SetTicked(1, true);
    label.SetTicked(2, true);
    EXPECT_EQ(label.FormatProperty(), QStringLiteral("Area; Perimeter"));
    EXPECT_TRUE(label.IsTicked(1));
    label.SetTicked(1, false);
    EXPECT_FALSE(label.IsTicked(1));
    EXPECT_EQ(label.FormatProperty(), QStringLiteral("Perimeter"));
    // Without a list being edited nothing is read back.
    EXPECT_FALSE(label.OnUpdateValue());
}

TEST_F(PropertyGridItemsTest, LineStyleSamples)
{
    // A style above 4 leaves the cell as it was, background included.
    const QImage empty = Cell([](QPainter* p, const QRect& r) { DrawLineStyleSample(p, r, kWhite, kBlack, 5); });
    EXPECT_EQ(empty.pixelColor(30, 10), QColor(Qt::gray));
    EXPECT_EQ(empty.pixelColor(0, 0), QColor(Qt::gray));

    // Solid: filled, a line across the middle from the left edge to 4 pixels short
    // of the right one.
    const QImage solid = Cell([](QPainter* p, const QRect& r) { DrawLineStyleSample(p, r, kWhite, kBlack, 0); });
    EXPECT_EQ(solid.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_TRUE(IsBlack(solid, 0, 10));
    EXPECT_TRUE(IsBlack(solid, 55, 10));
    EXPECT_FALSE(IsBlack(solid, 56, 10));
    EXPECT_FALSE(IsBlack(solid, 30, 9));

    // Dashed: gaps along the line.
    const QImage dashed = Cell([](QPainter* p, const QRect& r) { DrawLineStyleSample(p, r, kWhite, kBlack, 1); });
    int gaps = 0;
    for (int x = 0; x <= 55; ++x)
        gaps += IsBlack(dashed, x, 10) ? 0 : 1;
    EXPECT_GT(gaps, 5);
}

TEST_F(PropertyGridItemsTest, ArrowSamplesByKind)
{
    // Tip at (56, 10); the head reaches back to x = 40, 4 pixels up and down.
    const struct
    {
        int kind;
        bool open;   // the strokes of an open head
        bool filled; // a point inside the head
        bool bar;
    } cases[] = {
        {0, false, false, false}, {1, true, false, false}, {2, true, true, false},
        {3, false, false, true},  {4, true, false, true},  {5, true, true, true},
    };
    for (const auto& c : cases) {
        const QImage image = Cell([&](QPainter* p, const QRect& r) { DrawArrowSample(p, r, kBlack, kWhite, c.kind); });
        EXPECT_TRUE(IsBlack(image, 10, 10)) << c.kind;
        EXPECT_EQ(IsBlack(image, 40, 6), c.open) << c.kind;
        EXPECT_EQ(IsBlack(image, 44, 8), c.filled) << c.kind;
        EXPECT_EQ(IsBlack(image, 56, 14), c.bar) << c.kind;
    }

    // An arrow item of class 1 draws its value plus one: 0 open, 1 filled.
    for (int value : {0, 1}) {
        CMFCPropertyGridPropertyLineArrow arrow(1, QStringLiteral("Arrow"), value, 0);
        EXPECT_EQ(arrow.GetOptionCount(), 2);
        QImage image(60, 20, QImage::Format_RGB32);
        QPainter painter(&image);
        arrow.OnDrawValue(&painter, QRect(0, 0, 60, 20));
        painter.end();
        const QColor line = QPalette().color(QPalette::Text);
        EXPECT_EQ(image.pixelColor(40, 6), line) << value;
        EXPECT_EQ(image.pixelColor(44, 8) == line, value == 1) << value;
    }
}

TEST_F(PropertyGridItemsTest, TheDropDownGrowsWithTheDpiWhileTheSamplesDoNot)
{
    const QImage at96 = Cell([](QPainter* p, const QRect& r) { DrawArrowSample(p, r, kBlack, kWhite, 5); });
    EXPECT_EQ(PropertyDropDownHeight(), 400);
    SetScreenDpi(192, 192);
    EXPECT_EQ(PropertyDropDownHeight(), 800);
    const QImage at192 = Cell([](QPainter* p, const QRect& r) { DrawArrowSample(p, r, kBlack, kWhite, 5); });
    EXPECT_EQ(at96, at192);

    CMFCPropertyGridPropertyLineStyle style(QStringLiteral("Style"), 2, 0);
    QWidget parent;
    std::unique_ptr<QComboBox> combo(style.CreateCombo(&parent, QRect(0, 0, 100, 20)));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->property("dropDownHeight").toInt(), 800);
    EXPECT_EQ(combo->count(), 5);
    EXPECT_FALSE(combo->isEditable());
}

TEST_F(PropertyGridItemsTest, TheEditMessagesAreRegisteredOnce)
{
    EXPECT_NE(PropertyEditDlgMessage(), PropertyEditNameMessage());
    EXPECT_GE(PropertyEditDlgMessage(), 0xC000u);
    EXPECT_EQ(RegisterWindowMessage(QStringLiteral("MSG_PROPERTY_EDITNAME")), PropertyEditNameMessage());
}

} // namespace
