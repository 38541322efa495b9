#include "libs/ostimar/MatBlockReuse.h"

#include <opencv2/core.hpp>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace ostimar {

namespace {

// Blocks from this size up are mapped by the allocator; smaller ones come from
// the C library's heap, whose freed memory is reused anyway.
constexpr std::size_t kLargeBytes = std::size_t(4) << 20;
constexpr std::size_t kHugePage = std::size_t(2) << 20;
// The mark in UMatData::allocatorFlags_ of a block the allocator mapped.
constexpr int kMappedBlock = 1;

// Whole small pages: a block's last huge page would be touched whole, however
// little of it the matrix uses, so the tail past the last one stays in small
// pages.
std::size_t MappedSize(std::size_t bytes)
{
    static const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

// `bytes` (whole pages) of fresh memory starting on a huge page, which the kernel
// is asked to back with huge pages: a 2 MB page faults in once where 512 small
// ones would fault one by one.
void* MapBlock(std::size_t bytes)
{
    const std::size_t mapped = bytes + kHugePage;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto begin = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = (begin + kHugePage - 1) & ~(kHugePage - 1);
    if (start > begin)
        munmap(raw, start - begin);
    if (begin + mapped > start + bytes)
        munmap(reinterpret_cast<void*>(start + bytes), begin + mapped - start - bytes);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(start), bytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(start);
}

class ReusingAllocator final : public cv::MatAllocator
{
public:
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, std::size_t* step, cv::AccessFlag,
                           cv::UMatUsageFlags) const override
    {
        std::size_t total = CV_ELEM_SIZE(type);
        for (int i = dims - 1; i >= 0; --i) {
            if (step) {
                if (data && step[i] != cv::Mat::AUTO_STEP) {
                    CV_Assert(total <= step[i]);
                    total = step[i];
                } else {
                    step[i] = total;
                }
            }
            total *= std::size_t(sizes[i]);
        }
        auto* u = new cv::UMatData(this);
        u->size = total;
        if (data) {
            u->data = u->origdata = static_cast<uchar*>(data);
            u->flags |= cv::UMatData::USER_ALLOCATED;
        } else if (total >= kLargeBytes) {
            void* block = Take(MappedSize(total));
            if (!block) {
                delete u;
                CV_Error(cv::Error::StsNoMem, "out of memory");
            }
            u->data = u->origdata = static_cast<uchar*>(block);
            u->allocatorFlags_ = kMappedBlock;
        } else {
            try {
                u->data = u->origdata = static_cast<uchar*>(cv::fastMalloc(total));
            } catch (...) {
                delete u;
                throw;
            }
        }
        return u;
    }

    bool allocate(cv::UMatData* u, cv::AccessFlag, cv::UMatUsageFlags) const override
    {
        return u != nullptr;
    }

    void deallocate(cv::UMatData* u) const override
    {
        if (!u)
            return;
        CV_Assert(u->urefcount == 0 && u->refcount == 0);
        if (!(u->flags & cv::UMatData::USER_ALLOCATED)) {
            if (u->allocatorFlags_ == kMappedBlock)
                Give(u->origdata, MappedSize(u->size));
            else
                cv::fastFree(u->origdata);
        }
        delete u;
    }

    void BeginGuard()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_guards++ == 0) {
            m_previous = cv::Mat::getDefaultAllocator();
            cv::Mat::setDefaultAllocator(this);
        }
    }

    void EndGuard()
    {
        std::multimap<std::size_t, void*> kept;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (--m_guards > 0)
                return;
            cv::Mat::setDefaultAllocator(m_previous);
            kept.swap(m_kept);
            m_keptBytes = 0;
        }
        for (const auto& [bytes, block] : kept)
            munmap(block, bytes);
    }

    std::size_t KeptBytes() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_keptBytes;
    }

private:
    // A kept block of `bytes` or the front of the smallest larger one, else a fresh
    // mapping. Kept blocks are reused whole, never moved: moving pages between
    // mappings (mremap) leaves their translations to be rebuilt one small page at a
    // time on first touch, which on virtual machines costs more than faulting the
    // pages in afresh. Before a fresh mapping is touched, the largest kept blocks
    // of as many bytes are unmapped, so that no kept page lies idle while fresh ones
    // fault in and the peak stays that of the blocks in use.
    void* Take(std::size_t bytes) const
    {
        std::vector<std::pair<void*, std::size_t>> released;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            const auto larger = m_kept.lower_bound(bytes);
            if (larger != m_kept.end()) {
                auto* block = static_cast<unsigned char*>(larger->second);
                const std::size_t size = larger->first;
                m_kept.erase(larger);
                m_keptBytes -= size;
                if (size > bytes)
                    KeepLocked(block + bytes, size - bytes);
                return block;
            }
            std::size_t freed = 0;
            while (freed < bytes && !m_kept.empty()) {
                const auto largest = std::prev(m_kept.end());
                released.emplace_back(largest->second, largest->first);
                freed += largest->first;
                m_keptBytes -= largest->first;
                m_kept.erase(largest);
            }
        }
        for (const auto& [block, size] : released)
            munmap(block, size);
        return MapBlock(bytes);
    }

    void KeepLocked(void* block, std::size_t bytes) const
    {
        m_kept.emplace(bytes, block);
        m_keptBytes += bytes;
    }

    // Keeps `block` while a guard lives, else unmaps it.
    void Give(void* block, std::size_t bytes) const
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_guards > 0) {
                KeepLocked(block, bytes);
                return;
            }
        }
        munmap(block, bytes);
    }

    mutable std::mutex m_mutex;
    mutable std::multimap<std::size_t, void*> m_kept; // by size
    mutable std::size_t m_keptBytes = 0;
    int m_guards = 0;
    cv::MatAllocator* m_previous = nullptr;
};

// Never destroyed: every matrix it made refers to it, and some may be freed at
// the process's exit, after the static objects are gone.
ReusingAllocator& Allocator()
{
    static ReusingAllocator* const allocator = new ReusingAllocator;
    return *allocator;
}

} // namespace

MatBlockReuse::MatBlockReuse()
{
    Allocator().BeginGuard();
}

MatBlockReuse::~MatBlockReuse()
{
    Allocator().EndGuard();
}

std::size_t MatBlockReuse::KeptBytes()
{
    return Allocator().KeptBytes();
}

} // namespace ostimar
