/*
 * Stores ranks as fixed-width items in a logical file, which must be created or opened before Get
 * or Set. Both go through FileAt, which checks the state and the id and then moves the file's
 * single position, so the typed read or write must follow at once.
 */
#include "engine/index/sorting/SM_OnFile.h"

#include <limits>

#include "base/errors/xException.h"
#include "engine/storage/files/I_LogicalFile.h"

namespace qmx
{

SM_OnFile::SM_OnFile(I_FieldSortable* field, uint32_t itemSize, const smart_ptr<I_LogicalFile>& file)
    : SM_Imp(field, false, itemSize), mFile(file)
{
}

SM_OnFile::~SM_OnFile()
{
    if (mFile && mFile->get_IsOpen())
    {
        try
        {
            mFile->Close();
        }
        catch (const xException&)
        {
            // A destructor must not throw; a file that fails to close stays with the
            // volume, which closes its files itself.
        }
    }
}

bool SM_OnFile::get_Exists() const
{
    return mFile && mFile->get_Exists();
}

bool SM_OnFile::get_IsOpen() const
{
    return mFile && mFile->get_IsOpen();
}

bool SM_OnFile::get_IsReadOnly() const
{
    return mFile && mFile->get_IsReadOnly();
}

uint64_t SM_OnFile::get_Size() const
{
    return mFile ? mFile->get_Size() : 0;
}

void SM_OnFile::Create()
{
    mFile->Create();
    // This length is what Open later turns back into the item count.
    mFile->put_Length(uint64_t(get_ItemCount()) * get_ItemSize(), true);
}

void SM_OnFile::Open()
{
    mFile->Open();
    // Replaces the table's count taken at construction with the file's own, so that a map left
    // behind by added records shows a different count. 2000 bytes of 2-byte items give 1000.
    put_ItemCount(static_cast<uint32_t>(mFile->get_Length() / get_ItemSize()));
}

void SM_OnFile::Close()
{
    mFile->Close();
}

void SM_OnFile::Flush()
{
    mFile->Flush();
}

void SM_OnFile::ThrowOut()
{
    // A file is deleted closed; an open map (a failed build) is closed first.
    if (mFile->get_IsOpen())
        mFile->Close();
    mFile->ThrowOut();
}

I_LogicalFile& SM_OnFile::FileAt(uint32_t recID, const char* where) const
{
    if (!get_IsOpen())
        ThrowBadMap(where);
    CheckRecID(recID, where);
    // RecID 5 with 4-byte items lands at byte 16. RecID 0 would wrap to a huge offset, which is
    // why Get and Set return before calling this.
    mFile->put_Pos(uint64_t(recID - 1) * get_ItemSize());
    return *mFile;
}

template <class T> uint32_t SM_OnFile_T<T>::Get(uint32_t recID)
{
    if (recID == 0)
        return 0;
    I_LogicalFile& file = FileAt(recID, "SM_OnFile::Get");
    if constexpr (sizeof(T) == 1)
        return file.Read_uchar();
    else if constexpr (sizeof(T) == 2)
        return file.Read_ushort();
    else
        return file.Read_ulong();
}

template <class T> void SM_OnFile_T<T>::Set(uint32_t recID, uint32_t key)
{
    if (recID == 0)
        return;
    I_LogicalFile& file = FileAt(recID, "SM_OnFile::Set");
    // Tested before anything is written: in a 1-byte map key 256 would be stored as 0, the mark of
    // a record without a rank.
    if (key > std::numeric_limits<T>::max())
        ThrowBadMap("SM_OnFile::Set");
    if constexpr (sizeof(T) == 1)
        file.Write_uchar(static_cast<uint8_t>(key));
    else if constexpr (sizeof(T) == 2)
        file.Write_ushort(static_cast<uint16_t>(key));
    else
        file.Write_ulong(key);
}

// The template bodies are visible only here, so another item width needs its own instantiation.
template class SM_OnFile_T<uint8_t>;
template class SM_OnFile_T<uint16_t>;
template class SM_OnFile_T<uint32_t>;

} // namespace qmx
