/*
 * Turns a stored value into grid line records: 48 bytes give three, while 20 bytes, not a whole
 * number of records, give none.
 */
#include "view/GridLine.h"

#include "platform/BinaryIo.h"

std::vector<GridLine> ParseGridLines(const QByteArray& bytes)
{
    std::vector<GridLine> lines;
    if (bytes.isEmpty() || bytes.size() % kGridLineBytes != 0)
        return lines;
    BinaryReader reader(bytes);
    lines.resize(std::size_t(bytes.size() / kGridLineBytes));
    for (GridLine& line : lines) {
        // The read order is the stored layout: 4 + 4 + 8 bytes.
        reader.Read(line.flags);
        reader.Read(line.position);
        reader.Read(line.spacing);
    }
    return lines;
}
