// The colour composite of open images, run as the view's command runs it in the
// main window of the program as its start-up assembles it: the sources it offers, the locks on their windows, channels
// added with dyes, the output window, the source order, Reset, Export and closing.
#include "app/MainFrame.h"
#include "compose/composite/ColorCompositeIds.h"
#include "app/ScopeApp.h"
#include "compose/composite/ColorCompositeDlg.h"
#include "compose/composite/CompositePresetDlg.h"
#include "compose/composite/CompositeAvaDlg.h"
#include "compose/composite/CompositeCommands.h"
#include "compose/composite/DyePicker.h"
#include "compose/composite/DyePickerIds.h"
#include "imaging/DibGeometry.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QListWidget>
#include <QTreeWidget>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// Answers the next modal dialog of type T with `act`, once it shows.
template <class T>
void AnswerDialog(std::function<void(T&)> act)
{
    // Each try must be able to schedule the same function again, after this call has returned. The
    // shared pointer captured by the function itself keeps it alive until then.
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [act, attempt] {
        // No dialog, or one of another type, gives null here, and the try is repeated 10 ms later.
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // The tries hold themselves through `attempt`; the one that finds the
            // dialog (a copy the timer owns) ends that hold.
            *attempt = nullptr;
            act(*dialog);
            return;
        }
        QTimer::singleShot(10, *attempt);
    };
    // The first try waits for an event loop, normally that of the dialog itself. Call this before
    // the code that opens the dialog, since that code does not return until the dialog is
    // answered.
    QTimer::singleShot(0, *attempt);
}

// A picture whose pixels differ from place to place and from picture to picture.
DibHandle Picture(int width, int height, int seed)
{
    // Every byte is x * 11 + y * 17 + seed * 53, cut to 8 bits, where x counts bytes and not
    // pixels. With seed 1 the first byte is 53, the next 64, and the first of the following row
    // 70; seed 2 starts at 106.
    DibHandle image(DibCreate(width, height, 24));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
            DibRow(image.get(), y)[x] = std::uint8_t((x * 11 + y * 17 + seed * 53) & 0xFF);
    return image;
}

// Compares size, depth and pixel bytes; colour tables are left out. The signed heights must agree,
// so both pictures store their rows in the same order, and abs then gives the row count. A null
// picture equals nothing, not even another null.
bool ColorCompositeSamePixels(const PackedDib* a, const PackedDib* b)
{
    if (!a || !b || a->biWidth != b->biWidth || a->biHeight != b->biHeight || a->biBitCount != b->biBitCount)
        return false;
    return std::memcmp(DibBits(a), DibBits(b), DibStride(a) * std::size_t(std::abs(a->biHeight))) == 0;
}

class ColorCompositeTest : public OrdinaryProgramTest
{
protected:
    void SetUp() override
    {
        OrdinaryProgramTest::SetUp();
        // The base class may have skipped the test; the main window must not be touched then.
        if (IsSkipped())
            return;
        Main()->resize(1200, 900);
        ProcessEvents();
    }
    void TearDown() override
    {
        // Closing the composite lets go of the windows it locked; a test that ended
        // half-way may leave locks that would keep its windows open.
        if (QWidget* window = Program::App().Composites().Files().Window())
            window->close();
        // Lets the closing finish first, so that the loop below clears only locks that are really
        // left over.
        ProcessEvents();
        if (Program::Started())
            for (CScopeView* view : Program::App().OpenViewList)
                view->Document()->SetLocked(0);
        // Runs last because the lines above still need the running program and its open views.
        OrdinaryProgramTest::TearDown();
    }
    static CMainFrame* Main() { return &Program::MainFrame(); }

