// The counting preset managers with their name dialog, and the preset menus: the
// file dialogs and the name dialog are answered by the tests.

#include "core/Md5.h"
#include "counting/auto/CountOptionDlg.h"
#include "counting/presets/CountPresetDlg.h"
#include "counting/presets/PresetMenus.h"
#include "libs/parlo/parlo.h"
#include "platform/ProfileStore.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Looks a text up by its key, so the expectations follow the wording in the language file. It
// needs the parlo_init call made in SetUp.
QString T(const char* key) { return parlo_string(QString::fromLatin1(key)); }

// The bit depth matters to the menu tests, which filter by it; the options themselves stay at
// their defaults.
CountAutoSave AutoPreset(const char* name, int bits = 24)
{
    return {QString::fromUtf8(name), bits, {}};
}

class CountPresetDlgTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // English is fixed here because the menu tests compare with literal English captions.
        parlo_init(SourceDir() + "/res/parlo", "en");
        // The profile outlives a single test, so lists stored by an earlier one are removed first;
        // otherwise a manager would load them.
        for (const char* section : {"CountAutoDlg", "CountColorCubeDlg", "CountOtsuDlg", "CountHistogramRGBDlg",
                                    "CountHistogramHSVDlg", "CountOption", "CountManual"})
            AppProfile().DeleteSection(QString::fromLatin1(section));
    }
    // Answers the manager's file dialogs with m_path, noting which one was asked.
    void AnswerFiles(CCountPresetDlgBase& d)
    {
        // The path is read when the dialog asks, not when this is set up, so a test may rewrite
        // the file or change m_path in between.
        d.SetFileDialog([this](QWidget*, bool save, const QString&, const QString&) {
            m_askedSave = save;
            return m_path;
        });
    }

    // The kind of preset decides which section is written. For histogram presets, rgb set to true
    // writes the CountHistogramRGBDlg section.
    template <class Save>
    void Store(const std::vector<Save>& list, bool rgb = true)
    {
        StorePresetList(list, rgb);
    }
    // Answers the name dialogs with the texts in turn, OK each time, until one is
    // taken; a dialog that refuses them all is cancelled.
    void AnswerNames(QStringList texts)
    {
        // Held in a member because the answer must outlive this call: the dialog opens later,
        // inside OnRename or a save command. Calling AnswerNames again replaces the previous
        // answer.
        m_names = std::make_unique<ModalAnswer<CCountPresetNameDlg>>([texts](CCountPresetNameDlg& d) mutable {
            // A refused name leaves the dialog visible and the next text is tried; an accepted one
            // hides it and ends the loop. With "c" and "C", the first is refused and the second
            // taken.
            while (!texts.isEmpty() && d.isVisible()) {
                d.NameEdit()->setText(texts.takeFirst());
                // Calls accept() directly, so a disabled OK button would not stop it. The test of
                // blank names therefore looks at the button itself.
                d.accept();
            }
            if (d.isVisible())
                d.reject();
        });
    }
    std::unique_ptr<ModalAnswer<CCountPresetNameDlg>> m_names;
    bool Enabled(const CCountPresetDlgBase& d, int id) { return d.GetDlgItem(id)->isEnabled(); }
    // An absent value reads as empty bytes. The default value name suits the managers' lists
    // tested here; the options list is stored under "preset" instead.
    QByteArray Stored(const char* section, const char* value = "preset1")
    {
        return AppProfile()
            .GetBinary(QString::fromLatin1(section), QString::fromLatin1(value))
            .value_or(QByteArray());
    }
    // A failed ASSERT leaves just this helper, and the calling test goes on with the failure
    // recorded. The file closes on return, so its bytes are written before an import reads them.
    void WriteFile(const QByteArray& bytes)
    {
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Must stay above m_path, whose initialiser uses it: members are initialised in the order of
    // their declaration.
    QTemporaryDir m_dir;
    QString m_path = m_dir.filePath(QStringLiteral("list.capst"));
    bool m_askedSave = false;
    MessageBoxRecorder m_boxes;
};

