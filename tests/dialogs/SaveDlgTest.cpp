// The save dialog, its filter list and Save As.

#include "core/BrandInfo.h"
#include "tests/support/EventLoop.h"
#include "core/SaveFilter.h"
#include "dialogs/SaveAsDialog.h"
#include "dialogs/SaveDlg.h"
#include "imaging/PackedDib.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

// Checks the path of a save from the proposed name to the filled-in record: the filter list, the
// type selected at the start, the name that follows the type, the options and the question before
// a file is replaced. Most tests work on an open CSaveDlg without a modal loop. Save As runs its
// own modal dialog, so a timer acts on it from inside. The type last used is remembered in the
// profile section named here, which the fixture clears together with the options.
const QString kTitleExt = QStringLiteral("titleext");

// The tests name a type by its position in this list: 0 JPEG, 1 PNG, 2 TIFF, 3 measurements, 4 all
// files. A changed order would break their tables.
QList<FileFilterEntry> OrdinaryFilters()
{
    return {{"JPEG Image (*.jpg;*.jpeg)", "*.jpg;*.jpeg"},
            {"Portable Network Graphics (*.png)", "*.png"},
            {"Tagged Image File Format (*.tif;*.tiff)", "*.tif;*.tiff"},
            {"Image with Measurements (*.tft)", "*.tft"},
            {"All Files (*.*)", "*.*"}};
}

struct SaveDlgTest : testing::Test
{
    SaveDlgTest()
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        // The remembered type and the stored options steer how a dialog starts, so nothing from an
        // earlier test may remain.
        AppProfile().DeleteSection(kTitleExt);
        AppProfile().DeleteSection("Settings");
    }

    // The dialog open on the folder with the given name and filters.
    std::unique_ptr<CSaveDlg> Open(const QString& name, const QString& extension = QString(), int bits = 8)
    {
        auto dialog = std::make_unique<CSaveDlg>(false, bits, name);
        dialog->setDirectory(dir.path());
        dialog->SetFilterList(OrdinaryFilters());
        // The initial type is chosen among the entries of the list, so the list must be set
        // before.
        dialog->SelectInitialFilter(extension);
        dialog->open();
        return dialog;
    }
    // The type the user picks in the dialog's type box.
    static void PickType(CSaveDlg& dialog, int index)
    {
        dialog.TypeBox()->setCurrentIndex(index);
        // Qt sends activated() for a choice made by the user, not for setCurrentIndex(), so the
        // helper sends it itself to act as a pick.
        emit dialog.TypeBox()->activated(index);
    }

    // A folder of its own for each test, removed with the fixture, so the question about replacing
    // a file depends on nothing but what the test creates.
    QTemporaryDir dir;
};

TEST_F(SaveDlgTest, TheNameFollowsTheFileType)
{
    struct Row { const char* typed; int type; const char* shown; };
    // A name whose extension already fits the type stays as typed, so PHOTO.Png keeps its case and
    // photo.JPEG passes as JPEG. Otherwise the last extension gives way to the first one of the
    // type: a.b.jpeg becomes a.b.tif, not a.b.tiff. All files and an empty name change nothing.
    const Row rows[] = {
        {"photo.jpg", 1, "photo.png"}, {"photo", 1, "photo.png"},  {"PHOTO.Png", 1, "PHOTO.Png"},
        {"a.b.jpeg", 2, "a.b.tif"},    {"photo.JPEG", 0, "photo.JPEG"}, {"photo.jpg", 4, "photo.jpg"},
        {"", 1, ""},
    };
    for (const Row& r : rows) {
        auto dialog = Open("x.jpg");
        dialog->NameBox()->setText(r.typed);
        PickType(*dialog, r.type);
        EXPECT_EQ(dialog->NameBox()->text(), r.shown) << r.typed << " " << r.type;
        EXPECT_EQ(dialog->TypeBox()->currentIndex(), r.type);
    }
}

