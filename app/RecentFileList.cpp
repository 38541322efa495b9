/*
 * Keeps the recently used paths, newest first, and mirrors them in a section of the profile. The
 * list has m_capacity entries at all times, with empty strings in the unused places, so indexes
 * stay valid through every change. ReadList loads it, each change writes it back whole, and
 * MenuTexts turns it into numbered menu items, stopping at the first empty entry.
 */
#include "app/RecentFileList.h"

#include "core/TextFormat.h"
#include "platform/ProfileStore.h"
#include "platform/RegistryFile.h"

#include <algorithm>

CRecentFileListEx::CRecentFileListEx(ProfileStore& profile, QString section, QString entryFormat, int capacity,
                                     int displayLength)
    : m_profile(profile),
      m_section(std::move(section)),
      m_entryFormat(std::move(entryFormat)),
      m_capacity(capacity),
      m_displayLength(displayLength),
      m_visibleCount(capacity)
{
    for (int i = 0; i < m_capacity; ++i)
        m_entries << QString();
}

QString CRecentFileListEx::EntryName(int index) const
{
    return FillTextFields(m_entryFormat, {QString::number(index + 1)});
}

void CRecentFileListEx::ReadList()
{
    for (int i = 0; i < m_capacity; ++i)
        m_entries[i] = m_profile.GetString(m_section, EntryName(i));
}

void CRecentFileListEx::WriteList() const
{
    // One write: the file never holds the section emptied but not yet refilled.
    RegistryFile::DeferWrites oneWrite(m_profile.Store());
    m_profile.DeleteSection(m_section);
    for (int i = 0; i < m_capacity; ++i)
        m_profile.WriteString(m_section, EntryName(i), m_entries.at(i));
}

void CRecentFileListEx::Add(const QString& path)
{
    if (m_visibleCount <= 0 || path.isEmpty())
        return;
    // A path not yet listed takes over the last entry. With four places, adding e to a, b, c, d
    // moves d to the front and overwrites it: e, a, b, c. Adding C moves c up instead and stores
    // the new spelling.
    int found = m_capacity - 1;
    for (int i = 0; i < m_capacity; ++i) {
        if (m_entries.at(i).compare(path, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    }
    m_entries.move(found, 0);
    m_entries[0] = path;
    // The move may have pushed a path past the visible count.
    ClearHiddenEntries();
    WriteList();
}

void CRecentFileListEx::Remove(int index)
{
    if (index < 0 || index >= m_capacity)
        return;
    m_entries.removeAt(index);
    // Keeps the length at m_capacity.
    m_entries << QString();
    WriteList();
}

void CRecentFileListEx::SetVisibleCount(int n)
{
    m_visibleCount = n;
    // Lowering the count erases the hidden paths for good; raising it later does not bring them
    // back.
    if (n < m_capacity) {
        ClearHiddenEntries();
        WriteList();
    }
}

void CRecentFileListEx::ClearHiddenEntries()
{
    for (int i = std::max(m_visibleCount, 0); i < m_capacity; ++i)
        m_entries[i].clear();
}

QStringList CRecentFileListEx::MenuTexts(const QString& currentDir) const
{
    QString prefix = currentDir;
    if (!prefix.isEmpty() && !prefix.endsWith(u'/'))
        prefix += u'/';
    QStringList texts;
    for (int i = 0; i < m_capacity && !m_entries.at(i).isEmpty(); ++i) {
        QString name = m_entries.at(i);
        if (!prefix.isEmpty() && name.size() > prefix.size() && name.startsWith(prefix))
            name = name.mid(prefix.size());
        // Shortened first, so that doubled ampersands do not count towards the length.
        name = AbbreviatePath(name, m_displayLength).replace(u'&', QStringLiteral("&&"));
        // Numbers start again at 1 after 16; only 1 to 10 get an access key, with 10 using the 0.
        const int n = (i & 15) + 1;
        const QString number = n < 10 ? QStringLiteral("&%1 ").arg(n)
                             : n == 10 ? QStringLiteral("1&0 ")
                                       : QStringLiteral("%1 ").arg(n);
        texts << number + name;
    }
    return texts;
}

QString AbbreviatePath(const QString& path, int maxLength)
{
    if (path.size() <= maxLength)
        return path;
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const int rootLength = path.startsWith(u'/') ? 1 : 0;
    // The 4 stands for the dots and the separator before the name. If even that does not fit, the
    // bare name is returned, however long.
    if (maxLength < rootLength + 4 + name.size())
        return name;
    // Drop leading folders until root + "..." + the rest fits; the rest always
    // starts at a separator.
    for (int separator = path.indexOf(u'/', rootLength); separator >= 0;
         separator = path.indexOf(u'/', separator + 1)) {
        // For /data/scans/day1/cell.tif and a limit of 20, the first separator gives 24
        // characters, the next 18: /.../day1/cell.tif.
        if (rootLength + 3 + (path.size() - separator) <= maxLength)
            return path.left(rootLength) + QStringLiteral("...") + path.mid(separator);
    }
    return name;
}

int ClampRecentFileCount(int value)
{
    return std::clamp(value, 0, 16);
}
