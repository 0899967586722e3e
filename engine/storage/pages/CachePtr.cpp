/*
 * Binds a pointer range to one cached page's bytes and relays dirty marks and queries to the
 * cache. The cache is found through the header's aspect on every call, so nothing is marked once
 * the page has lost its file.
 */
#include "engine/storage/pages/CachePtr.h"

#include "engine/storage/pages/Cache.h"
#include "engine/storage/pages/CachedFileAddOn.h"

namespace qmx
{

template <class T> CachePtr<T>::CachePtr(File_Aspect_Cached* aspect, uint32_t, PageHeader* page) : mPage(page)
{
    if (!aspect || !page)
        return;
    mBegin = reinterpret_cast<T*>(aspect->get_Cache()->get_PageData(page));
    mCurrent = mBegin;
    // For char this is 4096 elements, so the end lies one past the page's last byte.
    mEnd = mBegin + Cache::kPageSize / sizeof(T);
}

template <class T> void CachePtr<T>::SetPagesDirty() const
{
    if (mPage && mPage->aspect)
    {
        Cache* cache = mPage->aspect->get_Cache();
        cache->SetPageDirty(cache->get_PageNumber(mPage));
    }
}

template <class T> bool CachePtr<T>::get_IsPageDirty() const
{
    if (!mPage || !mPage->aspect)
        return false;
    const Cache* cache = mPage->aspect->get_Cache();
    return cache->IsPageDirty(cache->get_PageNumber(mPage));
}

template <class T> File_Aspect_Cached* CachePtr<T>::get_FileAspectCached() const
{
    return mPage ? mPage->aspect : nullptr;
}

template class CachePtr<char>;

} // namespace qmx