TEST_F(SaveDlgTest, ExtensionsInPatterns)
{
    struct Row { const char* extension; const char* patterns; bool match; };
    // Case is ignored and the whole text after "*." is compared, so tar.gz matches as one
    // extension. The star is no wildcard here: "anything" does not match "*.*", but "*" does. An
    // empty pattern list matches, an empty extension does not match "*.PNG".
    const Row rows[] = {{"png", "*.PNG", true},        {"Jpeg", "*.JPG;*.JPEG", true}, {"gif", "*.JPG;*.JPEG", false},
                        {"", "*.PNG", false},          {"x", "", true},                {"tar.gz", "*.tar.gz", true},
                        {"anything", "*.*", false},    {"*", "*.*", true}};
    for (const Row& r : rows)
        EXPECT_EQ(CSaveDlg::ExtensionInPatterns(r.extension, r.patterns), r.match) << r.extension << " " << r.patterns;
}

TEST_F(SaveDlgTest, TheInitialType)
{
    struct Row { const char* name; const char* extension; const char* remembered; int type; };
    // The sources are tried in order: the extension of the name, the one passed in, the remembered
    // one, then the first type. An extension that is in no entry falls through, so photo.xyz with
    // png gives 1. Blanks around the name are ignored, and ".png" does not count as a name with an
    // extension, so the remembered tft wins.
    const Row rows[] = {
        {"photo.tif", "png", "jpg", 2}, {" photo.TIFF ", "", "", 2}, {"photo.xyz", "png", "", 1},
        {"", "", "tif", 2},             {"", "", "", 0},             {".png", "", "tft", 3},
        {"", "xyz", "png", 1},
    };
    for (const Row& r : rows) {
        // Written in each round, even when empty, so that a row does not see the type of the row
        // before.
        AppProfile().WriteString(kTitleExt, "save", r.remembered);
        auto dialog = Open(r.name, r.extension);
        EXPECT_EQ(dialog->TypeBox()->currentIndex(), r.type) << r.name << " " << r.extension << " " << r.remembered;
    }
}

TEST_F(SaveDlgTest, FormatOptionsAndTheOptionButton)
{
    auto dialog = Open("photo.jpg");
    QPushButton* option = dialog->OptionButton();
    EXPECT_EQ(option->objectName(), "1010");
    EXPECT_EQ(option->text(), "Option");
    EXPECT_EQ(dialog->GetSelectedFormat(), TESSARO_FMT_JPEG);
    EXPECT_EQ(dialog->ChosenFormat(), TESSARO_FMT_JPEG);
    // The library is asked whether the format has an options dialog, so the test holds whatever
    // its answer is.
    EXPECT_EQ(option->isEnabled(), tesopt_bDlg(TESSARO_FMT_JPEG) != 0);
    EXPECT_EQ(dialog->FormatOptions(), tesopt_get_default(TESSARO_FMT_JPEG));
    PickType(*dialog, 4);
    // All files stands for no format of its own and gives 0, and the button then follows the
    // library's answer for 0.
    EXPECT_EQ(dialog->ChosenFormat(), 0);
    EXPECT_EQ(option->isEnabled(), tesopt_bDlg(0) != 0);

    // Placed at OK's size one OK-to-Cancel step below Cancel.
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    QPushButton* ok = buttons->button(QDialogButtonBox::Save);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    // The buttons' own positions are relative to their button box, so they are mapped to the
    // dialog before they are compared with the option button's.
    const QPoint okAt = ok->mapTo(dialog.get(), QPoint());
    const QPoint cancelAt = cancel->mapTo(dialog.get(), QPoint());
    EXPECT_EQ(option->size(), ok->size());
    // With OK at height 10 and Cancel at 40, the option button belongs at 70, in OK's column.
    EXPECT_EQ(option->pos(), QPoint(okAt.x(), cancelAt.y() + (cancelAt.y() - okAt.y())));
}

