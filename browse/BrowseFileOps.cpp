/*
 * Carries file lists through the clipboard and drag and drop, and does the copying, moving,
 * linking and deleting that follow. A list is written in several formats at once, the program's
 * own binary block and those of the common Linux desktops, and read back from the first format
 * found in a fixed order. The wanted effect (copy, move or link) travels beside the list and is
 * read separately. The file operations work through their lists in order and stop at the first
 * failure, leaving finished items as they are.
 */
#include "browse/BrowseFileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <cstring>

const char* const kDropFilesMimeType = "application/x-norvane-dropfiles";
const char* const kPreferredDropEffectMimeType = "application/x-norvane-preferred-dropeffect";

namespace {

// The fixed part before the names: the offset of the names at byte 0, the wide-character flag at
// byte 16, the bytes between left zero.
constexpr int kHeaderSize = 20;
const QString kUriList = QStringLiteral("text/uri-list");
const QString kGnomeCopied = QStringLiteral("x-special/gnome-copied-files");
const QString kKdeCut = QStringLiteral("application/x-kde-cutselection");

void PutU32(QByteArray& out, int offset, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[offset + i] = char((v >> (8 * i)) & 0xFF);
}

// Least significant byte first, whatever the host order. The cast to uint8_t matters where char is
// signed: 0x80 would otherwise widen to 0xFFFFFF80. Callers check that four bytes are there.
std::uint32_t GetU32(const QByteArray& in, qsizetype offset)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(std::uint8_t(in[offset + i])) << (8 * i);
    return v;
}

// Symbolic links are recreated, not followed, so a link to a folder does not pull in that folder's
// contents. An existing destination makes mkdir or copy fail, so nothing is merged or overwritten.
// On failure, what was already copied stays.
bool CopyRecursively(const QString& source, const QString& destination)
{
    const QFileInfo info(source);
    if (!info.isDir() || info.isSymLink()) {
        if (info.isSymLink())
            return QFile::link(info.symLinkTarget(), destination);
        return QFile::copy(source, destination);
    }
    if (!QDir().mkdir(destination))
        return false;
    const QDir dir(source);
    // The System filter is needed for dangling links to be listed, and Hidden for dot files;
    // without them a copy would silently lack entries.
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!CopyRecursively(dir.filePath(name), destination + u'/' + name))
            return false;
    return true;
}

} // namespace

QByteArray BuildDropFilesBlock(const QStringList& paths)
{
    // One unit for the NUL that closes the list, plus one after each name. "/a" and "/bc" need 1 +
    // 3 + 4 = 8 units, so the block is 20 + 16 = 36 bytes.
    qsizetype units = 1;
    for (const QString& path : paths)
        units += path.size() + 1;
    QByteArray block(kHeaderSize + 2 * units, '\0');
    PutU32(block, 0, kHeaderSize); // pFiles
    PutU32(block, 16, 1);          // fWide
    qsizetype at = kHeaderSize;
    for (const QString& path : paths) {
        for (const QChar c : path) {
            block[at++] = char(c.unicode() & 0xFF);
            block[at++] = char(c.unicode() >> 8);
        }
        // The block was filled with zeros, so stepping over two bytes leaves the terminator in
        // place.
        at += 2;
    }
    return block;
}

// Reads both wide and 8-bit names. The result is handed over only once the closing empty name is
// found; on failure paths is left empty. A well-formed list without names returns true, so callers
// must test for emptiness themselves.
bool ParseDropFilesBlock(const QByteArray& block, QStringList& paths)
{
    paths.clear();
    if (block.size() < kHeaderSize)
        return false;
    const std::uint32_t offset = GetU32(block, 0);
    const bool wide = GetU32(block, 16) != 0;
    // The names may start after a longer header but not inside the fixed one, nor past the end of
    // the block.
    if (offset < kHeaderSize || offset > std::uint32_t(block.size()))
        return false;
    const qsizetype end = block.size();
    const int unit = wide ? 2 : 1;
    qsizetype at = offset;
    QStringList found;
    for (;;) {
        // Find the NUL that ends this name, inside the block.
        qsizetype stop = at;
        // Steps by whole units, so the zero high byte of a wide "A" (41 00) does not end the name.
        while (stop + unit <= end) {
            const bool nul = wide ? (block[stop] == 0 && block[stop + 1] == 0) : block[stop] == 0;
            if (nul)
                break;
            stop += unit;
        }
        if (stop + unit > end)
            return false; // no closing NUL: the list is cut short
        if (stop == at)
            break; // the empty name that ends the list
        if (wide)
            found << QString::fromUtf16(reinterpret_cast<const char16_t*>(block.constData() + at), (stop - at) / 2);
        else
            found << QString::fromLocal8Bit(block.constData() + at, stop - at);
        at = stop + unit;
    }
    paths = found;
    return true;
}

