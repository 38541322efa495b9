#pragma once
// The settings a run works with: start-up reads them from the profile, and the
// options pages change them in place while the program runs. The application owns
// the one its windows share; the main window hands it to the windows, panes and
// pages it makes, and those read it each time, so a change shows at once.

#include "core/SequenceSettings.h"
#include "core/StartupSettings.h"

#include <cstdint>

struct ProgramSettings
{
    StartupSettings startup;
    ViewSettings view;
    // The counting options. The astronomy edition reads none from the profile and
    // counts with the defaults until its settings dialog sets them.
    CountGlobals counting;
    // Memory budget of the views' display copies, in bytes; start-up derives it
    // from the machine's memory.
    std::uint32_t displayCopyBudget = 0;
    // How triggered captures are numbered and saved.
    SequenceSettings sequence;
};
