#pragma once
// The File menu's recent-file list: the most recent paths first, kept in a profile
// section as "File1", "File2", ...; of its fixed capacity only the user's chosen
// number of entries is kept ("MaxRecentFiles"). Every change is written at once,
// so a program that ends in a crash leaves the list as it last was.

#include <QString>
#include <QStringList>

class ProfileStore;

class CRecentFileListEx
{
public:
    CRecentFileListEx(ProfileStore& profile, QString section, QString entryFormat, int capacity,
                      int displayLength);

    void ReadList();
    // Writes the whole list in one write of the profile: the section then holds
    // every entry, empty ones as empty texts, and nothing else.
    void WriteList() const;

    // Puts the path at the top (moving an entry of the same path, compared without
    // regard to case, rather than repeating it); nothing while the list keeps no
    // entries.
    void Add(const QString& path);
    // Removes entry i (a file that could not be opened); the entries after it move
    // up.
    void Remove(int index);

    // Keeps only the first n entries: every entry from n on is cleared in memory
    // and in the profile.
    void SetVisibleCount(int n);
    int GetVisibleCount() const { return m_visibleCount; }

    // The texts of the File menu's entries, most recent first, up to the first
    // empty entry: "&1 " to "&9 ", "1&0 ", then plain numbers, and the display
    // name (relative to `currentDir` when the file lies below it, then shortened
    // to the display length) with every '&' doubled.
    QStringList MenuTexts(const QString& currentDir) const;

    int Capacity() const { return m_capacity; }
    int DisplayLength() const { return m_displayLength; }
    const QStringList& Entries() const { return m_entries; }

private:
    QString EntryName(int index) const;
    void ClearHiddenEntries();

    ProfileStore& m_profile;
    QString m_section;
    QString m_entryFormat;
    int m_capacity;
    int m_displayLength;
    int m_visibleCount;
    QStringList m_entries;
};

// A path shortened to at most `maxLength` characters by putting "..." in place of
// its leading folders ("/.../pictures/sample.png"); the file name is kept whole,
// alone when even "/.../name" does not fit.
QString AbbreviatePath(const QString& path, int maxLength);

// The visible count of ("Settings", "MaxRecentFiles"): 0 to 16.
int ClampRecentFileCount(int value);
