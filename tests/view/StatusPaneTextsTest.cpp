/*
 * Checks the status bar texts, which are built from plain values with no view or window.
 * MakeViewStatusTexts turns one set of facts into a string for each pane, and ResolutionPaneText
 * is also called directly, as its result depends on the unit, the magnification table, the
 * decimals and the separator. Expected labels come from the same string lookup as the real ones,
 * so they follow the language in use.
 */
#include "view/StatusPaneTexts.h"

#include "libs/parlo/parlo.h"
#include "measure/units/LengthUnitTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

QString Tr(const char* key) { return parlo_string(QString::fromLatin1(key)); }

MagnificationTable TableWith(const char16_t* name, double resolution)
{
    // All entries start zeroed, and an empty name marks a free one, so the table ends after the
    // first. The copied length includes the closing zero.
    MagnificationTable table{};
    std::memcpy(table[0].name, name, (std::char_traits<char16_t>::length(name) + 1) * sizeof(char16_t));
    table[0].resolution = resolution;
    return table;
}

} // namespace

TEST(StatusPaneTexts, PanesOfAnImage)
{
    ViewStatusFacts facts;
    facts.hasImage = true;
    facts.path = QStringLiteral("/data/cells.tif");
    facts.zoom = {1, 2};
    facts.width = 640;
    facts.height = 480;
    facts.bitCount = 8;
    const MagnificationTable none{};
    ViewStatusTexts texts = MakeViewStatusTexts(facts, none, 2, nullptr, QLatin1Char('.'));
    EXPECT_EQ(texts.file, facts.path);
    EXPECT_EQ(texts.zoom, Tr("ids_zoom") + QStringLiteral(": 50%"));
    EXPECT_EQ(texts.size, QStringLiteral("640 %1 480").arg(Tr("ids_mul")));
    EXPECT_EQ(texts.bits, Tr("ids_bpp") + QStringLiteral(": 8"));
    EXPECT_TRUE(texts.selection.isEmpty());
    EXPECT_EQ(texts.resolution, Tr("ids_na"));

    facts.hasSelection = true;
    facts.selection = QRect(5, 5, 10, 20);
    texts = MakeViewStatusTexts(facts, none, 2, nullptr, QLatin1Char('.'));
    EXPECT_EQ(texts.selection, QStringLiteral("%1: 10 %2 20").arg(Tr("ids_selection"), Tr("ids_mul")));

    // The other facts stay filled in, so this flag alone must empty the panes.
    facts.hasImage = false;
    texts = MakeViewStatusTexts(facts, none, 2, nullptr, QLatin1Char('.'));
    for (const QString& text : {texts.file, texts.zoom, texts.size, texts.selection, texts.resolution, texts.bits})
        EXPECT_TRUE(text.isEmpty());
}

TEST(StatusPaneTexts, ResolutionByUnitMagnificationAndSeparator)
{
    LengthUnit micrometre;
    // Units per metre: 2e6 pixels per metre divided by 1e6 gives 2.00 per µm. With no unit the
    // value stays per metre.
    micrometre.factor = 1e6;
    micrometre.abbreviation = QStringLiteral("µm");
    const MagnificationTable table = TableWith(u"10x", 2e6);
    struct Row
    {
        double resolution;
        const LengthUnit* unit;
        int decimals;
        QChar separator;
        QString text;
    } rows[] = {
        {0, nullptr, 2, QLatin1Char('.'), Tr("ids_na")},
        {-1, &micrometre, 2, QLatin1Char('.'), Tr("ids_na")},
        {2e6, &micrometre, 2, QLatin1Char('.'), QStringLiteral("10x: 2.00 p/µm")},
        {2e6, &micrometre, 3, QLatin1Char(','), QStringLiteral("10x: 2,000 p/µm")},
        {2e6, nullptr, 1, QLatin1Char('.'), QStringLiteral("10x: 2000000.0 p/m")},
        {2.5e6, &micrometre, 2, QLatin1Char(','), QStringLiteral("2,50 p/µm")},
        {2.5e6, nullptr, 0, QLatin1Char('.'), QStringLiteral("2500000 p/m")},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ResolutionPaneText(r.resolution, table, r.decimals, r.unit, r.separator), r.text) << r.resolution;

    // The search stops at the first free entry.
    MagnificationTable gap = TableWith(u"4x", 1e6);
    // 8 bytes are three characters and the closing zero, two bytes each. Entry 1 stays free, so
    // the match in entry 2 is not reached and the text has no name in front.
    std::memcpy(gap[2].name, u"10x", 8);
    gap[2].resolution = 2e6;
    EXPECT_EQ(ResolutionPaneText(2e6, gap, 0, nullptr, QLatin1Char('.')), QStringLiteral("2000000 p/m"));
}
