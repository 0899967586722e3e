// qmx::CachePtr: a plain value of four raw pointers (begin, end, current, page
// header) into a cached page or another page-sized buffer. It owns nothing, holds
// no reference and pins nothing: a page stays in place only while it is locked.
#pragma once

#include <cstdint>

namespace qmx
{

class File_Aspect_Cached;
struct PageHeader;

template <class T> class CachePtr
{
public:
    CachePtr() = default;
    // Over `length` units of memory that stand for `page` (or for no page).
    CachePtr(T* data, uint32_t length, PageHeader* page)
        : mBegin(data), mEnd(data ? data + length : nullptr), mCurrent(data), mPage(page)
    {
    }
    // Over the bytes of `page` in the cache of `aspect`; always the whole page,
    // whatever `length` says.
    CachePtr(File_Aspect_Cached* aspect, uint32_t length, PageHeader* page);

    void Reset() { *this = CachePtr(); }

    T* begin() const { return mBegin; }
    T* end() const { return mEnd; }
    T* get() const { return mCurrent; }
    explicit operator bool() const { return mCurrent != nullptr; }
    bool operator!() const { return mCurrent == nullptr; }
    bool operator>(const CachePtr& other) const { return mCurrent > other.mCurrent; }

    // Marks the page dirty in its cache; nothing without a page header. Users call
    // it after changing bytes of a page they hold locked.
    void SetPagesDirty() const;
    // False without a page header.
    bool get_IsPageDirty() const;
    PageHeader* get_CurrentPageHeader() const { return mPage; }
    // The page's file aspect; null without a page header or for a free page.
    File_Aspect_Cached* get_FileAspectCached() const;

private:
    T* mBegin = nullptr;
    T* mEnd = nullptr;
    T* mCurrent = nullptr;
    PageHeader* mPage = nullptr;
};

extern template class CachePtr<char>;

} // namespace qmx
