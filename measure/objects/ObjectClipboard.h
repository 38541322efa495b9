#pragma once
// Measurement objects on the clipboard, between images and between instances of
// the program. The data is one block: the format's GUID text with its NUL, the
// object count and the object records (written with origin (0, 0), so in the
// source's image coordinates), the group count and the group records, and 3
// reserved bytes per group. Records are read back as format version 19.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <list>
#include <vector>

class CLayer;
class QWidget;
class Shape;
struct LayerSet;
struct ShapeGroup;

// The GUID text the block starts with (38 characters).
inline constexpr char kObjectsFormatGuid[] = "{B939DD61-0BE0-45aa-8801-4B731FD1F92C}";
inline constexpr int kObjectsFormatHead = 39; // the text and its NUL

// The clipboard type of the block, named after the format's GUID text the way
// Qt names a registered Windows clipboard format.
QString ObjectsMimeType();

// The block of a list of objects. A group is carried when its first member is
// one of the objects; its members are written by their positions among the
// objects (those not copied are left out), so a paste rebuilds exactly the group
// of the pasted objects.
QByteArray BuildObjectsBlock(const std::vector<Shape*>& objects);

// Reads a block into new objects of the layer (not yet in its list) and the
// groups among them. Nothing is kept, and the result is false, for data that does
// not start with the GUID text, a record that yields no object or anything that
// reaches past the data. A group whose positions name no pasted object is dropped.
bool ReadObjectsBlock(QByteArrayView data, CLayer* layer, std::vector<Shape*>& objects,
                      std::list<ShapeGroup>& groups);

// Puts the objects on the clipboard; nothing for an empty list.
void CopySelectionToClipboard(const std::vector<Shape*>& objects, QWidget* ownerWindow);
// The clipboard holds objects.
bool ClipboardHasObjects();

// The edit commands on the current layer of a set (nothing without one): its
// selected objects go (to the clipboard first when `cut`; Shift asks nothing);
// they (all objects when none is selected) go to the clipboard; the clipboard's
// objects come into it.
void LayerSetDeleteSelection(LayerSet* set, bool cut);
void LayerSetCopySelection(LayerSet* set);
void LayerSetPaste(LayerSet* set);
