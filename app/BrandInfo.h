#pragma once
// Who the program is: the names and switches that the brand file and the names
// step of start-up fill once, read everywhere afterwards.

#include <QString>

struct BrandInfo
{
    QString productName = QStringLiteral("Norvane");
    QString makerName = QStringLiteral("Drovetta");
};

// The process-wide brand values (written only during start-up).
BrandInfo& Brand();