void PutBrowseFileList(QMimeData& mime, const QStringList& paths, std::uint32_t effect)
{
    mime.setData(QString::fromLatin1(kDropFilesMimeType), BuildDropFilesBlock(paths));
    QByteArray effectBytes(4, '\0');
    PutU32(effectBytes, 0, effect);
    mime.setData(QString::fromLatin1(kPreferredDropEffectMimeType), effectBytes);
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    mime.setUrls(urls);
    QByteArray copied = (effect & kDropEffectMove) ? "cut" : "copy";
    for (const QUrl& url : urls)
        copied += '\n' + url.toEncoded();
    mime.setData(kGnomeCopied, copied);
    mime.setData(kKdeCut, (effect & kDropEffectMove) ? "1" : "0");
}

// The first format present decides alone: if the program's own block is there but damaged, the
// result is false and the desktop formats are not tried. Entries that are not local files are
// dropped.
bool ReadBrowseFileList(const QMimeData& mime, QStringList& paths)
{
    paths.clear();
    const QString blockType = QString::fromLatin1(kDropFilesMimeType);
    if (mime.hasFormat(blockType))
        return ParseDropFilesBlock(mime.data(blockType), paths) && !paths.isEmpty();
    if (mime.hasFormat(kGnomeCopied)) {
        const QList<QByteArray> lines = mime.data(kGnomeCopied).split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QUrl url = QUrl::fromEncoded(lines[i].trimmed());
            if (url.isLocalFile())
                paths << url.toLocalFile();
        }
    } else if (mime.hasUrls()) {
        for (const QUrl& url : mime.urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
    }
    return !paths.isEmpty();
}

// Asks the program's own format first, then KDE's, then GNOME's. A KDE value other than "1" does
// not settle the matter and lets the GNOME verb decide. No value means that the source stated no
// preference that is understood here.
std::optional<std::uint32_t> PreferredDropEffect(const QMimeData& mime)
{
    const QString effectType = QString::fromLatin1(kPreferredDropEffectMimeType);
    if (mime.hasFormat(effectType)) {
        const QByteArray bytes = mime.data(effectType);
        if (bytes.size() >= 4)
            return GetU32(bytes, 0);
        return std::nullopt;
    }
    if (mime.hasFormat(kKdeCut) && mime.data(kKdeCut).trimmed() == "1")
        return kDropEffectMove;
    if (mime.hasFormat(kGnomeCopied)) {
        const QByteArray first = mime.data(kGnomeCopied).split('\n').value(0).trimmed();
        if (first == "cut")
            return kDropEffectMove;
        if (first == "copy")
            return kDropEffectCopy | kDropEffectLink;
    }
    return std::nullopt;
}

std::uint32_t BrowseDropEffect(bool haveFolder, bool haveFiles, bool fromSelf, bool ctrl, bool shift, bool alt)
{
    if (!haveFolder || !haveFiles)
        return kDropEffectNone;
    // Within the same view only a link can result, so a plain drag there does nothing.
    if (fromSelf)
        return (alt || (ctrl && shift)) ? kDropEffectLink : kDropEffectNone;
    // Both keys must be tested before ctrl alone, or ctrl + shift would copy. Shift alone falls
    // through to the move.
    if (ctrl && shift)
        return kDropEffectLink;
    if (ctrl)
        return kDropEffectCopy;
    if (alt)
        return kDropEffectLink;
    return kDropEffectMove;
}

// Puts the target folder, as UTF-16 in host byte order with a closing NUL, in front of a
// drop-files block. ParseBrowseDropBlock splits at the first NUL unit; it does not check the rest,
// and leaves both outputs untouched when there is no NUL.
QByteArray BuildBrowseDropBlock(const QString& folder, const QByteArray& dropFiles)
{
    QByteArray block(reinterpret_cast<const char*>(folder.utf16()), folder.size() * 2);
    block.append(2, '\0');
    block.append(dropFiles);
    return block;
}

bool ParseBrowseDropBlock(const QByteArray& block, QString& folder, QByteArray& dropFiles)
{
    for (qsizetype at = 0; at + 1 < block.size(); at += 2) {
        if (block[at] == 0 && block[at + 1] == 0) {
            folder = QString::fromUtf16(reinterpret_cast<const char16_t*>(block.constData()), at / 2);
            dropFiles = block.mid(at + 2);
            return true;
        }
    }
    return false;
}

