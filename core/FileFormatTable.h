#pragma once
// The file-format table: every extension the program opens, with the format's two
// display texts and whether the user has it enabled ("filefmt" section). Built at
// start-up, edited by the preferences, written back at exit.

#include <QString>

#include <vector>

class ProfileStore;

struct FileFormatEntry
{
    QString extension;   // without the dot
    QString name;        // the format's short name ("JPEG")
    QString description; // its longer text ("JPEG Image")
    int enabled = 1;
};

// The table holds at most this many rows.
constexpr int kFileFormatRows = 128;

class FileFormatTable
{
public:
    // The astronomy edition's SER and FITS rows first, then one row per extension of
    // the image-file library whose format it describes; each enabled as the profile
    // says (default 1).
    void Build(const ProfileStore& profile, bool astronomy);
    // Writes every row's enabled value back to the profile.
    void Write(ProfileStore& profile) const;

    const std::vector<FileFormatEntry>& Rows() const { return m_rows; }
    std::vector<FileFormatEntry>& Rows() { return m_rows; }

private:
    void Add(const ProfileStore& profile, const QString& extension, const QString& name,
             const QString& description);

    std::vector<FileFormatEntry> m_rows;
};

// The program's table (filled by start-up).
FileFormatTable& FileFormats();

// The enabled value of the extension's row (without the dot, any case); 0 when the
// table has no such row.
int IsFileFormatEnabled(const QString& extension);
