// The scale bar and the text annotation: the scale bar's length text, sizes,
// properties, turned hit tests and drawing; the text's font, frame, inset,
// alignment and its dialog; the three dialogs' checks.

#include "measure/objects/AnnotationDialogs.h"
#include "measure/objects/Scalebar.h"
#include "measure/objects/Text.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/ShapeSelection.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "tests/measure/layers/HubRecorder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace {

// Scale bars and text boxes are checked in three ways: by the values their methods answer, by the
// coloured pixels they leave on a white image, and by driving their modal dialogs. The fixture
// provides one layer on an image of known height, because the scale bar derives its sizes from
// that height, and resets the global unit and options for each test. Render sets the zoom and
// draws one shape, and Ink finds the box of its pixels. Dialog tests must queue their actions with
// OnNextModal before the call that opens the dialog, since that call doesn't return until the
// dialog closes.
constexpr int kMicrometre = 4;
constexpr int kMillimetre = 3;

// Runs `act` on the next modal dialog once it is shown.
template <class D>
void OnNextModal(std::function<void(D*)> act)
{
    // The timer fires inside the dialog's own event loop. The action is captured by value because
    // this function has returned by then.
    QTimer::singleShot(0, [act] {
        D* dialog = nullptr;
        for (int i = 0; i < 200 && !dialog; ++i) {
            // The cast gives null while no modal dialog is up or another type is, and the loop
            // tries again: 200 turns of 10 ms, about two seconds.
            dialog = dynamic_cast<D*>(QApplication::activeModalWidget());
            if (!dialog)
                QTest::qWait(10);
        }
        // This leaves the lambda alone, not the test that queued it.
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
}

template <class T = QWidget>
T* Item(QWidget* dialog, int id)
{
    // Dialog items carry their numeric id as object name. The result is null if no child of type T
    // has that name.
    return dialog->findChild<T*>(QString::number(id));
}

// The click is handled before this returns, so a test can check the dialog right after it. A
// disabled button ignores it.
void Press(QWidget* dialog, int id) { Item<QPushButton>(dialog, id)->click(); }

class AnnotationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        SetScreenDpi(96, 96);
        MeasureOptions() = MeasureSettings();
        // The path names no existing file, so the units don't depend on a unit file installed on
        // the machine.
        LoadLengthUnits(QStringLiteral("/nonexistent/norvane.unit"));
        CurrentLengthUnit = 0;
        LayerSetInit(&m_set, &m_window, nullptr);
        // The height of 1024 gives the pen width 8 and font size 16 that the size test expects; a
        // change here changes those numbers.
        LayerSetSetImageRect(&m_set, {0, 0, 400, 1024});
        m_layer = LayerSetAddLayer(&m_set);
    }
    void TearDown() override
    {
        LayerSetDestroy(&m_set);
        // One test switches to a decimal comma. The options are global, so the point is put back
        // for whatever runs next.
        MeasureOptions().decimalSeparator = u'.';
        CurrentLengthUnit = 0;
    }

    Scalebar* Bar(QPoint anchor, int pixels, double metres = 0.0)
    {
        auto* bar = new Scalebar;
        // A bar's bounds are a single point, its anchor. The length is held apart: in pixels, or
        // in metres together with a pixel length of -1.
        bar->bounds = {anchor.x(), anchor.y(), anchor.x(), anchor.y()};
        bar->pixelLength = pixels;
        bar->length = metres;
        m_layer->AddShape(bar);
        return bar;
    }
    QImage Render(Shape* shape, int zoom = 1)
    {
        // The zoom stays set after the call, and checks that follow, such as those on TextBox, are
        // made at this zoom.
        m_set.selection->zoomNum = zoom;
        m_set.selection->zoomDen = 1;
        QImage image(400 * zoom, 400 * zoom, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        shape->DrawGdi(&painter, true);
        return image;
    }
    // The box of the pixels in the colour, antialiased edges included (the colour
    // mixed with the white ground).
    static bool Near(QRgb pixel, QRgb colour)
    {
        const QRgb white = qRgb(255, 255, 255);
        if (pixel == white)
            return false;
        // A channel that is full in the colour must be at least 200 and an empty one at most 200.
        // For red, a half-blended (255, 128, 128) counts and a faint (255, 230, 230) doesn't.
        const auto channel = [&](int p, int c) { return c == 255 ? p >= 200 : p <= 200; };
        return channel(qRed(pixel), qRed(colour)) && channel(qGreen(pixel), qGreen(colour))
            && channel(qBlue(pixel), qBlue(colour));
    }
    static QRect Ink(const QImage& image, QRgb colour, int row = -1)
    {
        // Starts as a null rectangle, which leaves the first union unchanged, so the answer is
        // empty when no pixel matches. A row of -1 scans the whole image.
        QRect r;
        for (int y = row < 0 ? 0 : row; y < (row < 0 ? image.height() : row + 1); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (Near(image.pixel(x, y), colour))
                    r |= QRect(x, y, 1, 1);
        return r;
    }

    QWidget m_window;
    LayerSet m_set;
    CLayer* m_layer = nullptr;
};

TEST_F(AnnotationTest, ScalebarLengthTextsCountDecimalsFromTheFirstSignificantDigit)
{
    struct Case
    {
        double length;
        const char* text;
    };
    // The results fit three significant digits with trailing zeros dropped: 0.0999 keeps four
    // decimals, while 0.09999 rounds to 0.1000 and reads 0.1. Zero and negative lengths have no
    // text.
    const Case cases[] = {{2.50, "2.5"}, {0.05, "0.05"}, {0.125, "0.125"}, {0.5, "0.5"}, {3.00, "3"},
                          {0.09999, "0.1"}, {9.999, "10"}, {0.0999, "0.0999"}, {0.0, ""}, {-1.0, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatScalebarLength(1, c.length), QString::fromLatin1(c.text)) << c.length;
    MeasureOptions().decimalSeparator = u',';
    EXPECT_EQ(FormatScalebarLength(1, 2.50), QStringLiteral("2,5"));
    EXPECT_EQ(FormatScalebarLength(1, 0.05), QStringLiteral("0,05"));
    // The pixel has no factor.
    EXPECT_EQ(FormatScalebarLength(0, 2.5), QString());
}

TEST_F(AnnotationTest, PixelAndRealBarsReadTheirLengthInTheCurrentUnit)
{
    Scalebar* pixels = Bar({200, 500}, 100);
    const QString px = LengthUnitTable[0].abbreviation;
    EXPECT_EQ(pixels->FormatText(), QStringLiteral("100") + px);
    // The space between number and unit is optional. It stays on for the rest of this test, so the
    // later texts contain it too.
    MeasureOptions().unitSpace = true;
    EXPECT_EQ(pixels->FormatText(), QStringLiteral("100 ") + px);
    double length = 0;
    EXPECT_TRUE(pixels->GetLength(length));
    EXPECT_EQ(length, 100.0);

    // A real bar on an uncalibrated image has no bar and no text.
    Scalebar* real = Bar({200, 300}, -1, 50e-6);
    int a = 0;
    EXPECT_FALSE(real->BarLength(a));
    EXPECT_EQ(real->FormatText(), QString());
    EXPECT_TRUE(Ink(Render(real), qRgb(255, 0, 0)).isEmpty());

    // At 1,000,000 pixels per metre the bar of 50e-6 m becomes 50 pixels long, and its length in
    // micrometres is 50 as well.
    LayerSetSetResolution(&m_set, 1000000.0);
    CurrentLengthUnit = kMicrometre;
    ASSERT_TRUE(real->BarLength(a));
    EXPECT_EQ(a, 50);
    EXPECT_EQ(real->FormatText(), QStringLiteral("50 ") + LengthUnitTable[kMicrometre].abbreviation);
    EXPECT_TRUE(real->GetLength(length));
    EXPECT_DOUBLE_EQ(length, 50.0);
    EXPECT_FALSE(pixels->GetLength(length)); // a pixel bar on a calibrated set
    CurrentLengthUnit = kMillimetre;
    EXPECT_EQ(real->FormatText(), QStringLiteral("0.05 ") + LengthUnitTable[kMillimetre].abbreviation);
    CurrentLengthUnit = 0;
    EXPECT_EQ(real->FormatText(), QString());
    // With the pixel as current unit a real bar still answers its length, 50 pixels, but shows no
    // text.
    EXPECT_TRUE(real->GetLength(length));
    EXPECT_EQ(length, 50.0);
    EXPECT_FALSE(Ink(Render(real), qRgb(255, 0, 0)).isEmpty()); // the bar stays
}

TEST_F(AnnotationTest, SizesFollowTheImageHeightAndTheProperties)
{
    Scalebar* bar = Bar({200, 500}, 100);
    // The sizes fit height / 128 for the pen and height / 64 for the font: 1024 gives 8 and 16,
    // and the height 400 used further down gives 3 and 6.
    EXPECT_EQ(bar->PenWidth(), 8);
    EXPECT_EQ(bar->FontSize(), 16);
    HubRecorder hub;
    // The values are percentages of the size taken from the image height, so 200 turns 8 into 16
    // and 16 into 32.
    PropertyItem width{ScalebarPropertyId::PenWidth, PropertyValues{200}};
    PropertyItem font{ScalebarPropertyId::FontSize, PropertyValues{200}};
    EXPECT_TRUE(bar->ApplyProperty(&width));
    EXPECT_TRUE(bar->ApplyProperty(&font));
    EXPECT_EQ(bar->PenWidth(), 16);
    EXPECT_EQ(bar->FontSize(), 32);
    EXPECT_EQ(hub.Codes(), (std::vector<int>{MC_PROPERTY, MC_PROPERTY}));
    // True means that the property was recognised, not that something changed; the change shows in
    // the notification alone.
    EXPECT_TRUE(bar->ApplyProperty(&font)); // unchanged: nothing raised
    EXPECT_EQ(hub.Codes().size(), 2u);
    PropertyItem colour{ScalebarPropertyId::PenColor, PropertyValues{0x00FF00}};
    EXPECT_TRUE(bar->ApplyProperty(&colour));
    EXPECT_EQ(bar->logpen.color, 0x00FF00u);

    struct Case
    {
        int id;
        int value;
        std::uint32_t bits;
        std::uint32_t mask;
    };
    // The bits of one mask exclude each other. Comparing under the whole mask also shows that
    // setting one weight clears the one before it.
    const std::uint32_t weights = kScalebarNormal | kScalebarBold | kScalebarHeavy;
    const std::uint32_t ticks = kScalebarNoTicks | kScalebarTicksUp;
    const Case cases[] = {{ScalebarPropertyId::Weight, 1, kScalebarBold, weights},
                          {ScalebarPropertyId::Weight, 2, kScalebarHeavy, weights},
                          {ScalebarPropertyId::Weight, 0, kScalebarNormal, weights},
                          {ScalebarPropertyId::Ticks, 0, kScalebarNoTicks, ticks},
                          {ScalebarPropertyId::Ticks, 2, kScalebarTicksUp, ticks},
                          {ScalebarPropertyId::Ticks, 1, 0, ticks},
                          {ScalebarPropertyId::NoBackground, 0, 0, kScalebarNoBackground},
                          {ScalebarPropertyId::NoBackground, 1, kScalebarNoBackground, kScalebarNoBackground}};
    for (const Case& c : cases) {
        // The cases run on the same bar, so their order matters: bold, heavy and normal each have
        // to replace what the previous case left. Ticks value 1 is stored as neither tick bit.
        PropertyItem item{c.id, PropertyValues{c.value}};
        EXPECT_TRUE(bar->ApplyProperty(&item));
        EXPECT_EQ(bar->styleFlags & c.mask, c.bits) << c.id << " " << c.value;
    }
}

TEST_F(AnnotationTest, MovingTheAnchorReachesThePanes)
{
    Scalebar* bar = Bar({200, 500}, 100);
    HubRecorder hub;
    PointItem item;
    item.point = QPoint(210, 520);
    // With 'X' just the x coordinate is taken from the item, so the anchor's y stays 500 although
    // the item says 520.
    EXPECT_TRUE(bar->SetPoint(0, &item, 'X'));
    EXPECT_EQ(bar->Anchor(), QPoint(210, 500));
    // Setting the same x again changes nothing and answers false, as does point index 1, because a
    // bar has the single point 0. Neither raises a notification.
    EXPECT_FALSE(bar->SetPoint(0, &item, 'X'));
    EXPECT_FALSE(bar->SetPoint(1, &item, 'Y'));
    EXPECT_EQ(hub.Codes(), (std::vector<int>{MC_RESULTS}));
}

TEST_F(AnnotationTest, TurnedBarsCarryTheirTextAboutTheAnchor)
{
    LayerSetSetImageRect(&m_set, {0, 0, 400, 400}); // pen 3 px, text 6 pt
    MeasureOptions().unitSpace = true;
    struct Case
    {
        int rotation;
        QPoint toText; // from the anchor (200, 200) towards the text
    };
    // The rotation counts quarter turns clockwise. As y grows downwards, (0, -1) is above the
    // anchor, and one turn takes the text to its right.
    const Case cases[] = {{0, {0, -1}}, {1, {1, 0}}, {2, {0, 1}}, {3, {-1, 0}}};
    const QPoint anchor(200, 200);
    for (const Case& c : cases) {
        Scalebar* bar = Bar({200, 200}, 100);
        bar->rotation = c.rotation;
        const QImage image = Render(bar);
        const QRect red = Ink(image, qRgb(255, 0, 0));
        ASSERT_FALSE(red.isEmpty());
        // The bar turns about the anchor: 100 pixels long across it.
        const bool vertical = c.rotation % 2 == 1;
        // An odd number of turns makes the bar upright, so its length is read from the height. The
        // tolerance leaves room for the pen and smoothed edges.
        EXPECT_NEAR(vertical ? red.height() : red.width(), 101, 3) << c.rotation;
        EXPECT_EQ(bar->Anchor(), QPoint(200, 200));
        // The text's size is read after Render because it results from drawing; the points tested
        // below are worked out from it.
        ASSERT_GT(bar->textWidth, 0);
        // The text is drawn on its side and is hit there; the other side is empty.
        const int reach = bar->PenWidth() + bar->textHeight / 2;
        // The pen width plus half the text height leads from the anchor to about the middle of the
        // text.
        const QPoint textEnd = anchor + c.toText * reach;
        EXPECT_TRUE(red.contains(textEnd)) << c.rotation;
        EXPECT_FALSE(red.contains(anchor - c.toText * reach)) << c.rotation;
        EXPECT_TRUE(bar->HitTest(anchor + c.toText * (bar->PenWidth() + bar->textHeight / 2))) << c.rotation;
        EXPECT_FALSE(bar->HitTest(anchor - c.toText * (bar->PenWidth() + bar->textHeight / 2))) << c.rotation;
        // The bar is removed before the next case adds its own at the same anchor; the pointer
        // must not be used after this.
        m_layer->DeleteShape(bar);
    }
}

TEST_F(AnnotationTest, TextFontFrameAndInsetFollowTheZoom)
{
    QFont font;
    ASSERT_TRUE(MakeTextFont(MakeLogFont(QStringLiteral("DejaVu Sans"), 12, 400, false), 1, 1, 96, font));
    // 12 points at 96 dots per inch are 12 * 96 / 72 = 16 pixels. A size of 0 gives no font and
    // the answer false.
    EXPECT_EQ(font.pixelSize(), 16);
    EXPECT_FALSE(MakeTextFont(MakeLogFont(QStringLiteral("DejaVu Sans"), 0, 400, false), 1, 1, 96, font));

    auto* text = new Text(ShapeRect{20, 20, 120, 60});
    m_layer->AddShape(text);
    text->text = QStringLiteral("Sample");
    text->logfont = MakeLogFont(QStringLiteral("DejaVu Sans"), 12, 400, false);
    text->bPen = 1;
    text->logpen = LogPen{0, QPoint(3, 0), 0x000000};
    // The low byte of the colour is red, as in a Win32 COLORREF, so this is the red that Ink looks
    // for, not blue.
    text->color = 0x0000FF;
    text->format = 0;
    const QImage image = Render(text, 2);
    // A 6-pixel frame at zoom 2 on the box's outer edge.
    for (int x = 40; x < 46; ++x)
        EXPECT_EQ(image.pixel(x, 80), qRgb(0, 0, 0)) << x;
    // The box's left edge 20 lies at 40 at zoom 2 and the pen of 3 becomes 6, so columns 40 to 45
    // are frame and 46 is the first inside. Row 80 is halfway down, away from the corners.
    EXPECT_NE(image.pixel(46, 80), qRgb(0, 0, 0));
    EXPECT_EQ(text->TextBox().topLeft(), QPoint(46, 46));
    const QRect red = Ink(image, qRgb(255, 0, 0));
    ASSERT_FALSE(red.isEmpty());
    EXPECT_GE(red.left(), 46);
    // The few pixels of play allow for the blank space a font leaves before its first letter.
    EXPECT_LE(red.left(), 50);
    text->logpen.width.setX(0);
    m_set.selection->zoomNum = 1;
    // A frame of width 0 still leaves an inset: at zoom 1 the text starts 2 pixels inside the
    // corner at 20.
    EXPECT_EQ(text->TextBox().topLeft(), QPoint(22, 22));
}

TEST_F(AnnotationTest, CentredTextCentresEveryLine)
{
    auto* text = new Text(ShapeRect{20, 20, 320, 120});
    m_layer->AddShape(text);
    text->logfont = MakeLogFont(QStringLiteral("DejaVu Sans"), 12, 400, false);
    text->format = 1;
    text->bPen = 0;
    // The lines differ greatly in length, so centring the block as a whole would leave the short
    // first line off the middle.
    text->text = QStringLiteral("W\nWWWWWWWW");
    const QImage image = Render(text);
    const QRect box = text->TextBox();
    const QRect red = Ink(image, qRgb(255, 0, 0));
    ASSERT_FALSE(red.isEmpty());
    // Each line's ink is centred on the box's middle.
    for (const int lineY : {red.top() + 2, red.bottom() - 2}) {
        // One pixel row near the top of the ink belongs to the first line and one near the bottom
        // to the last, so each is measured by itself.
        const QRect line = Ink(image, qRgb(255, 0, 0), lineY);
        ASSERT_FALSE(line.isEmpty());
        EXPECT_NEAR(line.center().x(), box.center().x(), 3);
    }
}

TEST_F(AnnotationTest, TextDialogAnswersOkAndCancel)
{
    auto* text = new Text(ShapeRect{20, 20, 120, 60});
    m_layer->AddShape(text);
    text->text = QStringLiteral("Old");
    HubRecorder hub;
    struct Case
    {
        const char* typed; // null: Cancel
        bool result;
        const char* after;
        std::size_t changes;
    };
    // Confirming an unchanged text answers true like any OK but raises no notification; cancelling
    // answers false and keeps the text.
    const Case cases[] = {{nullptr, false, "Old", 0}, {"Old", true, "Old", 0}, {"New\nline", true, "New\nline", 1}};
    for (const Case& c : cases) {
        OnNextModal<CTextDlg>([c](CTextDlg* dialog) {
            auto* edit = Item<QPlainTextEdit>(dialog, kIdcTextEdit);
            // The dialog opens with the cursor behind the existing text, ready for more to be
            // typed.
            EXPECT_EQ(edit->textCursor().position(), edit->toPlainText().size());
            if (!c.typed) {
                Press(dialog, IDCANCEL);
                return;
            }
            edit->setPlainText(QString::fromUtf8(c.typed));
            Press(dialog, IDOK);
        });
        EXPECT_EQ(text->EditWithDialog(), c.result);
        EXPECT_EQ(text->text, QString::fromUtf8(c.after));
        EXPECT_EQ(hub.Codes().size(), c.changes);
    }
}

TEST_F(AnnotationTest, PixelDialogRefusesCountsOutsideItsRange)
{
    std::vector<QString> warnings;
    // The handler answers in place of a message box, which would otherwise wait for a user. It
    // keeps the text so the refusals can be counted.
    SetMessageBoxHandler([&](const MessageBoxRequest& request) {
        warnings.push_back(request.text);
        return IDOK;
    });
    int pixels = 100;
    OnNextModal<CScalebarpxdlg>([](CScalebarpxdlg* dialog) {
        auto* edit = Item<QLineEdit>(dialog, kIdcScalebarLength);
        EXPECT_EQ(edit->text(), QStringLiteral("100"));
        // 9 and 10001 lie just outside the range and "abc" is no number. Each refusal gives one
        // warning and leaves the dialog open for another try.
        for (const char* refused : {"9", "10001", "abc"}) {
            edit->setText(QLatin1String(refused));
            Press(dialog, IDOK);
            EXPECT_TRUE(dialog->isVisible());
        }
        edit->setText(QStringLiteral("10000"));
        Press(dialog, IDOK);
    });
    EXPECT_TRUE(AskScalebarPixels(nullptr, pixels));
    EXPECT_EQ(pixels, 10000);
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("10")) && warnings[0].contains(QStringLiteral("10000")));
    // The handler refers to a local variable of this test and must be removed before that goes out
    // of scope.
    SetMessageBoxHandler({});
}

TEST_F(AnnotationTest, LengthDialogChoosesTheUnitAndReadsMetres)
{
    std::vector<QString> warnings;
    SetMessageBoxHandler([&](const MessageBoxRequest& request) {
        warnings.push_back(request.text);
        return IDOK;
    });
    // Editing a 0.002 m bar with the pixel current: millimetres, the first unit
    // in which it amounts to at least 1.
    double metres = 0.002;
    OnNextModal<CScalebarlenDlg>([](CScalebarlenDlg* dialog) {
        // The pixel, unit 0, isn't offered in the list, so an entry's index is the unit's index
        // minus one.
        EXPECT_EQ(Item<QComboBox>(dialog, kIdcScalebarUnit)->currentIndex(), kMillimetre - 1);
        EXPECT_EQ(Item<QLineEdit>(dialog, kIdcScalebarLength)->text(), QStringLiteral("2"));
        Press(dialog, IDCANCEL);
    });
    // Cancel answers false, so the caller can tell it from a confirmed length.
    EXPECT_FALSE(AskScalebarLength(nullptr, metres));

    // A new bar with the pixel current: no unit, OK disabled until one is chosen.
    metres = 0.0;
    OnNextModal<CScalebarlenDlg>([](CScalebarlenDlg* dialog) {
        auto* ok = Item<QPushButton>(dialog, IDOK);
        auto* edit = Item<QLineEdit>(dialog, kIdcScalebarLength);
        EXPECT_EQ(Item<QComboBox>(dialog, kIdcScalebarUnit)->currentIndex(), -1);
        EXPECT_FALSE(ok->isEnabled());
        // A number alone doesn't enable OK, since without a unit it can't be turned into metres.
        edit->setText(QStringLiteral("12"));
        EXPECT_FALSE(ok->isEnabled());
        Item<QComboBox>(dialog, kIdcScalebarUnit)->setCurrentIndex(kMicrometre - 1);
        EXPECT_TRUE(ok->isEnabled());
        // The whole text must be a positive number: a unit typed behind it or a minus sign is
        // refused. Spaces around it, as in the last try, are accepted.
        for (const char* refused : {"12 um", "-3"}) {
            edit->setText(QLatin1String(refused));
            Press(dialog, IDOK);
            EXPECT_TRUE(dialog->isVisible());
        }
        edit->setText(QStringLiteral(" 12 "));
        Press(dialog, IDOK);
    });
    EXPECT_TRUE(AskScalebarLength(nullptr, metres));
    // 12 micrometres come back as metres, 12 / 1,000,000, whatever unit was chosen in the dialog.
    EXPECT_DOUBLE_EQ(metres, 0.000012);
    EXPECT_EQ(warnings, (std::vector<QString>(2, parlo_string(QStringLiteral("ids_inputv")))));
    SetMessageBoxHandler({});
}

} // namespace