    // Saves the picture and opens it through the program; a resolution of 0 leaves the view
    // uncalibrated. The tests compare pixels with the original, so they use .png names, a format
    // without loss. Returns null when opening fails, which callers check.
    CScopeView* Open(const char* name, const PackedDib* image, double resolution = 0.0)
    {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        ImageFileInfo info;
        ClearImageFileInfo(info);
        EXPECT_EQ(Tessaro_Save(path, image, &info), 1);
        CScopeFrame* frame = Program::OpenImage(path);
        EXPECT_TRUE(frame);
        if (!frame)
            return nullptr;
        if (resolution > 0)
            frame->View()->SetCalibration(resolution);
        return frame->View();
    }
    // Compares the document's path, not the window's caption. The composite's output has its title
    // there, which is how the tests find it, and null means that no such view is open.
    CScopeView* ViewTitled(const QString& title) const
    {
        for (CScopeView* view : Program::App().OpenViewList)
            if (view->Document()->Path() == title)
                return view;
        return nullptr;
    }
    static CScopeView* LastView()
    {
        // The list is in order of creation by default, so its last entry is the newest window.
        const QList<QMdiSubWindow*> children = Main()->MdiClient()->subWindowList();
        auto* frame = children.isEmpty() ? nullptr : qobject_cast<CScopeFrame*>(children.last()->widget());
        return frame ? frame->View() : nullptr;
    }
    // Controls carry their numeric id as object name. They are looked up afresh on each call
    // because every composite has a new window; call these helpers only while one is open.
    static QTreeWidget* List() { return Program::App().Composites().Files().Window()->findChild<QTreeWidget*>(QString::number(color_composite_ids::kChannels)); }
    static QComboBox* Sources() { return Program::App().Composites().Files().Window()->findChild<QComboBox*>(QString::number(color_composite_ids::kSources)); }
    static QWidget* Control(int id) { return Program::App().Composites().Files().Window()->findChild<QWidget*>(QString::number(id)); }
    // "Add" with the fixed colour button `button` of the picker.
    static void AddWithButton(int button)
    {
        // The answer is set up before AssignChannel, which opens the picker and comes back once it
        // is closed.
        AnswerDialog<CDialogAddImage>([button](CDialogAddImage& picker) {
            qobject_cast<QAbstractButton*>(picker.GetDlgItem(button))->click();
            picker.accept();
        });
        Program::App().Composites().Files().AssignChannel();
    }

    QTemporaryDir m_dir;
    MessageBoxRecorder m_boxes;
};

} // namespace

