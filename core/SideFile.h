#pragma once
// Install files named like the executable with an extension of their own (the
// brand file ".exml", the splash picture ".dis", the dye list ".dye"). They are
// looked for first in the parent of the program's folder, so that an installation
// can keep them beside the folder of the binaries, then in the installed data
// folder (<prefix>/share/norvane beside <prefix>/bin), then in the program's folder.

#include <QString>

// The program's own file: the running executable, unless a test program that
// brings the program up in its own process stands in for one of the built
// programs (the files beside that program are then the ones found, and its name
// names the user's data files).
QString ProgramFilePath();
void SetProgramFilePath(const QString& path);

// The side file of the executable at `executablePath`: <parent>/<name><extension>
// or <parent>/share/norvane/<name><extension>, the first that exists, otherwise
// <program folder>/<name><extension> (whether or not it exists). `extension`
// includes the dot.
QString SideFilePath(const QString& executablePath, const QString& extension);

// The side file of the running program; false (path unchanged) only when the
// executable's path cannot be had.
bool FindSideFile(QString& path, const QString& extension);

// The folder of the program's data named `name` ("parlo", "mso") for the programs
// in `programFolder`: beside that folder, as a build keeps it, when it is there;
// otherwise in the installed data folder (whether or not it exists).
QString ProgramDataFolder(const QString& programFolder, const QString& name);
