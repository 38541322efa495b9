#pragma once
// The properties of one file when no file manager shows its own: a small read-only
// box with its name, folder, size, modification time and permissions, the pixel
// size and bit depth once the thumbnails were built, and for a shortcut its target.

#include <QDialog>

struct BrowseItem;

class CBrowsePropertiesBox : public QDialog
{
    Q_OBJECT
public:
    // `item` may be null; it is read only here.
    CBrowsePropertiesBox(const QString& path, const BrowseItem* item, QWidget* parent = nullptr);
};

// The file manager's own properties window for the file, through the desktop's
// FileManager1 interface on the session bus; false when no file manager answers.
bool ShowFileManagerProperties(const QString& path);
