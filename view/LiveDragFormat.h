#pragma once
// The clipboard and drag format of the live view's drag record: the live view
// offers it, and the program's windows take a drop of it by grabbing the frame from
// the live window named in the record.

#include <QLatin1String>

inline constexpr QLatin1String kLiveDragFormat{"application/x-norvane;format={C78DE6ED-FB98-41ee-B8B9-6B88E12B65FD}"};
