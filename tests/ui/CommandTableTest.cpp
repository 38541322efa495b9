// Reading the menu and toolbar tables.

#include "ui/CommandTable.h"

#include <gtest/gtest.h>

namespace {

using Kind = MenuTableRow::Kind;

// Nine lines give seven rows, as the comment and the blank line leave none behind. Rows keep the
// order of the table, so the checks below go by index.
TEST(CommandTableTest, MenuRowsKeepTheirKindPathTextAndShortcuts)
{
    const QString table = QStringLiteral(
        "# comment\n"
        "   | &File\n"
        "101  ID_FILE_OPEN  | &File > &Open Image... | Ctrl+O\n"
        "\n"
        "-                  | &File\r\n"
        "102 ID_RECORD      | &Capture > Start/Stop &Record...\n"
        "103\tID_NO_PRESET  | &View > &Grids > Prese&t > No Preset\n"
        "104 ID_ZOOM_KEY_FIT |  | Ctrl+0; Ctrl+Num+0\n"
        "105 ID_ZOOM_IN | | Ctrl+Num++\n");
    std::vector<MenuTableRow> rows;
    QStringList problems;
    // An assertion that stops the test, because the checks below index into the rows.
    ASSERT_TRUE(ParseMenuTable(table, rows, &problems)) << qPrintable(problems.join('\n'));
    ASSERT_EQ(rows.size(), 7u);

    // A line with a path but neither id nor name declares a drop-down.
    EXPECT_EQ(rows[0].kind, Kind::DropDown);
    EXPECT_EQ(rows[0].path, QStringList{"&File"});

    EXPECT_EQ(rows[1].kind, Kind::Item);
    EXPECT_EQ(rows[1].commandId, 101u);
    EXPECT_EQ(rows[1].commandName, "ID_FILE_OPEN");
    // The last step of the path column is the item's own text, and the steps before it are the
    // drop-downs that hold it: "&File > &Open Image..." splits into {"&File"} and "&Open
    // Image...".
    EXPECT_EQ(rows[1].path, QStringList{"&File"});
    EXPECT_EQ(rows[1].text, "&Open Image...");
    EXPECT_EQ(rows[1].shortcuts, QStringList{"Ctrl+O"});

    EXPECT_EQ(rows[2].kind, Kind::Separator);
    EXPECT_EQ(rows[2].path, QStringList{"&File"}) << "a carriage return is not part of the path";

    EXPECT_EQ(rows[3].text, "Start/Stop &Record...") << "a slash belongs to the text";
    EXPECT_EQ(rows[4].commandName, "ID_NO_PRESET") << "a tab between id and name";
    EXPECT_EQ(rows[4].path, (QStringList{"&View", "&Grids", "Prese&t"}));
    EXPECT_EQ(rows[4].text, "No Preset");

    // An empty path column makes the row a bare accelerator, a shortcut for a command without a
    // menu item in that row.
    EXPECT_EQ(rows[5].kind, Kind::Accelerator);
    EXPECT_EQ(rows[5].commandId, 104u);
    EXPECT_EQ(rows[5].commandName, "ID_ZOOM_KEY_FIT");
    // Only the semicolon separates shortcuts. A plus can be the key itself, as in "Ctrl+Num++" in
    // the next row.
    EXPECT_EQ(rows[5].shortcuts, (QStringList{"Ctrl+0", "Ctrl+Num+0"}));
    EXPECT_EQ(rows[6].shortcuts, QStringList{"Ctrl+Num++"});
}

TEST(CommandTableTest, BadMenuLinesAreLeftOutAndReportedByLine)
{
    struct Case
    {
        const char* line;
        const char* why;
    } cases[] = {
        {"abc ID_OPEN | &File > &Open", "not a number"},
        {"0 ID_OPEN | &File > &Open", "id 0"},
        {"70000 ID_OPEN | &File > &Open", "beyond a menu id"},
        {"101 | &File > &Open", "an id without a name"},
        {"101 | | Ctrl+O", "an accelerator without a name"},
        {"101 open | &File > &Open", "a name that is not a constant's"},
        {"101 ID_OPEN ID_OPEN2 | &File > &Open", "two names"},
        {"ID_OPEN | &File > &Open", "a name without an id"},
        {"101 ID_OPEN | &Open", "an item without a drop-down"},
        {"101 ID_OPEN | &File >  > &Open", "an empty level"},
        {"- | | Ctrl+S", "a separator without a drop-down"},
        {"- | &File | Ctrl+S", "a separator with a shortcut"},
        {"101 ID_OPEN |", "neither an item nor a shortcut"},
        {"101 ID_OPEN | &File > &Open | Ctrl+O | x", "a fourth column"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<MenuTableRow> rows;
        QStringList problems;
        EXPECT_FALSE(ParseMenuTable(QStringLiteral("100 ID_RESET | &Window > &Reset\n") + c.line, rows, &problems));
        ASSERT_EQ(rows.size(), 1u) << "the good line stays";
        ASSERT_EQ(problems.size(), 1);
        EXPECT_TRUE(problems[0].startsWith("line 2: ")) << qPrintable(problems[0]);
    }
}

TEST(CommandTableTest, ToolbarRowsAndSeparators)
{
    std::vector<ToolbarTableRow> rows;
    QStringList problems;
    EXPECT_FALSE(ParseToolbarTable(QStringLiteral("101 ID_OPEN | open\n-\n# note\n102 ID_SAVE|save\n"
                                                  "103 ID_QUICK\n104 ID_CAPTURE | ../capture\n105 ID_PREF |\n"
                                                  "106 | record\n"),
                                   rows, &problems));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].commandId, 101u);
    EXPECT_EQ(rows[0].commandName, "ID_OPEN");
    EXPECT_EQ(rows[0].icon, "open");
    // Id 0 is how a separator is told from a button, so code that walks the rows must test for it
    // before looking up a command.
    EXPECT_EQ(rows[1].commandId, 0u) << "a separator";
    EXPECT_EQ(rows[2].icon, "save");
    // An icon with a path in it and an empty icon are refused with the same message.
    EXPECT_EQ(problems, (QStringList{"line 5: not \"<command id> <name> | <icon>\"",
                                     "line 6: the icon is not a plain name", "line 7: the icon is not a plain name",
                                     "line 8: command 106 has no name"}));
}

// Levels are lowercased and joined by underscores, and ampersands, spaces and brackets drop out:
// "Line (&3 Points)" becomes "line3points". Moving a shortcut letter within a text therefore
// leaves the object name as it was.
TEST(CommandTableTest, DropDownNamesKeepLettersAndDigitsOfEachLevel)
{
    EXPECT_EQ(MenuObjectName({"&File"}), "menu_file");
    EXPECT_EQ(MenuObjectName({"&View", "&Grids", "Prese&t"}), "menu_view_grids_preset");
    EXPECT_EQ(MenuObjectName({"&Measurements", "Line (&3 Points)"}), "menu_measurements_line3points");
    EXPECT_EQ(MenuObjectName({"&Process", "Seg&mentation && Count"}), "menu_process_segmentationcount");
}

} // namespace
