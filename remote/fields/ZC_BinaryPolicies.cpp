/*
 * Moves byte columns between the records of a page, the field's current value and the packet.
 * Fixed and variable binary columns pass their bytes through the value that Init makes, so Init
 * has to run before any load or store. BLOB and Picture columns keep the bytes in the page element
 * and use the value for the null state alone, so an edit changes both. A received BLOB and an
 * encoded picture take the same path as a host's edit, through WriteData. Text joins the string
 * column to the BLOB calls.
 */
#include "remote/fields/ZC_BinaryPolicies.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/io/I_Location.h"
#include "base/pictures/PictureConversions.h"
#include "base/values/I_ValueBinary.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "remote/packets/Packet.h"

namespace qmx
{

namespace
{

// The bytes of a BMP file header: "BM", the u32 total length, two reserved u16 and
// the u32 offset of the pixels.
constexpr uint32_t kBmpFileHeaderSize = 14;

// The length a DIB gives itself; 0 for memory that does not start like a BMP.
uint32_t DIBLength(const void* dib)
{
    const auto* bytes = static_cast<const uint8_t*>(dib);
    // No size comes with the pointer, so the caller must pass at least six readable bytes.
    if (bytes[0] != 'B' || bytes[1] != 'M')
        return 0;
    // Each byte is widened before its shift, so that a high top byte does not overflow a signed
    // int. Bytes 36 10 00 00 (hex) give 0x1036, which is 4150.
    const uint32_t length =
        uint32_t{bytes[2]} | uint32_t{bytes[3]} << 8 | uint32_t{bytes[4]} << 16 | uint32_t{bytes[5]} << 24;
    // A total shorter than the header itself, such as 10, counts as no BMP, and WritePictureAs
    // then answers false.
    return length >= kBmpFileHeaderSize ? length : 0;
}

} // namespace

// ---- Fixed Binary, VarBinary ----

void ZC_FixedBinary_BufferedPolicy::Init(I_Table* table, bool local)
{
    InitBinary(table, local, kTypeFixedBinary);
}

void ZC_VarBinary_BufferedPolicy::Init(I_Table* table, bool local)
{
    InitBinary(table, local, kTypeVarBinary);
}

void ZC_FixedBinary_BufferedPolicy::InitBinary(I_Table* table, bool local, uint32_t type)
{
    mpTable = table;
    mIsLocal = local;
    // The room comes from mMaxLength as it is now, which is why PutMaxLength runs Init again after
    // changing it.
    const smart_ptr<I_Value> value(internal::CreateValue(type, mNullable ? 1 : 0, &mMaxLength, nullptr, true));
    auto* binary = value ? static_cast<I_ValueBinary*>(value->QueryInterface(IID_I_ValueBinary)) : nullptr;
    if (!binary)
        throw xInternalError(kErrInvalidParameter, "no binary value class for the column type");
    // mValue holds the reference that keeps mValueBinary valid, so the two must be replaced
    // together.
    mValue = value;
    mValueBinary = binary;
    // A saved copy of the former value is of no use to the new one; with none held, the next
    // change clones the new value.
    mOldValue = nullptr;
}

void ZC_FixedBinary_BufferedPolicy::StoreValue()
{
    if (StoreNullState())
        return;
    BinaryRecord& element = CurrentElement();
    // The element is emptied completely before the allocation below, which can throw. A failure
    // then leaves an empty element and no stale pointer that would be freed a second time.
    delete[] element.mpData;
    element.mpData = nullptr;
    element.mLength = 0;
    const uint32_t length = mValue->get_Length();
    if (length == 0)
        return;
    uint8_t* buffer = NewElementBytes(length);
    // The element records the count that get_Data answers, not the length asked for.
    element.mLength = mValueBinary->get_Data(buffer, length);
    element.mpData = buffer;
}

void ZC_FixedBinary_BufferedPolicy::LoadValue()
{
    if (LoadNullState())
        return;
    const BinaryRecord& element = CurrentElement();
    mValueBinary->put_Data(element.mpData, element.mLength);
}

// ---- the BLOB mix-in ----

uint32_t ZC_Blob_imp_For_BufferedPolicy::get_SegmentSize() const
{
    // The mix-in does not derive from the column class and cannot see its mIsLocal, so these calls
    // test the mix-in's own copy, which Init has to set.
    return mBlobIsLocal ? 0 : ZC_Gen_FldBlob::get_SegmentSize();
}

void ZC_Blob_imp_For_BufferedPolicy::put_SegmentSize(uint32_t size)
{
    if (!mBlobIsLocal)
        ZC_Gen_FldBlob::put_SegmentSize(size);
}

bool ZC_Blob_imp_For_BufferedPolicy::get_Compressed() const
{
    return !mBlobIsLocal && ZC_Gen_FldBlob::get_Compressed();
}

void ZC_Blob_imp_For_BufferedPolicy::put_Compressed(bool compressed)
{
    if (!mBlobIsLocal)
        ZC_Gen_FldBlob::put_Compressed(compressed);
}

uint32_t ZC_Blob_imp_For_BufferedPolicy::get_DataSize() const
{
    return mBlobIsLocal ? 0 : ZC_Gen_FldBlob::get_DataSize();
}

void ZC_Blob_imp_For_BufferedPolicy::put_DataSize(uint32_t size)
{
    if (!mBlobIsLocal)
        ZC_Gen_FldBlob::put_DataSize(size);
}

uint32_t ZC_Blob_imp_For_BufferedPolicy::get_FirstSegment() const
{
    return mBlobIsLocal ? 0 : ZC_Gen_FldBlob::get_FirstSegment();
}

void ZC_Blob_imp_For_BufferedPolicy::ToFile(smart_ptr<I_Disk_Location> location)
{
    if (!mBlobIsLocal)
        ZC_Gen_FldBlob::ToFile(location);
}

void ZC_Blob_imp_For_BufferedPolicy::FromFile(smart_ptr<I_Disk_Location> location)
{
    if (!mBlobIsLocal)
        ZC_Gen_FldBlob::FromFile(location);
}

bool ZC_Blob_imp_For_BufferedPolicy::Compact(uint32_t steps)
{
    return !mBlobIsLocal && ZC_Gen_FldBlob::Compact(steps);
}

void ZC_Blob_imp_For_BufferedPolicy::Defragment()
{
    if (!mBlobIsLocal)
        ZC_Gen_FldBlob::Defragment();
}

void ZC_Blob_imp_For_BufferedPolicy::Dump(I_OStream& stream)
{
    if (!mBlobIsLocal)
        ZC_Gen_FldBlob::Dump(stream);
}

// ---- BLOB ----

uint32_t ZC_Blob_BufferedPolicy::get_DataSize() const
{
    // Answered from the page without a request, unlike the mix-in's version.
    return HasCurrentElement() ? mPage[mCurrent].mLength : 0;
}

void ZC_Blob_BufferedPolicy::DeleteData()
{
    if (!HasCurrentElement())
        return;
    BinaryRecord& element = CurrentElement();
    delete[] element.mpData;
    element.mpData = nullptr;
    element.mLength = 0;
    static_cast<I_Buffered_Field*>(this)->put_IsDirty(true);
    // Only the value turns NULL here. The null bit in the page keeps its old state until
    // StoreValue or put_IsNull writes it.
    mValue->put_IsNull(true);
}

uint32_t ZC_Blob_BufferedPolicy::ReadData(char* buffer, uint32_t size) const
{
    if (!HasCurrentElement())
        return 0;
    const BinaryRecord& element = mPage[mCurrent];
    // For an element of 10 bytes, a size of 4 copies the first 4 and a size of 64 copies 10.
    const uint32_t n = std::min(size, element.mLength);
    // A null buffer still gets the count, and an element without bytes keeps its null pointer away
    // from memcpy.
    if (buffer && n != 0)
        std::memcpy(buffer, element.mpData, n);
    return n;
}

void ZC_Blob_BufferedPolicy::WriteData(const char* data, uint32_t size)
{
    if (!HasCurrentElement())
        return;
    // This frees the current buffer before the copy, so `data` must not point into the current
    // element. It also sets the dirty flag and the NULL state, which is all that an empty write
    // needs.
    static_cast<I_FldBlob*>(this)->DeleteData();
    if (!data || size == 0)
        return;
    BinaryRecord& element = CurrentElement();
    // If this allocation throws, the element stays empty with length 0 and the value stays NULL.
    element.mpData = NewElementBytes(size);
    std::memcpy(element.mpData, data, size);
    element.mLength = size;
    mValue->put_IsNull(false);
}

void ZC_Blob_BufferedPolicy::Init(I_Table* table, bool local)
{
    InitBlob(table, local, kTypeBLOB);
}

void ZC_Blob_BufferedPolicy::InitBlob(I_Table* table, bool local, uint32_t type)
{
    const smart_ptr<I_Value> value(internal::CreateValue(type, mNullable ? 1 : 0, nullptr, nullptr, true));
    // Checked before any member changes, so a failure leaves the field as it was.
    if (!value)
        throw xInternalError(kErrInvalidParameter, "no value class for the column type");
    mpTable = table;
    mIsLocal = local;
    // Keeps the mix-in's flag equal to mIsLocal; otherwise the BLOB calls and the field calls
    // would disagree on whether to send.
    ZC_Blob_imp_For_BufferedPolicy::Init(local);
    mValue = value;
    mOldValue = nullptr;
}

void ZC_Blob_BufferedPolicy::put_RemoteID(uint32_t id)
{
    // Core passes the id to the field and encryptable stubs; the BLOB stub needs it separately for
    // its own requests.
    Core::put_RemoteID(id);
    ZC_Gen_FldBlob::put_RemoteID(id);
}

void ZC_Blob_BufferedPolicy::put_Connection(smart_ptr<I_Connection> connection)
{
    Core::put_Connection(connection);
    ZC_Gen_FldBlob::put_Connection(connection);
}

uint32_t ZC_Blob_BufferedPolicy::get_Type() const
{
    return kTypeBLOB;
}

String ZC_Blob_BufferedPolicy::get_TypeString(const char*) const
{
    return String("BLOB");
}

void ZC_Blob_BufferedPolicy::LoadValue()
{
    // The answer is not needed, as no bytes move either way, but the call still throws when there
    // is no current element.
    LoadNullState();
}

void ZC_Blob_BufferedPolicy::StoreValue()
{
    StoreNullState();
}

void ZC_Blob_BufferedPolicy::GetData(I_PacketRcv& packet, bool advance)
{
    if (!HasCurrentElement())
        throw xConnectionError(kErrBrokenPacket, "a column value beyond the page");
    const bool isNull = packet.get_BoolParam();
    if (isNull)
    {
        // Needed for a client-side field, where put_IsNull below changes the null bit alone and
        // leaves the value.
        mValue->put_IsNull(true);
    }
    else
    {
        const uint32_t length = packet.get_ULongParam();
        // Only the client's own packet knows how many bytes it still holds.
        const auto* bounded = dynamic_cast<const PacketRcv*>(&packet);
        // A packet of another class cannot be bounded and is refused too, even for length 0.
        if (!bounded || !bounded->IsReadingSafe(length))
            throw xConnectionError(kErrBrokenPacket, "a BLOB value longer than its packet");
        // The bytes are read into a temporary buffer first, so a failed read frees it and leaves
        // the element alone. WriteData then makes the element's own copy.
        const std::unique_ptr<uint8_t[]> bytes(length != 0 ? NewElementBytes(length) : nullptr);
        packet.get_BinaryParam(bytes.get(), length);
        static_cast<I_FldBlob*>(this)->WriteData(reinterpret_cast<const char*>(bytes.get()), length);
    }
    // Writes the null bit, which WriteData does not touch. For length 0 WriteData leaves the value
    // NULL, and on a server-side field this call turns it into an empty value that is not NULL.
    static_cast<I_Buffered_Field*>(this)->put_IsNull(isNull, kValueAccess_ForChange);
    // Comes last, because the calls above all work on the element at mCurrent.
    if (advance)
        ++mCurrent;
}

void ZC_Blob_BufferedPolicy::PutData(I_PacketSnd& packet)
{
    const bool isNull = mValue->get_IsNull();
    // Checked before the first put, so a failure leaves no half-written column in the packet. A
    // NULL value needs no element and can be sent without a page.
    if (!isNull)
        CheckCurrentElement();
    packet.put_BoolParam(isNull);
    if (isNull)
        return;
    const BinaryRecord& element = CurrentElement();
    packet.put_ULongParam(element.mLength);
    packet.put_BinaryParam(element.mpData, element.mLength);
}

// ---- Picture ----

uint16_t ZC_Picture_BufferedPolicy::get_DefQuality() const
{
    return mIsLocal ? 0 : ZC_Gen_FldPicture::get_DefQuality();
}

void ZC_Picture_BufferedPolicy::put_DefQuality(uint16_t quality)
{
    if (!mIsLocal)
        ZC_Gen_FldPicture::put_DefQuality(quality);
}

PictType ZC_Picture_BufferedPolicy::get_PictureType() const
{
    return mIsLocal ? kPictType_Unknown : ZC_Gen_FldPicture::get_PictureType();
}

uint8_t* ZC_Picture_BufferedPolicy::ReadPicture()
{
    if (!HasCurrentElement())
        return nullptr;
    const BinaryRecord& element = CurrentElement();
    if (element.mLength == 0)
        return nullptr;
    return ConvertAny2DIB(element.mpData, element.mLength);
}

bool ZC_Picture_BufferedPolicy::WritePictureAs(void* picture, PictType type, uint16_t quality, uint32_t)
{
    if (mIsLocal || !picture)
        return false;
    // Stays null for a BMP, whose bytes belong to the caller.
    uint8_t* converted = nullptr;
    uint32_t length = 0;
    const char* bytes = nullptr;
    switch (type)
    {
    case kPictType_JPEG:
        ConvertDIB2JPEG(picture, quality, converted, length);
        bytes = reinterpret_cast<const char*>(converted);
        break;
    case kPictType_TIFF:
        ConvertDIB2TIFF(picture, quality, converted, length);
        bytes = reinterpret_cast<const char*>(converted);
        break;
    case kPictType_BMP:
        // A DIB is already a BMP image: stored as it is.
        length = DIBLength(picture);
        bytes = static_cast<const char*>(picture);
        break;
    default:
        return false;
    }
    // Frees a converter's output on every way out; for a BMP it holds nothing, so the caller's
    // picture is not freed.
    const std::unique_ptr<uint8_t[]> owned(converted);
    // Must come before WriteData, which would empty the current record when given no bytes.
    if (!bytes || length == 0)
        return false;
    try
    {
        static_cast<I_FldBlob*>(this)->WriteData(bytes, length);
    }
    catch (...)
    {
        // The answer is the report: a record that could not take the picture.
        return false;
    }
    return true;
}

void ZC_Picture_BufferedPolicy::Init(I_Table* table, bool local)
{
    InitBlob(table, local, kTypePicture);
}

void ZC_Picture_BufferedPolicy::put_RemoteID(uint32_t id)
{
    // The BLOB policy covers its own stubs; the picture stub sends requests of its own and needs
    // the id as well.
    ZC_Blob_BufferedPolicy::put_RemoteID(id);
    ZC_Gen_FldPicture::put_RemoteID(id);
}

void ZC_Picture_BufferedPolicy::put_Connection(smart_ptr<I_Connection> connection)
{
    ZC_Blob_BufferedPolicy::put_Connection(connection);
    ZC_Gen_FldPicture::put_Connection(connection);
}

uint32_t ZC_Picture_BufferedPolicy::get_Type() const
{
    return kTypePicture;
}

String ZC_Picture_BufferedPolicy::get_TypeString(const char*) const
{
    return String("Picture");
}

// ---- Text ----

void ZC_Text_BufferedPolicy::Init(I_Table* table, bool local)
{
    // The text column's BLOB calls test the mix-in's flag, so it is set here beside the string
    // side's set-up.
    ZC_Blob_imp_For_BufferedPolicy::Init(local);
    InitText(table, local, kTypeText);
}

uint32_t ZC_Text_BufferedPolicy::get_Type() const
{
    return kTypeText;
}

String ZC_Text_BufferedPolicy::get_TypeString(const char*) const
{
    return String("Text");
}

void ZC_Text_BufferedPolicy::put_RemoteID(uint32_t id)
{
    // The string side and the BLOB stub are separate bases, and each must get the id.
    ZC_String_BufferedPolicy::put_RemoteID(id);
    ZC_Gen_FldBlob::put_RemoteID(id);
}

void ZC_Text_BufferedPolicy::put_Connection(smart_ptr<I_Connection> connection)
{
    ZC_String_BufferedPolicy::put_Connection(connection);
    ZC_Gen_FldBlob::put_Connection(connection);
}

} // namespace qmx