TEST_F(CountPresetDlgTest, AnEmptyListDisablesTheRowCommandsAndOkStoresTheEmptyBlob)
{
    CCountAutoPresetDlg d;
    d.LoadStored(AppProfile());
    d.show();
    EXPECT_EQ(d.List()->topLevelItemCount(), 0);
    EXPECT_FALSE(Enabled(d, CCountPresetDlgBase::kRenameId));
    EXPECT_FALSE(Enabled(d, CCountPresetDlgBase::kRemoveId));
    EXPECT_FALSE(Enabled(d, CCountPresetDlgBase::kExportId));
    EXPECT_TRUE(Enabled(d, CCountPresetDlgBase::kImportId));
    d.accept();
    EXPECT_EQ(d.result(), IDOK);
    // A stored blob opens with a 16 byte MD5 digest of the text behind it. An empty list is stored
    // as the text [], not as a missing value.
    EXPECT_EQ(Stored("CountAutoDlg").mid(16), "[]");
}

TEST_F(CountPresetDlgTest, RemoveRenumbersAndRenameKeepsNamesUnique)
{
    Store(std::vector{AutoPreset("a"), AutoPreset("b"), AutoPreset("c")});
    CCountAutoPresetDlg d;
    d.LoadStored(AppProfile());
    d.show();
    d.SelectRow(0);
    EXPECT_TRUE(Enabled(d, CCountPresetDlgBase::kRemoveId));
    d.OnRemove();
    ASSERT_EQ(d.List()->topLevelItemCount(), 2);
    // The first column is the row's number, so "b" moves up from 2 to 1.
    EXPECT_EQ(d.List()->topLevelItem(0)->text(0), "1");
    EXPECT_EQ(d.List()->topLevelItem(0)->text(1), "b");
    // Removing a row leaves none selected, which is why the test selects one again before it
    // renames.
    EXPECT_FALSE(Enabled(d, CCountPresetDlgBase::kRenameId));

    // Another preset's name is refused; the same letters in other case are not.
    d.SelectRow(0);
    AnswerNames({QStringLiteral("c"), QStringLiteral("C")});
    d.OnRename();
    // Exactly one box: "c" is refused, "C" is not, so names are compared with regard to case.
    EXPECT_EQ(m_boxes.Texts(), QStringList{T("ids_errsamename")});
    EXPECT_EQ(m_boxes.Boxes().front().type & MB_ICONMASK, MB_ICONINFORMATION);
    EXPECT_EQ(d.Presets()[0].name, "C");
    EXPECT_EQ(d.List()->topLevelItem(0)->text(1), "C");
    // Saves a picture of the dialog when the environment variable names a directory; a normal run
    // skips it.
    if (const QString shots = qEnvironmentVariable("PRESET_SHOT_DIR"); !shots.isEmpty())
        d.grab().save(shots + "/count-preset-manager.png");

    // Its own name is accepted; a long name is cut to 63 characters; spaces only
    // cannot be confirmed.
    m_boxes.Clear();
    d.SelectRow(0);
    // The check for duplicates must leave out the row being renamed, or confirming an unchanged
    // name would be refused.
    AnswerNames({QStringLiteral("C")});
    d.OnRename();
    EXPECT_TRUE(m_boxes.Texts().isEmpty());
    d.SelectRow(1);
    AnswerNames({QString(70, QLatin1Char('x'))});
    d.OnRename();
    EXPECT_EQ(d.Presets()[1].name, QString(63, QLatin1Char('x')));
    // If spaces did enable OK, this would accept them and the name check below would fail.
    const ModalAnswer<CCountPresetNameDlg> blank([](CCountPresetNameDlg& n) {
        n.NameEdit()->setText(QStringLiteral("   "));
        if (n.OkButton()->isEnabled())
            n.accept();
        else
            n.reject();
    });
    d.SelectRow(1);
    d.OnRename();
    EXPECT_EQ(d.Presets()[1].name, QString(63, QLatin1Char('x')));
}

