// Reading the menu and toolbar tables.

#include "ui/CommandTable.h"

#include <gtest/gtest.h>

namespace {

using Kind = MenuTableRow::Kind;

TEST(CommandTableTest, MenuRowsKeepTheirKindPathTextAndShortcuts)
{
    const QString table = QStringLiteral(
        "# comment\n"
        "   | &File\n"
        "57601 | &File > &Open Image... | Ctrl+O\n"
        "\n"
        "-     | &File\r\n"
        "30823 | &Capture > Start/Stop &Record...\n"
        "30210 | &View > &Grids > Prese&t > No Preset\n"
        "31425 |  | Ctrl+0; Ctrl+Num+0\n"
        "30981 | | Ctrl+Num++\n");
    std::vector<MenuTableRow> rows;
    QStringList problems;
    ASSERT_TRUE(ParseMenuTable(table, rows, &problems)) << qPrintable(problems.join('\n'));
    ASSERT_EQ(rows.size(), 7u);

    EXPECT_EQ(rows[0].kind, Kind::DropDown);
    EXPECT_EQ(rows[0].path, QStringList{"&File"});

    EXPECT_EQ(rows[1].kind, Kind::Item);
    EXPECT_EQ(rows[1].commandId, 57601u);
    EXPECT_EQ(rows[1].path, QStringList{"&File"});
    EXPECT_EQ(rows[1].text, "&Open Image...");
    EXPECT_EQ(rows[1].shortcuts, QStringList{"Ctrl+O"});

    EXPECT_EQ(rows[2].kind, Kind::Separator);
    EXPECT_EQ(rows[2].path, QStringList{"&File"}) << "a carriage return is not part of the path";

    EXPECT_EQ(rows[3].text, "Start/Stop &Record...") << "a slash belongs to the text";
    EXPECT_EQ(rows[4].path, (QStringList{"&View", "&Grids", "Prese&t"}));
    EXPECT_EQ(rows[4].text, "No Preset");

    EXPECT_EQ(rows[5].kind, Kind::Accelerator);
    EXPECT_EQ(rows[5].commandId, 31425u);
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
        {"abc | &File > &Open", "not a number"},
        {"0 | &File > &Open", "id 0"},
        {"70000 | &File > &Open", "beyond a menu id"},
        {"57601 | &Open", "an item without a drop-down"},
        {"57601 | &File >  > &Open", "an empty level"},
        {"- | | Ctrl+S", "a separator without a drop-down"},
        {"- | &File | Ctrl+S", "a separator with a shortcut"},
        {"57601 |", "neither an item nor a shortcut"},
        {"57601 | &File > &Open | Ctrl+O | x", "a fourth column"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<MenuTableRow> rows;
        QStringList problems;
        EXPECT_FALSE(ParseMenuTable(QStringLiteral("30251 | &Window > &Reset\n") + c.line, rows, &problems));
        ASSERT_EQ(rows.size(), 1u) << "the good line stays";
        ASSERT_EQ(problems.size(), 1);
        EXPECT_TRUE(problems[0].startsWith("line 2: ")) << qPrintable(problems[0]);
    }
}

TEST(CommandTableTest, ToolbarRowsAndSeparators)
{
    std::vector<ToolbarTableRow> rows;
    QStringList problems;
    EXPECT_FALSE(ParseToolbarTable(QStringLiteral("57601 | open\n-\n# note\n57603|save\n"
                                                  "30248\n30835 | ../capture\n31107 |\n"),
                                   rows, &problems));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].commandId, 57601u);
    EXPECT_EQ(rows[0].icon, "open");
    EXPECT_EQ(rows[1].commandId, 0u) << "a separator";
    EXPECT_EQ(rows[2].icon, "save");
    EXPECT_EQ(problems.size(), 3) << "no icon, an icon outside the folder, an empty icon";
}

TEST(CommandTableTest, DropDownNamesKeepLettersAndDigitsOfEachLevel)
{
    EXPECT_EQ(MenuObjectName({"&File"}), "menu_file");
    EXPECT_EQ(MenuObjectName({"&View", "&Grids", "Prese&t"}), "menu_view_grids_preset");
    EXPECT_EQ(MenuObjectName({"&Measurements", "Line (&3 Points)"}), "menu_measurements_line3points");
    EXPECT_EQ(MenuObjectName({"&Process", "Seg&mentation && Count"}), "menu_process_segmentationcount");
}

} // namespace
