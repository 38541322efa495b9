#pragma once
// Moving values between a page's variables and its options tree (control 1187).
// The exchange record says which way; nothing is validated and no message is
// shown: ranges are the page's concern.

#include <QString>

class CTreeOptionsCtrl;
class QTreeWidgetItem;
class QWidget;

constexpr int kOptionsTreeControlId = 1187;

struct TreeDataExchange
{
    QWidget* page = nullptr;
    bool saving = false; // true: from the tree into the variables
};

void DdxTreeCheck(TreeDataExchange& dx, QTreeWidgetItem* item, int& value);
void DdxTreeNumber(TreeDataExchange& dx, QTreeWidgetItem* item, int& value);
void DdxTreeText(TreeDataExchange& dx, QTreeWidgetItem* item, QString& value);
void GetTreeRadioSelection(QTreeWidgetItem* group, int& index, CTreeOptionsCtrl& tree);

// A number as the tree's values are read: leading blanks, a sign, then digits up to
// the first other character; no digits give 0. Values beyond 32 bits are clamped.
int ParseTreeNumber(const QString& text);