TEST_F(CountPresetDlgTest, ExportWritesTheEditedListAndCancelKeepsTheProfile)
{
    Store(std::vector{AutoPreset("a")});
    const QByteArray before = Stored("CountAutoDlg");
    CCountAutoPresetDlg d;
    d.LoadStored(AppProfile());
    d.show();
    d.SelectRow(0);
    AnswerNames({QStringLiteral("renamed")});
    // Changes the manager's own list; the profile is written when the manager is accepted.
    d.OnRename();
    AnswerFiles(d);
    // Exports that edited list, although it has not been stored yet.
    d.OnExport();
    EXPECT_TRUE(m_askedSave);
    d.reject();
    EXPECT_EQ(Stored("CountAutoDlg"), before);

    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file is a 12 byte prefix that depends on the extension, followed by the same kind of
    // blob the profile holds. The list is read from byte 12 on.
    EXPECT_EQ(bytes.left(12), PresetFilePrefix(u".capst"));
    const auto list = PresetListFromBlob<CountAutoSave>(bytes.constData() + 12, std::size_t(bytes.size() - 12));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "renamed");
}

// The blob with its text padded by `spaces` blanks and its digest made anew: a
// list any reader takes, only longer.
QByteArray Padded(const QByteArray& blob, std::int64_t spaces)
{
    QByteArray padded = blob + QByteArray(qsizetype(spaces), ' ');
    Md5Context md5;
    Md5Init(&md5);
    // The digest covers everything after its own 16 bytes and is then written over the old one.
    // With a stale digest the import could fail for that, and the test would say nothing about the
    // length.
    Md5Update(&md5, padded.constData() + 16, std::uint32_t(padded.size() - 16));
    Md5Final(reinterpret_cast<std::uint8_t*>(padded.data()), &md5);
    return padded;
}

TEST_F(CountPresetDlgTest, ImportReplacesTheListOrRefusesTheFile)
{
    CCountAutoPresetDlg d;
    // One preset is there from the start, so a refused import shows as a count that stays at 1.
    d.Presets() = {AutoPreset("old")};
    d.show();
    AnswerFiles(d);
    const QByteArray blob = PresetListToBlob(std::vector{AutoPreset("x"), AutoPreset("y")});
    struct Row
    {
        const char* what;
        QByteArray bytes;
        QStringList boxes;
        std::size_t presets;
    };
    // The order matters because all rows share one dialog: the refused files come first and must
    // leave "old" in place, and the good file comes last and replaces it with two. The 28 bytes
    // are the prefix of 12 and the digest of 16 with no text behind them; such a file is passed
    // over without a message. The extension in the prefix must match in case too.
    const Row rows[] = {
        {"capitals", PresetFileBytes(u".CAPST", blob), {T("ids_errfileformat")}, 1},
        {"another kind", PresetFileBytes(u".ccpst", blob), {T("ids_errfileformat")}, 1},
        {"an empty list", PresetFileBytes(u".capst", PresetListToBlob(std::vector<CountAutoSave>{})),
         {T("ids_errfileformat")}, 1},
        {"28 bytes", PresetFileBytes(u".capst", blob).left(28), {}, 1},
        {"a list padded beyond any preset file", PresetFileBytes(u".capst", Padded(blob, kMaxPresetFileBytes)),
         {T("ids_errfileformat")}, 1},
        {"the right file", PresetFileBytes(u".capst", blob), {}, 2},
    };
    for (const Row& row : rows) {
        m_boxes.Clear();
        WriteFile(row.bytes);
        d.OnImport();
        EXPECT_EQ(m_boxes.Texts(), row.boxes) << row.what;
        EXPECT_EQ(d.Presets().size(), row.presets) << row.what;
    }
    EXPECT_EQ(d.Presets()[0].name, "x");
    EXPECT_EQ(d.List()->topLevelItemCount(), 2);

    // A missing file cannot be opened.
    m_boxes.Clear();
    QFile::remove(m_path);
    d.OnImport();
    EXPECT_EQ(m_boxes.Texts(), QStringList{T("ids_erropenfile")});
}

TEST_F(CountPresetDlgTest, AnImportOfMoreThan32PresetsKeepsTheFirst32)
{
    // Names run from 0 to 39, so a list cut after 32 entries ends with "31".
    std::vector<CountOptionsSave> many;
    for (int i = 0; i < 40; ++i)
        many.push_back({QString::number(i), 0, {}});
    m_path = m_dir.filePath(QStringLiteral("many.copst"));
    WriteFile(PresetFileBytes(u".copst", PresetListToBlob(many)));
    CCountOptionsPresetDlg d;
    d.show();
    AnswerFiles(d);
    d.OnImport();
    EXPECT_EQ(d.Presets().size(), 32u);
    EXPECT_EQ(d.Presets().back().name, "31");
    // The message tells of the cut, but the import has still taken place.
    EXPECT_EQ(m_boxes.Texts(), QStringList{T("ids_presetlistcut")});
}

