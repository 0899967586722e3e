/*
 * Ties one file to its page byte swapper: the two conversion calls pass a page on to the swapper,
 * and the aspect's host is found through the file.
 */
#include "engine/storage/pages/ByteSwappedFileAddOn.h"

#include "base/io/I_File.h"

namespace qmx
{

File_Aspect_ByteSwapped::File_Aspect_ByteSwapped(I_File* file, const smart_ptr<I_Page_ByteSwapper>& swapper)
    : mFile(file), mSwapper(swapper)
{
}

File_Aspect_ByteSwapped::~File_Aspect_ByteSwapped() = default;

const INTERFACE_ITEM* File_Aspect_ByteSwapped::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Aspect, OffsetOf<I_Aspect>(this)}, {0, 0}};
    return table;
}

smart_ptr<I_AspectHost> File_Aspect_ByteSwapped::get_Host() const
{
    // Asked of the file on each call, not stored. The file pointer is not counted, so the file
    // must still exist when this is called.
    return mFile ? smart_ptr<I_AspectHost>(static_cast<I_AspectHost*>(mFile->QueryInterface(IID_I_AspectHost)))
                 : nullptr;
}

int32_t File_Aspect_ByteSwapped::OnMessage(int32_t, void*)
{
    return 0;
}

void File_Aspect_ByteSwapped::SwapFromNative(const CachePtr<char>& page)
{
    if (mSwapper)
        mSwapper->SwapFromNative(page);
}

void File_Aspect_ByteSwapped::SwapToNative(const CachePtr<char>& page)
{
    if (mSwapper)
        mSwapper->SwapToNative(page);
}

} // namespace qmx
