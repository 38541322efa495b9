#include "app/Magnifications.h"

#include "app/ScopeApp.h"

#include <cstring>

int CurrentMagIndex = -1;

MagnificationTable& Magnifications()
{
    static MagnificationTable table{};
    return table;
}

void ClearMagnifications()
{
    std::memset(static_cast<void*>(Magnifications().data()), 0, sizeof(MagnificationTable));
    CurrentMagIndex = -1;
}

QStringList BuiltInTargets()
{
    return {QStringLiteral("Sun"),     QStringLiteral("Moon"),   QStringLiteral("Mercury"),
            QStringLiteral("Venus"),   QStringLiteral("Mars"),   QStringLiteral("Jupiter"),
            QStringLiteral("Saturn"),  QStringLiteral("Uranus"), QStringLiteral("Neptune"),
            QStringLiteral("Pluto")};
}

// The ".magn" and ".tgt" files come with the magnification and target work; until
// then the table starts empty, no target file is found, and nothing is written.

void WriteMagnificationFile(const MagnificationTable&, int, const QString&) {}

void CScopeApp::LoadMagnifications() {}

bool CScopeApp::LoadTargets()
{
    return false;
}
