#pragma once
// The file side of the browser's clipboard, drag and drop and delete: the file
// list block (a DROPFILES header and its names) with its preferred drop effect,
// carried beside the forms the desktop's file managers read and write; copying and
// moving files into a folder without replacing any; shortcuts (symbolic links named
// "<name>.lnk"); deleting to the trash or for good. No window is needed here.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class QMimeData;

// Drop effects.
inline constexpr std::uint32_t kDropEffectNone = 0;
inline constexpr std::uint32_t kDropEffectCopy = 1;
inline constexpr std::uint32_t kDropEffectMove = 2;
inline constexpr std::uint32_t kDropEffectLink = 4;

// The private MIME types of the file list block and of the preferred drop effect.
extern const char* const kDropFilesMimeType;
extern const char* const kPreferredDropEffectMimeType;

// The block: a 20-byte header (offset of the list 20, point (0, 0), fNC 0, fWide 1)
// and each path in UTF-16 with its NUL, then one more NUL.
QByteArray BuildDropFilesBlock(const QStringList& paths);
// The names of a block from any program, UTF-16 or ANSI as its header says. Every
// read stays inside the block; false when the header or the list is cut short (a
// list without its closing empty name is refused).
bool ParseDropFilesBlock(const QByteArray& block, QStringList& paths);

// Puts the file list on `mime` in every form: the block with its effect, the
// URI list, and the file managers' copy/cut marks.
void PutBrowseFileList(QMimeData& mime, const QStringList& paths, std::uint32_t effect);
// The file list `mime` carries (the block first, else the URI list of local
// files); false when it has none.
bool ReadBrowseFileList(const QMimeData& mime, QStringList& paths);
// The preferred drop effect: the private value, else what a file manager's cut or
// copy mark means (cut 2, copy 5). Empty when nothing says.
std::optional<std::uint32_t> PreferredDropEffect(const QMimeData& mime);

// The effect a drag over the browse view gets. `fromSelf`: the drag started in the
// view.
std::uint32_t BrowseDropEffect(bool haveFolder, bool haveFiles, bool fromSelf, bool ctrl, bool shift, bool alt);

// The block WM_USER+111 carries: the folder of the drop time in UTF-16 with its NUL
// (any length), then the dropped file list block.
QByteArray BuildBrowseDropBlock(const QString& folder, const QByteArray& dropFiles);
bool ParseBrowseDropBlock(const QByteArray& block, QString& folder, QByteArray& dropFiles);

// A free name for `fileName` in `folder`: the name itself, else "name (2).ext",
// "name (3).ext" and so on.
QString FreeNameInFolder(const QString& folder, const QString& fileName);

// Copies or moves each source into `folder` (with its trailing '/'), never over an
// existing file. A source already in `folder` is copied under a free name and left
// where it is when moved. `progress` (done, total) is asked before each file and
// stops the rest by returning false. Stops at the first failure with its message
// in `error`; true when every file went.
bool TransferBrowseFiles(const QStringList& sources, const QString& folder, bool move,
                         const std::function<bool(int, int)>& progress, QString* error);

// The answer to "the shortcut exists: replace it?".
enum class ShortcutAnswer { Yes, No, Cancel };
using ShortcutQuestion = std::function<ShortcutAnswer(const QString& shortcutName)>;
// Makes `folder` + the target's name + ".lnk" (the name kept when it ends in
// ".lnk") a link to `target`. 1 made, -1 skipped or failed, 0 stop the rest.
int CreateShortcutInFolder(const QString& folder, const QString& target, const ShortcutQuestion& ask);

// Deletes the files (and folders): to the trash, or for good. True when all went.
bool DeleteBrowseFiles(const QStringList& paths, bool permanent, QString* error);