TEST_F(ColorCompositeTest, ComposesOpenImagesOfOneSizeIntoTheOutputWindow)
{
    DibHandle pictures[3] = {Picture(12, 8, 1), Picture(12, 8, 2), Picture(12, 8, 3)};
    // Only the first picture gets a pixel size. The output and the export must both show 2.5, so
    // the value has to come from the first channel.
    CScopeView* views[3] = {Open("red.png", pictures[0].get(), 2.5), Open("green.png", pictures[1].get()),
                            Open("blue.png", pictures[2].get())};
    DibHandle other = Picture(10, 8, 4);
    CScopeView* odd = Open("other.png", other.get());
    ASSERT_TRUE(views[0] && views[1] && views[2] && odd);
    EXPECT_TRUE(ColorCompositeAllowed(views[0], Program::App().Composites()));

    // Started from the second view, yet the sources still begin with red.png.
    OnColorComposite(views[1], Program::App().Composites());
    ASSERT_TRUE(Program::App().Composites().Files().Window());
    EXPECT_TRUE(Program::App().Composites().Files().Window()->isVisible());
    EXPECT_FALSE(ColorCompositeAllowed(views[0], Program::App().Composites())) << "one composite at a time";
    // Three of the four open images are offered: other.png is 10 pixels wide and the rest are 12.
    ASSERT_EQ(Sources()->count(), 3);
    EXPECT_EQ(Sources()->itemText(0), "red.png");
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    EXPECT_FALSE(Control(color_composite_ids::kItem)->isEnabled()) << "Item needs rows";

    // The three sources cannot close while the composite uses them; the other can.
    for (CScopeView* view : views) {
        // Asks whether the window may close without closing it. Each refusal shows one message,
        // hence the three boxes below.
        EXPECT_FALSE(view->Frame()->QueryClose());
    }
    ASSERT_EQ(m_boxes.Boxes().size(), 3u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, parlo_string("ids_filelock"));
    EXPECT_EQ(odd->Document()->Locked(), 0);

    // Red, green and blue, in the order of the combo box.
    for (int button : {dye_picker_ids::kRed, dye_picker_ids::kGreen, dye_picker_ids::kBlue})
        AddWithButton(button);
    ASSERT_EQ(List()->topLevelItemCount(), 3);
    // Each added channel leaves the source box, so the next one moves up. That is how three equal
    // calls took red, green and blue in turn, and why Add is now disabled.
    EXPECT_EQ(Sources()->count(), 0);
    EXPECT_FALSE(Control(color_composite_ids::kAdd)->isEnabled());
    const std::vector<CompositeChannel>& channels = Program::App().Composites().Files().Channels();
    // Red sits in the low byte, as in a Windows COLORREF: 0x0300FF is red 255, green 0, blue 3,
    // and not the pure red 0x0000FF.
    EXPECT_EQ(channels[0].colour, 0x0300FFu) << "the red button's own value";

    // The expected picture is computed here from the dialog's own channels with the same
    // ComputeComposite. The comparison thus checks that the window shows the current result, not
    // the arithmetic itself.
    CompositeState expected;
    expected.width = 12;
    expected.height = 8;
    DibHandle result(CreateCompositeResult(12, 8, 8));
    // A borrowed pointer: `result` owns the picture and must outlive `expected`.
    expected.result = result.get();
    expected.channels = channels;
    ComputeComposite(expected);
    CScopeView* output = ViewTitled(parlo_string("ids_comp"));
    ASSERT_TRUE(output);
    EXPECT_TRUE(ColorCompositeSamePixels(output->Document()->Image(), result.get()));
    EXPECT_DOUBLE_EQ(output->Document()->Resolution(), 2.5) << "the first channel's pixel size";
    EXPECT_TRUE(output->Document()->Locked() & 1);

    // Export of the first channel at brightness 60: an adjusted copy, own pixel size.
    List()->setCurrentItem(List()->topLevelItem(0));
    // Level 0 is the brightness. Contrast and gamma stay at 50, the values given to the expected
    // copy below.
    Program::App().Composites().Files().SetLevel(0, 60);
    // Counted with the output window already open, so the export alone accounts for the one more.
    const int windows = int(Main()->MdiClient()->subWindowList().size());
    Program::App().Composites().Files().OnItemCommand(ID_COMPOSITE_EXPORT);
    ProcessEvents();
    ASSERT_EQ(int(Main()->MdiClient()->subWindowList().size()), windows + 1);
    // The adjustment works in place, so it is applied to a duplicate and the source picture stays
    // as it was.
    DibHandle adjusted(DibDuplicate(pictures[0].get()));
    ApplyBrightnessContrastGamma(adjusted.get(), 60, 50, 50);
    CScopeView* exported = LastView();
    ASSERT_TRUE(exported);
    EXPECT_TRUE(ColorCompositeSamePixels(exported->Document()->Image(), adjusted.get()));
    EXPECT_DOUBLE_EQ(exported->Document()->Resolution(), 2.5);

    // "&Reset" lets go of the output window and returns every channel.
    Program::App().Composites().Files().OnItemCommand(ID_COMPOSITE_RESET);
    // The output window goes only when events are processed; the search below could still find it
    // before that.
    ProcessEvents();
    EXPECT_FALSE(ViewTitled(parlo_string("ids_comp")));
    EXPECT_EQ(Sources()->count(), 3);
    EXPECT_EQ(List()->topLevelItemCount(), 0);

    // Closing releases every window.
    Program::App().Composites().Files().Window()->close();
    ProcessEvents();
    // Only the window is gone. Files() can still be asked, and it reports null until the next
    // composite opens.
    EXPECT_FALSE(Program::App().Composites().Files().Window());
    for (CScopeView* view : views)
        EXPECT_EQ(view->Document()->Locked(), 0);
    EXPECT_TRUE(ColorCompositeAllowed(views[0], Program::App().Composites()));
}

