#pragma once
// Measurement blocks for tests: a block of the current version holding empty
// layers, with its size and digest in place, as the program writes them.

#include "measure/objects/LayerSet.h"
#include "core/Md5.h"

#include <QByteArray>
#include <QString>

#include <cstring>

// Puts the size field and the digest of a block in place.
inline void SealMsmBlock(QByteArray& block)
{
    const std::uint32_t size = std::uint32_t(block.size());
    std::memcpy(block.data() + 32, &size, 4);
    Md5Context context;
    Md5Init(&context);
    Md5Update(&context, block.constData() + 32, size - 32);
    Md5Final(reinterpret_cast<std::uint8_t*>(block.data()) + 16, &context);
}

// A block of the current version with `layers` empty, visible layers named
// "Layer 1", "Layer 2", ..., the first one current, and the pixel size.
inline QByteArray MsmBlock(double resolution, int layers = 1)
{
    LayerSet empty;
    QByteArray block(int(LayerSetGetMsmSize(&empty)), '\0');
    LayerSetWriteMsm(&empty, block.data());
    const std::uint32_t count = std::uint32_t(layers);
    const std::int32_t current = layers > 0 ? 0 : -1;
    std::memcpy(block.data() + 36, &count, 4);
    std::memcpy(block.data() + 40, &current, 4);
    std::memcpy(block.data() + 48, &resolution, 8);
    for (int i = 0; i < layers; ++i) {
        QByteArray layer(136 + 4, '\0');
        const std::uint32_t visible = 1;
        std::memcpy(layer.data() + 4, &visible, 4);
        const QString name = QStringLiteral("Layer %1").arg(i + 1);
        std::memcpy(layer.data() + 8, name.utf16(), std::size_t(name.size()) * 2);
        block += layer;
    }
    SealMsmBlock(block);
    return block;
}