TEST_F(CountPresetDlgTest, OtsuTakesColourCubeFilesButNotTheReverse)
{
    m_path = m_dir.filePath(QStringLiteral("cube.ccpst"));
    // A colour cube list under its own prefix, which the Otsu manager takes without a message.
    WriteFile(PresetFileBytes(u".ccpst", PresetListToBlob(std::vector{CountColorCubeSave{"cube", {}, 8, 1, {}, {}}})));
    CCountOtsuPresetDlg otsu;
    otsu.show();
    AnswerFiles(otsu);
    otsu.OnImport();
    EXPECT_EQ(otsu.Presets().size(), 1u);
    // This file has the same .ccpst prefix as the first, so the refusal must come from the
    // entries, which are Otsu presets.
    WriteFile(PresetFileBytes(u".ccpst", PresetListToBlob(std::vector{CountOtsuSave{"otsu", {}, 1, {}}})));
    CCountColorCubePresetDlg cube;
    cube.show();
    AnswerFiles(cube);
    cube.OnImport();
    EXPECT_TRUE(cube.Presets().empty());
    // A single box for both imports: the one into the Otsu manager raised none.
    EXPECT_EQ(m_boxes.Texts(), QStringList{T("ids_errfileformat")});
}

TEST_F(CountPresetDlgTest, TheHsvManagerNeverTouchesTheRgbList)
{
    Store(std::vector{CountHistogramSave{"rgb", {}, 24, 0, {}, {}, {}}}, true);
    const QByteArray rgb = Stored("CountHistogramRGBDlg");
    // The argument false selects the HSV list, so the stored RGB preset must not appear in it.
    CCountHistogramPresetDlg d(false);
    d.LoadStored(AppProfile());
    EXPECT_TRUE(d.Presets().empty());
    d.Presets().push_back(CountHistogramSave{"hsv", {}, 24, 0, {}, {}, {}});
    d.show();
    d.accept();
    EXPECT_EQ(Stored("CountHistogramRGBDlg"), rgb);
    // Each call to Stored returns a temporary that lives until the end of the full expression, so
    // the pointer holds as long as the blob is parsed within this statement.
    EXPECT_EQ(PresetListFromBlob<CountHistogramSave>(Stored("CountHistogramHSVDlg").constData(),
                                                     std::size_t(Stored("CountHistogramHSVDlg").size()))
                  .size(),
              1u);
}

TEST_F(CountPresetDlgTest, AnExportThatCannotBeWrittenSaysSo)
{
    CCountManualPresetDlg d;
    d.Presets() = {CountManualSaveV2{"m", {}}};
    d.show();
    // The directories in this path do not exist, so the file cannot be opened for writing.
    m_path = m_dir.filePath(QStringLiteral("missing/dir/list.cmpst"));
    AnswerFiles(d);
    d.OnExport();
    EXPECT_EQ(m_boxes.Texts(), QStringList{T("ids_erropenfile")});
}

// ---- menus ----

