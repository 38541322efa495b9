// The menu and toolbar tables compiled into the program agree with each other and
// with the English texts.

#include "libs/parlo/TextCatalog.h"
#include "tests/support/TestEnvironment.h"
#include "ui/CommandTable.h"
#include "ui/MenuResource.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QKeySequence>
#include <QSet>

namespace {

// A file that cannot be opened gives the same empty string as an empty one.
QString Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(ResourceTablesTest, MenuTablesAreCleanAndTheirTextsAreTheEnglishOnes)
{
    TextCatalog english;
    ASSERT_TRUE(english.Load(SourceDir() + "/res/parlo/en.txt"));
    const TextTable& texts = english.Menu();
    // The two menu bars, the popup menus and the toolbar's drop-down menus.
    for (const UINT menu : {128u, 129u, 221u, 345u, 346u, 370u, 416u, 196u, 1640u, 383u, 197u, 475u, 201u, 1688u,
                            1692u, 1709u, 1712u, 1534u, 506u, 428u, 469u}) {
        SCOPED_TRACE(menu);
        std::vector<MenuTableRow> rows;
        QStringList problems;
        ASSERT_TRUE(ParseMenuTable(Read(QStringLiteral(":/menus/%1.txt").arg(menu)), rows, &problems))
            << qPrintable(problems.join('\n'));
        // The set is new for each menu: a command may appear in several menus, but only once
        // within one.
        QSet<UINT> ids;
        for (const MenuTableRow& row : rows) {
            // Each prefix of the path is a submenu with its own title. For a path of File, Export,
            // depth 1 looks up the name made from File and expects "File"; depth 2 looks up the
            // name made from both and expects "Export".
            for (qsizetype depth = 1; depth <= row.path.size(); ++depth) {
                const QString name = MenuObjectName(row.path.first(depth));
                EXPECT_EQ(texts.value(name), row.path[depth - 1]) << qPrintable(name);
            }
            for (const QString& keys : row.shortcuts)
                EXPECT_FALSE(QKeySequence::fromString(keys, QKeySequence::PortableText).isEmpty()) << qPrintable(keys);
            // Rows of other kinds have had their path and shortcuts checked by now; the command id
            // and text are compared for items only.
            if (row.kind != MenuTableRow::Kind::Item)
                continue;
            // Item texts are keyed by the decimal command id. A missing key yields an empty
            // string, which fails against any row that has text.
            EXPECT_EQ(texts.value(QString::number(row.commandId)), row.text) << row.commandId;
            EXPECT_FALSE(ids.contains(row.commandId)) << row.commandId << " is listed twice";
            ids.insert(row.commandId);
        }
    }
}

TEST(ResourceTablesTest, EveryToolbarButtonHasItsIcon)
{
    // The two main toolbars, the undo pane's and the folders pane's.
    for (const UINT toolbar : {128u, 129u, 288u, 292u}) {
        SCOPED_TRACE(toolbar);
        std::vector<ToolbarTableRow> rows;
        QStringList problems;
        ASSERT_TRUE(ParseToolbarTable(Read(QStringLiteral(":/toolbars/%1.txt").arg(toolbar)), rows, &problems))
            << qPrintable(problems.join('\n'));
        // Without this, a table with no rows would pass, as the loop would check nothing.
        ASSERT_FALSE(rows.empty());
        for (const ToolbarTableRow& row : rows) {
            // Rows with command id 0 are not required to have an icon.
            if (row.commandId != 0) {
                EXPECT_TRUE(QFile::exists(ToolbarIconPath(row.icon))) << qPrintable(row.icon);
            }
        }
    }
}

} // namespace
