#pragma once
// Trigger sequences and the binary list format that keeps them in the profile:
// a format id, an MD5 digest of what follows, the item count, then each item's
// UTF-16 name and its steps, all numbers unsigned 32-bit little-endian.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

struct SequenceStep
{
    std::uint32_t exposure = 0; // microseconds; 0 keeps the value of the steps before
    std::uint32_t gain = 0;     // 0 keeps the value of the steps before
    std::uint32_t delay = 0;    // milliseconds before the step's frame is triggered
};

struct SequenceItem
{
    QString name;
    std::vector<SequenceStep> steps;
};

// The smallest list (no items): 36 bytes.
inline constexpr int kSequenceListHeaderSize = 36;

QByteArray WriteSequenceList(const std::vector<SequenceItem>& items);
// The items of a list; empty on any refusal (wrong id or digest, a count or a
// length the bytes cannot hold).
std::vector<SequenceItem> ReadSequenceList(const QByteArray& bytes);
