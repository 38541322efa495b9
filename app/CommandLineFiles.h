#pragma once
// Which files named on the command line the program opens, and which a second copy
// hands to the first.

#include <QString>
#include <QStringList>

// The edition's own file types, as patterns: "*.ser;*.fit;*.fits" for the
// astronomy edition, "*.tft" for the ordinary one.
QString EditionFilePatterns(bool astronomy);

// Opened at start-up (and when a second copy hands it over): an address (URL),
// whatever its name ends in, a file whose extension the image-file library knows,
// else a SER or FITS file ("*.ser", "*.fit", "*.fits") in the astronomy edition or
// a ".tft" file in the ordinary edition.
bool IsOpenableFromCommandLine(const QString& path, bool astronomy);

// Handed to the first copy by a second one: an address or a file either edition
// opens. The second copy has not read its brand file yet, so the first copy
// applies its own edition's rule when it opens the file.
bool IsForwardedToFirstInstance(const QString& path);

// The arguments after the program name.
QStringList CommandLineFiles(const QStringList& arguments);
