#pragma once
// The naming of automatically saved captures: the file-name prefix, the extension,
// the name style and the sub-folder rule. Read at start-up, written back at exit.

#include <QString>

class ProfileStore;

struct AutoSaveNaming
{
    QString title;     // ("titleext", "title"): file-name prefix
    QString extension; // ("titleext", "ext"): lower case, without the dot
    int nameStyle = 0; // ("Auto", "filenameFormat"): 0-6
    int subfolder = 0; // ("Auto", "Subdir"): 0-2
};

// The prefix loses its surrounding blanks and every character a file name cannot
// hold; the extension is cut at its first blank (a combo text such as "tif (TIFF)"),
// made lower case, and falls back to "tif" ("png" in the astronomy edition).
AutoSaveNaming ReadAutoSaveNaming(const ProfileStore& profile, bool astronomy);

// Writes the prefix, the extension (only when there is one) and the name style.
void WriteAutoSaveNaming(ProfileStore& profile, const AutoSaveNaming& naming);

// Takes a new naming into `naming`: a given text replaces the prefix; the name
// style is stored (0 to 5 time stamps, above 5 a four-digit running number); a
// given extension replaces the stored one unless the format keeps the extension it
// has: format ids 0 and 17 in the ordinary edition, 17 in the astronomy edition.
// The extension is stored lower case.
void SetAutoSaveNaming(AutoSaveNaming& naming, int formatId, int nameStyle, const QString* extension,
                       const QString* text, bool astronomy);
