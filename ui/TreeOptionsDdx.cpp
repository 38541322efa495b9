/*
 * Exchanges values between a page's variables and the items of its options tree. The exchange
 * functions first look the tree up through OptionsTree, and without a tree they return with the
 * variable unchanged. Numbers are kept in the tree as text, so reading one back goes through
 * ParseTreeNumber.
 */
#include "ui/TreeOptionsDdx.h"

#include "ui/Dialog.h"
#include "ui/TreeOptionsCtrl.h"

#include <limits>

namespace {

CTreeOptionsCtrl* OptionsTree(const TreeDataExchange& dx)
{
    if (!dx.page)
        return nullptr;
    return dx.page->findChild<CTreeOptionsCtrl*>(CDialog::ControlName(kOptionsTreeControlId));
}

} // namespace

int ParseTreeNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Clamping inside the loop keeps a long run of digits from overflowing value. The cap is
        // one above the int maximum, so "-2147483648" still parses exactly, while "2147483648"
        // ends as 2147483647 at the last check.
        if (value > (long long)std::numeric_limits<int>::max() + 1)
            value = (long long)std::numeric_limits<int>::max() + 1;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max())
        value = std::numeric_limits<int>::max();
    return int(value);
}

void DdxTreeCheck(TreeDataExchange& dx, QTreeWidgetItem* item, int& value)
{
    CTreeOptionsCtrl* tree = OptionsTree(dx);
    if (!tree)
        return;
    if (dx.saving) {
        bool checked = false;
        // When IsItemChecked returns false, value keeps what the caller had in it.
        if (tree->IsItemChecked(item, checked))
            value = checked ? 1 : 0;
    } else {
        tree->CheckItem(item, value != 0);
    }
}

void DdxTreeNumber(TreeDataExchange& dx, QTreeWidgetItem* item, int& value)
{
    CTreeOptionsCtrl* tree = OptionsTree(dx);
    if (!tree || !item)
        return;
    if (dx.saving)
        value = ParseTreeNumber(tree->GetItemValueText(item));
    else
        tree->SetItemValueText(item, QString::number(value));
}

void DdxTreeText(TreeDataExchange& dx, QTreeWidgetItem* item, QString& value)
{
    CTreeOptionsCtrl* tree = OptionsTree(dx);
    if (!tree || !item)
        return;
    if (dx.saving)
        value = tree->GetItemValueText(item);
    else
        tree->SetItemValueText(item, value);
}

void GetTreeRadioSelection(QTreeWidgetItem* group, int& index, CTreeOptionsCtrl& tree)
{
    // The call also fills an item pointer, which is dropped here.
    QTreeWidgetItem* item = nullptr;
    tree.GetRadioSelection(group, index, item);
}