TEST_F(SaveDlgTest, FitsIsTheProgramsOwnFormatInTheAstronomyEdition)
{
    for (const bool astronomy : {false, true}) {
        CSaveDlg dialog(astronomy, 16, "m42.fits");
        dialog.SetFilterList({{"PNG (*.png)", "*.png"}, {"FITS (*.fit;*.fits)", "*.fit;*.fits"}});
        dialog.SelectInitialFilter();
        EXPECT_EQ(dialog.TypeBox()->currentIndex(), 1);
        // The name selects the FITS entry in both editions, but the ordinary one has no own format
        // for it and gives 0.
        EXPECT_EQ(dialog.GetSelectedFormat(), astronomy ? CSaveDlg::kFitsFormat : 0);
        EXPECT_EQ(dialog.OptionButton()->isEnabled(), astronomy || tesopt_bDlg(0) != 0);
    }
}

TEST_F(SaveDlgTest, TrailingOptionsStartAndAreReadWithTheirLimits)
{
    struct Row { bool astronomy; int compress, ratio, stretch; SaveTrailingOptions expected; };
    // In the ordinary edition a stored compression of 7 is held to 2 and a ratio of -3 to 0, while
    // the stretch is 1 although 0 is stored. In the astronomy edition the stored compression and
    // ratio of 0 are passed over for 1 and 100, and the stretch is held to 0 or 1: 5 gives 1, -2
    // gives 0.
    const Row rows[] = {
        {false, 7, -3, 0, {2, 0, 1, 0, 1}},
        {false, 0, 55, 0, {0, 55, 1, 0, 1}},
        {true, 0, 0, 5, {1, 100, 1, 0, 1}},
        {true, 0, 0, -2, {1, 100, 1, 0, 0}},
    };
    for (const Row& r : rows) {
        AppProfile().WriteInt("Settings", "TftCompress", r.compress);
        AppProfile().WriteInt("Settings", "TftCompressRatio", r.ratio);
        AppProfile().WriteInt("Settings", "FitsStretch", r.stretch);
        CSaveDlg dialog(r.astronomy, 8, "a.png");
        const SaveTrailingOptions& t = dialog.TrailingOptions();
        EXPECT_EQ(t.tftCompress, r.expected.tftCompress);
        EXPECT_EQ(t.tftCompressRatio, r.expected.tftCompressRatio);
        EXPECT_EQ(t.saveFlag, 1);
        EXPECT_EQ(t.fitsCompression, 0);
        EXPECT_EQ(t.fitsStretch, r.expected.fitsStretch);
    }
}

TEST_F(SaveDlgTest, ReplacingAFileIsAskedFirst)
{
    const QString existing = dir.filePath("photo.png");
    // Opening for writing is enough to create the empty file; the temporary QFile closes it at the
    // end of the statement.
    QFile(existing).open(QIODevice::WriteOnly);
    MessageBoxRecorder boxes(IDNO);
    auto dialog = Open("photo.png");
    dialog->accept();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Texts().first(), existing + " already exists.\nDo you want to replace it?");
    EXPECT_TRUE(dialog->isVisible());
    // After No the dialog has not ended, so its result is still 0 and the same dialog can be
    // accepted again below.
    EXPECT_EQ(dialog->result(), 0);

    boxes.SetAnswer(IDYES);
    dialog->accept();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->PathName(), existing);

    // A new file is not asked about.
    boxes.Clear();
    auto fresh = Open("new.png");
    fresh->accept();
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(fresh->result(), QDialog::Accepted);
}

