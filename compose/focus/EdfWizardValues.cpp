#include "compose/focus/EdfWizardValues.h"

#include <algorithm>

int EdfAngleTenthsOf(int position)
{
    return position <= 101 ? (9 * position + 91) / 100 : (9 * position - 809) / 10;
}

int EdfAnglePositionOf(int tenths)
{
    // The first position that shows the angle: rounding down would start the
    // slider one step below it, so that every Finish stored a smaller angle.
    return tenths <= 10 ? (100 * tenths - 91 + 8) / 9 : (10 * tenths - 100 + 8) / 9 + 101;
}

EdfParams EdfEngineParams(const EdfSheetParams& values)
{
    EdfParams params{};
    std::copy_n(values.begin(), 6, params.value);
    return params;
}

QStringList EdfSourcePaths(const std::vector<EdfBrowseItem>& items)
{
    const auto selected = std::count_if(items.begin(), items.end(), [](const EdfBrowseItem& i) { return i.selected; });
    QStringList paths;
    if (selected <= 1 && items.size() < 2)
        return paths;
    for (const EdfBrowseItem& item : items) {
        if (selected > 1 && !item.selected)
            continue;
        paths << (item.shortcutTarget.isEmpty() ? item.path : item.shortcutTarget);
    }
    return paths;
}
