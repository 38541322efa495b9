// Starts the way the program does, up to the edition defaults, and reports what
// it became. Message boxes are answered by printing "box: <text>" on standard
// output, so a test sees both the box and the line on standard error.

#include "core/BrandInfo.h"
#include "core/BrandLists.h"
#include "core/BrandStartup.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    SetMessageBoxHandler([](const MessageBoxRequest& box) {
        std::printf("box: %s\n", qUtf8Printable(box.text));
        std::fflush(stdout);
        return IDOK;
    });

    BrandLists lists;
    const Edition edition = LoadBrandFile(lists);
    InitNamesAndLanguage(Brand(), edition);
    ApplyEditionDefaults(Brand(), edition);

    std::printf("product: %s\nastronomy: %d\nlanguage: %s\n", qUtf8Printable(Brand().productName),
                int(edition == Edition::Astronomy), qUtf8Printable(parlo_current()->code));
    // Distinct from the 0 of a failed start.
    return 3;
}