// The filter list of a 24-bit image, checked against the library's own answers.
TEST_F(SaveDlgTest, SaveFilterListOfBothEditions)
{
    DibHandle image(DibCreate(4, 4, 24));
    ImageFileInfo probe;
    auto canSave = [&](int format) {
        // One record serves all questions, so it is cleared before the next format is put in.
        ClearImageFileInfo(probe);
        probe.format = format;
        return Tessaro_CanSave(&probe, image.get()) != 0;
    };
    for (const bool astronomy : {false, true}) {
        const QList<FileFilterEntry> entries = BuildSaveFilter(astronomy, true, canSave, "All Supported Files", "All Files (*.*)");
        QList<FileFilterEntry> expected;
        QStringList all;
        for (int format = 0; format < TESSARO_FORMAT_COUNT; ++format) {
            const TessaroFmtInfo* info = Tessaro_GetFmtInfo(format);
            // In the astronomy edition library format 16 is left out, and the program's own FITS
            // entry is added after the library's formats.
            if (!info || !canSave(format) || (astronomy && format == 16))
                continue;
            const QString patterns = LibraryFormatPatterns(format);
            expected.append(FileFilterEntry{QString("%1 (%2)").arg(info->description, patterns), patterns});
            all << patterns;
        }
        // Guards against an empty comparison: if the library refused nearly every format, both
        // lists could agree and prove little.
        ASSERT_GE(expected.size(), 4);
        if (astronomy) {
            expected.append(FileFilterEntry{"FITS (*.fit;*.fits)", "*.fit;*.fits"});
            all << "*.fit;*.fits";
        }
        // This entry joins the patterns of all entries before it, the program's own FITS included,
        // and stands just before the one for all files.
        expected.append(FileFilterEntry{"All Supported Files", all.join(';')});
        expected.append(FileFilterEntry{"All Files (*.*)", "*.*"});
        // Must stop the test on a mismatch, since the loop below uses the same index in both
        // lists.
        ASSERT_EQ(entries.size(), expected.size()) << astronomy;
        for (int i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].text, expected[i].text) << i;
            EXPECT_EQ(entries[i].patterns, expected[i].patterns) << i;
        }
        EXPECT_EQ(entries.first().text, "Windows Bitmap (*.bmp;*.dib)");
    }
    // A compressed (one-plane) image of the ordinary edition gets no all-supported entry.
    const QList<FileFilterEntry> plain = BuildSaveFilter(false, false, canSave, "All Supported Files", "All Files (*.*)");
    // The last entry but one is where the all-supported entry would stand.
    EXPECT_NE(plain.at(plain.size() - 2).text, "All Supported Files");
}

TEST_F(SaveDlgTest, ProposedNamesAndBitsPerChannel)
{
    struct Row { const char* path; std::uint32_t block; const char* remembered; const char* name; const char* type; };
    // A JPEG name is kept with a block of 65000; at 70000 the remembered tif is proposed instead.
    // A bitmap changes even for 10 bytes, to tif when nothing is remembered. A dng name loses its
    // extension without a block and takes the remembered type with one. A tft name stays at any
    // size shown. In /d.x/a the dot belongs to the folder, not to an extension.
    const Row rows[] = {
        {"/d/a.jpg", 65000, "", "a.jpg", ""},     {"/d/a.jpg", 70000, "tif", "a.tif", "tif"},
        {"/d/a.bmp", 10, "", "a.tif", "tif"},    {"/d/a.dng", 0, "", "a", ""},
        {"/d/a.DNG", 10, "png", "a.png", "png"}, {"a.tft", 70000, "", "a.tft", ""},
        {"/d.x/a", 0, "", "a", ""},
    };
    for (const Row& r : rows) {
        AppProfile().WriteString(kTitleExt, "save", r.remembered);
        const ProposedSaveName proposed = ProposeSaveName(SaveTypes{}, r.path, r.block);
        EXPECT_EQ(proposed.name, r.name) << r.path;
        EXPECT_EQ(proposed.initialExtension, r.type) << r.path;
    }

    struct Bits { int bitCount; std::uint32_t compression; int bits; };
    // With no compression the bits are shared among the channels: 24 gives 8, 36 gives 12 and 48
    // gives 16, while 32 also gives 8. With the compression value of the last two rows the bit
    // count is itself the answer.
    for (const Bits b : {Bits{8, 0, 8}, Bits{24, 0, 8}, Bits{32, 0, 8}, Bits{48, 0, 16}, Bits{36, 0, 12},
                         Bits{12, 0x59595959, 12}, Bits{16, 0x59595959, 16}}) {
        BITMAPINFOHEADER header{};
        header.biBitCount = std::uint16_t(b.bitCount);
        header.biCompression = b.compression;
        EXPECT_EQ(SaveBitsPerChannel(header), b.bits) << b.bitCount;
    }
}

