#pragma once
// Thread-safe reference-counted base for objects shared between threads (the job
// contexts of the composition workers). Used as a virtual base; the thread that
// drops the last reference deletes the object.

#include <atomic>
#include <cstdint>
#include <utility>

class kelt_smartptr_mtbase
{
public:
    kelt_smartptr_mtbase() = default;
    kelt_smartptr_mtbase(const kelt_smartptr_mtbase&) = delete;
    kelt_smartptr_mtbase& operator=(const kelt_smartptr_mtbase&) = delete;

    void add_ref() const { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void release() const
    {
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    std::int32_t ref_count() const { return m_refs.load(std::memory_order_acquire); }

protected:
    virtual ~kelt_smartptr_mtbase() = default;

private:
    mutable std::atomic<std::int32_t> m_refs{0};
};

// Holds one reference to a kelt_smartptr_mtbase-derived object.
template <class T>
class kelt_ref
{
public:
    kelt_ref() = default;
    kelt_ref(T* p) : m_p(p) { if (m_p) m_p->add_ref(); }
    kelt_ref(const kelt_ref& o) : kelt_ref(o.m_p) {}
    kelt_ref(kelt_ref&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    ~kelt_ref() { if (m_p) m_p->release(); }
    kelt_ref& operator=(kelt_ref o) noexcept { std::swap(m_p, o.m_p); return *this; }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    void reset() { kelt_ref().swap(*this); }
    void swap(kelt_ref& o) noexcept { std::swap(m_p, o.m_p); }

private:
    T* m_p = nullptr;
};
