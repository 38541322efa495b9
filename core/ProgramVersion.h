#pragma once
// The program's own version: major.minor.build.date, the date being the day of
// the build as yyyymmdd ("1.0.0.20250314").

#include <QString>

// All four parts.
QString ProgramVersionText();
// The build part: build number and date ("0.20250314").
QString ProgramBuildPart();
