#pragma once
// The arithmetic of trigger sequences that needs no window: the effective values
// of a step, the saved library, the delay texts and what the camera's own
// sequencer is told.

#include "core/SequenceList.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class ProfileStore;

// The library keeps at most this many named sequences: their "Preset" menu items
// take the command ids ID_SEQUENCE_FIRST to ID_SEQUENCE_LAST and no more.
inline constexpr int kSequenceLibraryMax = 32;
// A step count the page takes: 1 to 255.
inline constexpr unsigned kSequenceStepsMax = 255;

// The exposure and the gain step `index` runs with: each the value of the nearest
// step at or before it that sets one (0 when none does).
std::pair<std::uint32_t, std::uint32_t> EffectiveStepValues(const std::vector<SequenceStep>& steps,
                                                            std::size_t index);

// The library of ("Sequencer", "save"): no items when it is missing or refused,
// never more than kSequenceLibraryMax.
void LoadSavedSequences(const ProfileStore& profile, std::vector<SequenceItem>& items);
void StoreSavedSequences(ProfileStore& profile, const std::vector<SequenceItem>& items);

// The active sequence under ("Sequencer", <model name>): a list of the one item,
// or an empty value when it has no steps.
void StoreActiveSequence(ProfileStore& profile, const QString& modelName, const SequenceItem& item);

bool SameSteps(const std::vector<SequenceStep>& a, const std::vector<SequenceStep>& b);

// A delay in milliseconds as the step list shows it: "999ms", "2s", "1s520ms".
QString FormatSequenceDelay(std::uint32_t milliseconds);

// The delay dialog's two fields: seconds with an optional fraction and whole
// milliseconds, each trimmed, an empty one 0. Which field refused its text.
struct DelayEntry
{
    enum class Field { None, Seconds, Milliseconds };
    Field invalid = Field::None;
    std::uint32_t milliseconds = 0;
};
DelayEntry ParseSequenceDelay(const QString& seconds, const QString& milliseconds);

// One camera option of the sequencer: (option, value).
using SequencerOption = std::pair<unsigned, int>;
// What the camera's sequencer is told for `mode` (2 runs it) and the steps:
// option 51, option 52 = the step count, then for steps 1 to n - 1 their effective
// exposure (i | 0x1000000) and gain (i | 0x2000000). Step 0 is the trigger
// group's own exposure and gain and is not sent.
std::vector<SequencerOption> SequencerOptions(int mode, const std::vector<SequenceStep>& steps);

// The serial port's transmit field: a hexadecimal number ("0x" allowed, empty is
// 0) of which the low byte is sent; nothing for any other text.
std::optional<std::uint8_t> ParseUartByte(const QString& text);

// An edit's whole unsigned decimal number, trimmed: empty gives nullopt with
// `empty` set; any other character (or more than 32 bits) gives nullopt.
std::optional<std::uint32_t> ParseUnsignedField(const QString& text, bool* empty = nullptr);
