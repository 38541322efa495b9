#pragma once
// The image types a program saves in, as it decided them once at start-up and hands
// them to its savers. The defaults are the microscopy program's.

#include <QString>

struct SaveTypes
{
    // FITS is one of the program's own types: offered by Save As, and "*.fit" as
    // well as "*.fits" goes to the FITS writer.
    bool telescopeFiles = false;
    // The type of automatic saves until the user picks one, without its dot.
    QString autoSaveType = QStringLiteral("tif");
    // The extension, with its dot, of a save whose measurement block neither the
    // chosen nor the automatic type can carry.
    QString fallbackExtension = QStringLiteral(".jpg");

    bool operator==(const SaveTypes&) const = default;
};