// Runs `step` on the save dialog once it is up, within a deadline.
void WhenTheDialogIsUp(const std::function<void(CSaveDlg&)>& step)
{
    // On the heap, because this function returns before the dialog is up; the timer deletes itself
    // after its last run.
    auto* timer = new QTimer;
    const QDeadlineTimer deadline(10000 * kSlowBuildFactor);
    // Captures by copy, since the step and the deadline must outlive this call. What the step
    // itself refers to belongs to the caller and must live until the dialog has ended.
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* dialog = qobject_cast<CSaveDlg*>(QApplication::activeModalWidget());
        if (!dialog && !deadline.hasExpired())
            return;
        // Stopped before the step runs, so that the step cannot be started a second time.
        timer->stop();
        timer->deleteLater();
        // After the deadline without a dialog the step is skipped and the timer is gone.
        if (dialog)
            step(*dialog);
    });
    timer->start(10);
}

TEST_F(SaveDlgTest, SaveAsRemembersTheChosenType)
{
    DibHandle image(DibCreate(4, 4, 24));
    struct Row { const char* typed; const char* remembered; };
    // The order matters: out.tft is not remembered and leaves the png of the row before. The type
    // is stored in small letters, so out.TIF gives tif.
    const Row rows[] = {{"out.png", "png"}, {"out.tft", "png"}, {"out.TIF", "tif"}};
    for (const Row& r : rows) {
        ImageFileInfo record;
        ClearImageFileInfo(record);
        QString path = dir.filePath("in.jpg");
        // Must be set up before the dialog is run, because RunSaveAsDialog returns after the
        // dialog has ended. The typed name has no file yet, so no question about replacing comes
        // up.
        WhenTheDialogIsUp([&](CSaveDlg& dialog) {
            dialog.NameBox()->setText(r.typed);
            dialog.accept();
        });
        ASSERT_TRUE(RunSaveAsDialog(SaveTypes{}, image.get(), path, record));
        // The path goes in as the proposal and comes back as the chosen file, with the case as
        // typed.
        EXPECT_EQ(path, dir.filePath(r.typed));
        EXPECT_EQ(AppProfile().GetString(kTitleExt, "save"), r.remembered) << r.typed;
        EXPECT_EQ(record.saveFlag, 1);
        EXPECT_EQ(record.TftCompressRatio, 100);
    }

    // The chosen type's format and options go into the record; Cancel keeps the path.
    ImageFileInfo record;
    ClearImageFileInfo(record);
    QString path = dir.filePath("in.jpg");
    WhenTheDialogIsUp([&](CSaveDlg& dialog) {
        EXPECT_EQ(dialog.NameBox()->text(), "in.jpg");
        dialog.accept();
    });
    ASSERT_TRUE(RunSaveAsDialog(SaveTypes{}, image.get(), path, record));
    EXPECT_EQ(record.format, TESSARO_FMT_JPEG);
    EXPECT_EQ(record.options.option, tesopt_get_default(TESSARO_FMT_JPEG).option);

    // On Cancel the function returns false and the caller's path is left as it was.
    WhenTheDialogIsUp([](CSaveDlg& dialog) { dialog.reject(); });
    QString kept = "/d/kept.png";
    EXPECT_FALSE(RunSaveAsDialog(SaveTypes{}, image.get(), kept, record));
    EXPECT_EQ(kept, "/d/kept.png");
}

} // namespace