QString FreeNameInFolder(const QString& folder, const QString& fileName)
{
    const QDir dir(folder);
    // exists() follows links and is false for a dangling one, so the link itself is tested too.
    // The name is only looked up, not reserved.
    if (!QFileInfo::exists(dir.filePath(fileName)) && !QFileInfo(dir.filePath(fileName)).isSymLink())
        return fileName;
    // "photo.tar.gz" keeps ".gz" as its extension; a leading dot is part of the name.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // "photo.tar.gz" is split into "photo.tar" and ".gz", giving "photo.tar (2).gz"; ".profile"
    // has its dot at 0, so it counts as all stem and becomes ".profile (2)".
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString name = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(extension);
        const QString path = dir.filePath(name);
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return name;
    }
}

// Progress is called before each item, with the number already handled, and may cancel by
// returning false. Cancelling leaves *error unset, while a failure puts the source path there,
// which lets the caller tell them apart.
bool TransferBrowseFiles(const QStringList& sources, const QString& folder, bool move,
                         const std::function<bool(int, int)>& progress, QString* error)
{
    const QString destinationFolder = QDir::cleanPath(folder);
    for (int i = 0; i < sources.size(); ++i) {
        if (progress && !progress(i, int(sources.size())))
            return false;
        const QString& source = sources[i];
        const QFileInfo info(source);
        if (!info.exists() && !info.isSymLink()) {
            if (error)
                *error = source;
            return false;
        }
        const bool sameFolder = QDir::cleanPath(info.absolutePath()) == destinationFolder;
        // Moving a file to where it already is does nothing; without this it would be renamed to
        // "name (2)". A copy into the same folder does get that new name.
        if (move && sameFolder)
            continue;
        const QString target = QDir(destinationFolder).filePath(FreeNameInFolder(destinationFolder, info.fileName()));
        bool done = false;
        if (move) {
            // rename() refuses an existing target; across file systems it copies and
            // then deletes the source.
            done = QFile::rename(source, target);
            // rename() cannot carry a folder to another file system, so the tree is copied, and
            // removal starts only if the whole copy succeeded.
            if (!done && info.isDir()) {
                done = CopyRecursively(source, target) && QDir(source).removeRecursively();
            }
        } else {
            done = CopyRecursively(source, target);
        }
        if (!done) {
            if (error)
                *error = source;
            return false;
        }
    }
    if (progress)
        progress(int(sources.size()), int(sources.size()));
    return true;
}

// Returns 1 when the link was made, 0 when the user cancelled, and -1 on failure or when replacing
// was declined. Without a question callback an existing name counts as declined. A target "/a/b"
// gives the name "b.lnk".
int CreateShortcutInFolder(const QString& folder, const QString& target, const ShortcutQuestion& ask)
{
    if (!target.contains(u'/'))
        return -1;
    QString name = target.mid(target.lastIndexOf(u'/') + 1);
    if (!name.endsWith(QLatin1StringView(".lnk"), Qt::CaseInsensitive))
        name += QStringLiteral(".lnk");
    const QString path = QDir(folder).filePath(name);
    const QFileInfo existing(path);
    if (existing.exists() || existing.isSymLink()) {
        switch (ask ? ask(name) : ShortcutAnswer::No) {
        case ShortcutAnswer::No:
            return -1;
        case ShortcutAnswer::Cancel:
            return 0;
        case ShortcutAnswer::Yes:
            break;
        }
        if (existing.isDir() && !existing.isSymLink())
            return -1;
        // The new link is made beside the old one and put in its place in one step,
        // so a failure leaves the old shortcut.
        const QString temporary = QDir(folder).filePath(FreeNameInFolder(folder, name + QStringLiteral(".new")));
        if (!QFile::link(target, temporary))
            return -1;
        if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
            QFile::remove(temporary);
            return -1;
        }
        return 1;
    }
    return QFile::link(target, path) ? 1 : -1;
}

// Stops at the first path that fails and reports it in *error; earlier paths are already gone. In
// a permanent delete, a link to a folder is removed as a link, so the folder it points to keeps
// its contents.
bool DeleteBrowseFiles(const QStringList& paths, bool permanent, QString* error)
{
    for (const QString& path : paths) {
        const QFileInfo info(path);
        bool done = false;
        if (!permanent)
            done = QFile::moveToTrash(path);
        else if (info.isDir() && !info.isSymLink())
            done = QDir(path).removeRecursively();
        else
            done = QFile::remove(path);
        if (!done) {
            if (error)
                *error = path;
            return false;
        }
    }
    return true;
}
