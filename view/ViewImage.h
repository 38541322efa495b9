#pragma once
// The image a view owns, kept as a plain block pointer so that the processing
// commands can hand out its address as the image slot: an operation on the slot
// may free the block and store another one there, which the view then owns.

#include "imaging/PackedDib.h"

#include <cstddef>
#include <utility>

class ViewImage
{
public:
    ViewImage() = default;
    ~ViewImage() { DibFree(m_dib); }
    ViewImage(const ViewImage&) = delete;
    ViewImage& operator=(const ViewImage&) = delete;

    ViewImage& operator=(DibHandle image)
    {
        reset(image.release());
        return *this;
    }

    PackedDib* get() const { return m_dib; }
    PackedDib* operator->() const { return m_dib; }
    explicit operator bool() const { return m_dib != nullptr; }
    bool operator==(std::nullptr_t) const { return m_dib == nullptr; }

    // Frees the block held (unless it is the new one) and holds `dib`.
    void reset(PackedDib* dib = nullptr)
    {
        if (dib != m_dib)
            DibFree(std::exchange(m_dib, dib));
    }
    PackedDib* release() { return std::exchange(m_dib, nullptr); }

    // The slot itself.
    PackedDib** Slot() { return &m_dib; }

private:
    PackedDib* m_dib = nullptr;
};