QStringList ItemTexts(const QMenu& menu)
{
    QStringList texts;
    // Separators have no text of their own and are shown as "-" to make their place visible.
    for (QAction* action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

TEST_F(CountPresetDlgTest, TheMenuOffersSaveManagementAndThePresetsByTheirFullListIds)
{
    // Without presets the menu still ends in its separator. The second argument tells whether Save
    // is enabled, as the next menu shows.
    auto menu = BuildCountPresetMenu({}, true);
    ASSERT_TRUE(menu);
    EXPECT_EQ(ItemTexts(*menu), (QStringList{"&Save...", "&Management...", "-"}));

    // Asked for 24 bits, the menu keeps just "third": three fixed items and one preset. Its id
    // still counts from the unfiltered list, index 2, because the receiver of the command looks it
    // up there.
    const std::vector<CountAutoSave> list{AutoPreset("a&b", 8), AutoPreset("eight", 8), AutoPreset("third", 24)};
    menu = BuildCountPresetMenu(PresetMenuEntries(list, 24), false);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_EQ(actions[3]->text(), "third");
    EXPECT_EQ(actions[3]->data().toUInt(), uint(ID_COUNTPRESET_LOAD_FIRST + 2)) << "its place in the full list";

    menu = BuildCountPresetMenu(PresetMenuEntries(list), true);
    // An ampersand is doubled, or the menu would take it as the mark of a shortcut letter and hide
    // it.
    EXPECT_EQ(menu->actions()[3]->text(), "a&&b");

    // No item past the reserved ids, whatever the list holds.
    std::vector<PresetMenuEntry> many(40, PresetMenuEntry{QStringLiteral("p"), true});
    // Of 40 entries 32 are shown, and the last of them carries the last reserved id.
    menu = BuildCountPresetMenu(many, true);
    EXPECT_EQ(menu->actions().size(), 3 + 32);
    EXPECT_EQ(menu->actions().back()->data().toUInt(), uint(ID_COUNTPRESET_LOAD_LAST));
}

TEST_F(CountPresetDlgTest, TheOptionsDialogSavesAppliesAndManagesItsPresets)
{
    CCountOptionDlg d(nullptr, 0x123456, CountExtra{});
    d.show();
    ASSERT_TRUE(d.OkButton());
    // Nothing has been changed yet, so there is nothing to confirm.
    EXPECT_FALSE(d.OkButton()->isEnabled());

    AnswerNames({QStringLiteral("first")});
    // Saves the current settings under the given name, here with the colour from the constructor,
    // and writes the list to the profile at once.
    d.OnPresetCommand(ID_COUNTPRESET_SAVE);
    ASSERT_EQ(d.Presets().size(), 1u);
    EXPECT_EQ(d.Presets()[0].color, 0x123456u);
    EXPECT_FALSE(Stored("CountOption", "preset").isEmpty());

    // Applying sets the controls through their edits, which enables OK.
    std::vector<CountOptionsSave> list = d.Presets();
    CountExtra extra;
    extra.bEnablePerimeter = 1;
    extra.strminPerimeter = QStringLiteral("5");
    list.push_back({QStringLiteral("second"), 0x00FF00, extra});
    // Changes the profile behind the dialog's back. The dialog sees the new list once the manager,
    // which loads from the profile, is closed with OK.
    Store(list);
    {
        // The block removes this answer before the next one is set up.
        const ModalAnswer<CCountPresetDlgBase> ok([](CCountPresetDlgBase& m) { m.accept(); });
        d.OnPresetCommand(ID_COUNTPRESET_MANAGE);
    }
    ASSERT_EQ(d.Presets().size(), 2u);
    // Ids count from the first load id, so + 1 is the second preset.
    d.OnPresetCommand(ID_COUNTPRESET_LOAD_FIRST + 1);
    EXPECT_TRUE(d.OkButton()->isEnabled());
    EXPECT_EQ(d.ObjectColor(), 0x00FF00u);
    EXPECT_EQ(d.Extra().strminPerimeter, "5");

    // Managing and cancelling leaves the list; at 32 Save asks nothing.
    Store(std::vector<CountOptionsSave>{});
    {
        const ModalAnswer<CCountPresetDlgBase> cancel([](CCountPresetDlgBase& m) { m.reject(); });
        d.OnPresetCommand(ID_COUNTPRESET_MANAGE);
    }
    // The profile is empty by now, but a cancelled manager does not make the dialog load it again.
    EXPECT_EQ(d.Presets().size(), 2u);
    // Two presets and these thirty make 32, the most a list may hold.
    for (int i = 0; i < 30; ++i)
        list.push_back({QString::number(i), 0, {}});
    Store(list);
    {
        const ModalAnswer<CCountPresetDlgBase> ok([](CCountPresetDlgBase& m) { m.accept(); });
        d.OnPresetCommand(ID_COUNTPRESET_MANAGE);
    }
    ASSERT_EQ(d.Presets().size(), 32u);
    bool asked = false;
    // Rejects the name dialog if it does open, so a failure shows in the flag and does not leave
    // the test waiting in a modal loop.
    const ModalAnswer<CCountPresetNameDlg> ask([&asked](CCountPresetNameDlg& n) {
        asked = true;
        n.reject();
    });
    d.OnPresetCommand(ID_COUNTPRESET_SAVE);
    EXPECT_FALSE(asked);
    EXPECT_EQ(d.Presets().size(), 32u);
}

} // namespace