TEST_F(ColorCompositeTest, SourceOrderResetsTheChannelsAndNeedsTwoSources)
{
    // Two pictures of 6 by 4 form a pair, while the 7 by 5 one has no partner and gives a
    // composite with a single source.
    DibHandle a = Picture(6, 4, 1), b = Picture(6, 4, 2), lone = Picture(7, 5, 3);
    CScopeView* first = Open("a.png", a.get());
    Open("b.png", b.get());
    CScopeView* single = Open("lone.png", lone.get());
    ASSERT_TRUE(first && single);

    OnColorComposite(single, Program::App().Composites());
    ASSERT_TRUE(Program::App().Composites().Files().Window());
    EXPECT_FALSE(Control(color_composite_ids::kSourceOrder)->isEnabled()) << "one source has no order";
    // Only one composite can be open at a time, so this one must close before the pair can be
    // tried.
    Program::App().Composites().Files().Window()->close();
    ProcessEvents();

    OnColorComposite(first, Program::App().Composites());
    // One source becomes a green channel, so that the new order has something to reset.
    AddWithButton(dye_picker_ids::kGreen);
    ASSERT_EQ(List()->topLevelItemCount(), 1);
    EXPECT_TRUE(Control(color_composite_ids::kSourceOrder)->isEnabled());
    AnswerDialog<CCompositeAvaDlg>([](CCompositeAvaDlg& order) {
        order.List()->setCurrentRow(0);
        // Moving row 0 down turns a, b into b, a.
        order.MoveDown();
        order.accept();
    });
    Program::App().Composites().Files().OnSourceOrder();
    const std::vector<CompositeChannel>& channels = Program::App().Composites().Files().Channels();
    // Channels() holds every source, whether added or not; the tree lists only the added ones. So
    // there are two here and none in the list.
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0].name, u"b.png");
    EXPECT_EQ(List()->topLevelItemCount(), 0) << "every channel went back to the sources";
    // a.png, green before, is now second and white again.
    EXPECT_EQ(channels[1].colour, kWhiteColor);
}

TEST_F(ColorCompositeTest, Tooltips)
{
    DibHandle a = Picture(6, 4, 1);
    CScopeView* view = Open("a.png", a.get());
    OnColorComposite(view, Program::App().Composites());
    AddWithButton(dye_picker_ids::kGreen);
    CDialogColorComposite& dialog = Program::App().Composites().Files();
    const QString colour = parlo_string("ids_color");
    // The dye table may have no name for pure green, so the expected text is built for both cases.
    const auto found = dialog.DyeNames().find(0x00FF00);
    const QString dye = found == dialog.DyeNames().end() ? QString() : found->second;
    const QString expected =
        dye.isEmpty() ? colour + ": 0, 255, 0" : colour + ": 0, 255, 0; " + parlo_string("ids_dye") + ": " + dye;
    EXPECT_EQ(dialog.GetItemTip(0), expected);
    // Row 1 is just past the only row, and the answer is an empty text.
    EXPECT_EQ(dialog.GetItemTip(1), QString()) << "no such row";
}

namespace {

QByteArray StoredCompositePresets()
{
    // A missing entry reads as an empty array, so it can be told from a stored empty list, which
    // has 36 bytes.
    return AppProfile().GetBinary(QStringLiteral("ColorComposite"), QStringLiteral("save")).value_or(QByteArray());
}

// Answers the preset name dialogs with `text` while the answer lives.
std::unique_ptr<ModalAnswer<CCompositeNameDlg>> AnswerCompositeName(const QString& text)
{
    // The caller keeps the returned object for as long as name dialogs should be answered and
    // resets it afterwards. The text is copied into the answer.
    return std::make_unique<ModalAnswer<CCompositeNameDlg>>([text](CCompositeNameDlg& name) {
        name.NameEdit()->setText(text);
        name.accept();
    });
}

TEST_F(ColorCompositeTest, PresetsOfOpenImages)
{
    // Starts without stored presets, because the counts below begin at zero.
    AppProfile().DeleteEntry(QStringLiteral("ColorComposite"), QStringLiteral("save"));
    DibHandle pictures[3] = {Picture(12, 8, 1), Picture(12, 8, 2), Picture(12, 8, 3)};
    CScopeView* first = Open("p1.png", pictures[0].get());
    Open("p2.png", pictures[1].get());
    Open("p3.png", pictures[2].get());
    ASSERT_TRUE(first);
    OnColorComposite(first, Program::App().Composites());
    CDialogColorComposite& dialog = Program::App().Composites().Files();
    ASSERT_TRUE(dialog.Window());
    ASSERT_TRUE(dialog.Presets().empty());

    // No exposure option in files mode; Save needs a listed, enabled channel.
    std::unique_ptr<QMenu> menu = dialog.BuildPresetMenu();
    ASSERT_TRUE(menu);
    // Without presets the menu has three entries. Presets follow from index 3, so two of them make
    // five.
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->data().toUInt(), uint(ID_COMPOSITE_PRESET_SAVE));
    EXPECT_FALSE(menu->actions()[0]->isEnabled());

