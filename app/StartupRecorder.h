#pragma once
// Start-up tells what each of its steps did (the step's number and a short note of
// the effect) to a recorder, when one is installed. The program installs none; the
// start-up tests install one to see the order of the steps and their effects.

#include <QString>

#include <functional>

using StartupRecorder = std::function<void(int step, const QString& effect)>;

// Installs the recorder (an empty one removes it); returns the one it replaces.
StartupRecorder SetStartupRecorder(StartupRecorder recorder);

// Reports an effect of a start-up or exit step. Exit steps are numbered from 101.
void RecordStartupStep(int step, const QString& effect);
