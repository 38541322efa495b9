// The text a copyable list puts on the clipboard.

#include "ui/ClipboardRows.h"

#include <gtest/gtest.h>

namespace {

TEST(ClipboardRows, CellsJoinedByTabRowsByCrLfWithoutTrailingBreak)
{
    struct Case
    {
        const char* what;
        QList<QStringList> rows;
        QString expected;
    };
    const Case cases[] = {
        {"two rows of three", {{"a", "b", "c"}, {"d", "e", "f"}}, "a\tb\tc\r\nd\te\tf"},
        {"one row", {{"x", "y"}}, "x\ty"},
        {"empty cells keep their tabs", {{"", "b", ""}}, "\tb\t"},
        {"no rows", {}, ""},
        // Rows keep their places even when the first ones are empty.
        {"leading empty row in a single column", {{""}, {"d"}}, "\r\nd"},
        {"empty rows between", {{"a"}, {""}, {""}, {"d"}}, "a\r\n\r\n\r\nd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinRowsForClipboard(c.rows), c.expected) << c.what;
}

TEST(ClipboardRows, LongCellsAreCutTo4095Characters)
{
    const QString text = JoinRowsForClipboard({{QString(5000, 'x'), "y"}});
    EXPECT_EQ(text, QString(kMaxClipboardCellLength, 'x') + "\ty");
}

} // namespace