    for (int button : {dye_picker_ids::kRed, dye_picker_ids::kGreen, dye_picker_ids::kBlue})
        AddWithButton(button);
    List()->setCurrentItem(List()->topLevelItem(0));
    // A value other than the usual 50, so that it can be recognised in the saved preset and again
    // after applying.
    dialog.SetLevel(0, 70);
    auto answer = AnswerCompositeName(QStringLiteral("R&G&B"));
    dialog.OnPresetCommand(ID_COMPOSITE_PRESET_SAVE);
    // Ended here so that it does not also answer the next name dialog, which has an answer of its
    // own.
    answer.reset();
    ASSERT_EQ(dialog.Presets().size(), 1u);
    EXPECT_EQ(dialog.Presets()[0].channels.size(), 3u);
    EXPECT_EQ(dialog.Presets()[0].channels[0].brightness, 70);
    // Reads the stored bytes back, which shows that Save reaches the profile at once and not just
    // the dialog's list.
    EXPECT_EQ(ReadCompositePresets(StoredCompositePresets().constData(), std::size_t(StoredCompositePresets().size())).size(), 1u);

    // A duplicate name is refused, case counts.
    m_boxes.Clear();
    bool refused = false;
    {
        const ModalAnswer<CCompositeNameDlg> duplicate([&refused](CCompositeNameDlg& name) {
            name.NameEdit()->setText(QStringLiteral("R&G&B"));
            name.accept();
            // Still visible after the first accept means the name was refused. The lower-case name
            // is then tried in the same dialog and becomes the second preset.
            refused = name.isVisible();
            name.NameEdit()->setText(QStringLiteral("r&g&b"));
            name.accept();
        });
        dialog.OnPresetCommand(ID_COMPOSITE_PRESET_SAVE);
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(m_boxes.Texts(), QStringList{parlo_string("ids_errsamename")});
    ASSERT_EQ(dialog.Presets().size(), 2u);

    // Its item shows the ampersands and is enabled: three channels, three sources.
    menu = dialog.BuildPresetMenu();
    ASSERT_EQ(menu->actions().size(), 5);
    // A single ampersand in a Qt menu text marks a shortcut letter, so each one is doubled to be
    // shown.
    EXPECT_EQ(menu->actions()[3]->text(), "R&&G&&B");
    EXPECT_EQ(menu->actions()[3]->data().toUInt(), uint(ID_COMPOSITE_PRESET_FIRST));
    EXPECT_TRUE(menu->actions()[3]->isEnabled());

    // Applying: levels from the file brought into range, a background channel white.
    std::vector<CompositePreset> presets = dialog.Presets();
    // Changes a copy of the list to values the dialog itself would not store, as a file might hold
    // them.
    presets[0].brightness = 500;
    presets[0].channels[1].background = 1;
    presets[0].channels[1].colour = 0x123456;
    presets[0].channels[2].gamma = -7;
    // Written past the dialog, which still has its old list. Opening the preset manager and
    // accepting it makes the dialog take over the stored one.
    AppProfile().WriteBinary(QStringLiteral("ColorComposite"), QStringLiteral("save"), WriteCompositePresets(presets));
    {
        const ModalAnswer<CCompositeManDlg> ok([](CCompositeManDlg& manager) { manager.accept(); });
        dialog.OnPresetCommand(ID_COMPOSITE_PRESET_MANAGE);
    }
    // Moved away from 70, so that the 70 checked below can only come from the preset.
    dialog.SetLevel(0, 20);
    dialog.OnPresetCommand(ID_COMPOSITE_PRESET_FIRST);
    // Applying brings each level into 0 to 100: 500 becomes 100 and -7 becomes 0. The background
    // channel turns white although 0x123456 was stored.
    EXPECT_EQ(dialog.State().brightness, 100);
    EXPECT_EQ(dialog.Channels()[1].colour, kWhiteColor);
    EXPECT_EQ(dialog.Channels()[2].gamma, 0);
    EXPECT_EQ(dialog.Channels()[0].brightness, 70);

    // A three-channel preset is disabled with four sources.
    dialog.Window()->close();
    ProcessEvents();
    DibHandle fourth = Picture(12, 8, 4);
    Open("p4.png", fourth.get());
    OnColorComposite(first, Program::App().Composites());
    ASSERT_TRUE(Program::App().Composites().Files().Window());
    // No channel has been added yet; the sources alone make up the four.
    ASSERT_GE(Program::App().Composites().Files().Channels().size(), 4u);
    menu = Program::App().Composites().Files().BuildPresetMenu();
    ASSERT_EQ(menu->actions().size(), 5);
    // The preset is still in the menu, but its three channels do not match four sources.
    EXPECT_FALSE(menu->actions()[3]->isEnabled());
}

TEST_F(ColorCompositeTest, ThePresetManager)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.ccp"));
    AppProfile().WriteBinary(QStringLiteral("ColorComposite"), QStringLiteral("save"),
                             WriteCompositePresets({CompositePreset{QStringLiteral("a"), 50, 50, 50, 0, 0, {}},
                                                    CompositePreset{QStringLiteral("b"), 50, 50, 50, 0, 0, {}}}));
    // The function stands in for the file dialog. It ignores its argument, so export and import
    // use the same path.
    CCompositeManDlg manager(nullptr, [path](bool) { return path; });
    manager.show();
    ASSERT_EQ(manager.List()->topLevelItemCount(), 2);
    // Renaming needs a selected row, and none is selected at first.
    EXPECT_FALSE(manager.GetDlgItem(CCompositeManDlg::kRenameId)->isEnabled());
    manager.SelectRow(0);
    EXPECT_TRUE(manager.GetDlgItem(CCompositeManDlg::kRenameId)->isEnabled());
    const auto answer = AnswerCompositeName(QStringLiteral("a"));
    // The dialog returns the name the preset already has. The check for duplicates must leave out
    // the preset being renamed.
    manager.OnRename();
    EXPECT_TRUE(m_boxes.Texts().isEmpty()) << "its own name";
    // Exported before the removal, so the file holds both presets while the list goes on with b
    // alone.
    manager.OnExport();
    manager.SelectRow(0);
    manager.OnRemove();
    // The first column is a running number: b was row 2 and is now 1.
    EXPECT_EQ(manager.List()->topLevelItem(0)->text(0), "1");

    // A changed byte after offset 32 makes the import do nothing.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes, WriteCompositePresets({CompositePreset{QStringLiteral("a"), 50, 50, 50, 0, 0, {}},
                                            CompositePreset{QStringLiteral("b"), 50, 50, 50, 0, 0, {}}}));
    // Flips the lowest bit of one byte; the same operation further down restores it.
    bytes[40] = char(bytes[40] ^ 1);
    // readAll left the position at the end. Writing from the start replaces the content with the
    // same number of bytes, so nothing old remains behind it.
    file.seek(0);
    file.write(bytes);
    file.close();
    manager.OnImport();
    // Still only b: a damaged file adds nothing and removes nothing.
    EXPECT_EQ(manager.Presets().size(), 1u);
    bytes[40] = char(bytes[40] ^ 1);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    manager.OnImport();
    // The list had b and the file has a and b, yet two remain and not three: an import does not
    // simply append.
    EXPECT_EQ(manager.Presets().size(), 2u);

    // OK writes the list, also an empty one.
    manager.Presets().clear();
    manager.accept();
    EXPECT_EQ(StoredCompositePresets().size(), 36);
}

} // namespace
