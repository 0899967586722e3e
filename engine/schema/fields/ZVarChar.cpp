/*
 * Keeps a text field's values in the variable-length VarChar file and converts columns of the old
 * paged layout into it. Convert_20_23 follows the old page map one logical page at a time, lets
 * OldPage check the raw bytes, and appends the strings to a new file under consecutive record
 * numbers. The new file replaces the old column only at the end, also when the walk stops early.
 * Deleting and undoing write through ZString, so a NULL takes the same path as an ordinary value.
 */
#include "engine/schema/fields/ZVarChar.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_File.h"
#include "base/object/I_Table.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/fields/VarCharStorage.h"
#include "engine/storage/files/VarCharFile.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrMaxLengthTooBig = 0x80511; // ERR_FIELD_MAX_LENGTH_TOO_BIG

// The old layout.
constexpr uint32_t kOldPageSize = 8192;
constexpr uint32_t kOldHeaderSize = 4096;
constexpr uint32_t kOldCountAt = 8190;
constexpr uint32_t kOldFirstOffsetAt = 8188;

// A view of one raw page that owns nothing: the buffer must hold 8192 bytes and outlive the
// object. IsSound has to pass before offsets are used, since get_Offset does not check its
// argument.
class OldPage
{
public:
    OldPage(const char* bytes, bool swap) : mBytes(bytes), mSwap(swap) {}

    uint32_t get_Count() const { return U16(kOldCountAt); }
    // Offset k (0 .. count).
    uint32_t get_Offset(uint32_t k) const { return U16(kOldFirstOffsetAt - 2 * k); }

    // The count leaves room for its offsets, and the offsets rise within the bytes
    // below them, each string short enough for a VarChar record.
    bool IsSound() const
    {
        const uint32_t count = get_Count();
        // This test comes before any offset is read, because a larger count would make the offset
        // positions wrap below 0.
        if (2 * count > kOldFirstOffsetAt)
            return false;
        // The offsets grow downwards from 8188 and there is one more of them than strings. With 3
        // strings they lie at 8188, 8186, 8184 and 8182, so the text must end at or before 8182.
        const uint32_t dataEnd = kOldFirstOffsetAt - 2 * count;
        uint32_t start = get_Offset(0);
        if (start > dataEnd)
            return false;
        for (uint32_t k = 1; k <= count; ++k)
        {
            // Equal neighbours pass and stand for an empty string: offsets 0, 5, 5, 12 give
            // strings of 5, 0 and 7 bytes.
            const uint32_t end = get_Offset(k);
            if (end < start || end > dataEnd || end - start > VarCharPage::kMaxValueLength)
                return false;
            start = end;
        }
        return true;
    }

private:
    uint32_t U16(uint32_t at) const
    {
        uint16_t value = 0;
        // Copied rather than read through a cast pointer, so the position needs no alignment.
        std::memcpy(&value, mBytes + at, sizeof(value));
        return mSwap ? static_cast<uint16_t>(value >> 8 | value << 8) : value;
    }

    const char* mBytes;
    bool mSwap;
};

} // namespace

ZVarChar::ZVarChar(const String& name) : ZString(name, 20) {}

ZVarChar::ZVarChar(const String& name, uint32_t maxLength) : ZString(name, std::min(maxLength, kLongest)) {}

ZVarChar::~ZVarChar() = default;

VarCharFile* ZVarChar::get_VarCharFile() const
{
    const VarCharStorage* storage = dynamic_cast<const VarCharStorage*>(get_FldStorage().get());
    return storage ? storage->get_VarCharFile() : nullptr;
}

void ZVarChar::MakeNewStorage(uint16_t flags)
{
    if (get_FldStorage())
        return;
    put_Storage(smart_ptr<FldStorage>(new VarCharStorage(this, get_OwnerTableStorage().get(), flags)));
}

bool ZVarChar::put_MaxLength(uint32_t length)
{
    if (length == get_MaxLength())
        return true;
    // Checked before the base class is called, so the throw comes while the field is still
    // unchanged.
    if (length > kLongest)
        throw xFieldError(kErrMaxLengthTooBig, get_Name().c_str());
    return ZString::put_MaxLength(length);
}

// ---- Records ----

void ZVarChar::OnDeleteRecord(uint32_t recId)
{
    // Calls Field_Imp's step directly, passing over any version in ZString; the write below then
    // stores the value it leaves.
    Field_Imp::OnDeleteRecord(recId);
    if (!get_IsMethod())
        ZString::WriteValue(recId, get_Value());
}

void ZVarChar::UndoInsert(uint32_t recId)
{
    if (get_IsMethod())
        return;
    if (!dynamic_cast<VarCharStorage&>(*get_FldStorage()).TakeBackInsertion(recId))
    {
        const smart_ptr<I_Value> blank = get_Value()->Clone(false);
        blank->put_IsNull(true);
        ZString::WriteValue(recId, blank);
    }
    put_ValueMode(1);
}

bool ZVarChar::DiagnoseCommon(const smart_ptr<I_OStream>& report, EVerboseLevel level)
{
    const bool common = ZString::DiagnoseCommon(report, level);
    VarCharFile* file = get_VarCharFile();
    if (!file)
        return common;
    // The longest two-byte text needs 2 x 2044 = 4088 bytes, which fits the u16 parameter.
    const uint32_t room = get_IsSingleByte() ? get_MaxLength() : 2 * get_MaxLength();
    const bool ok = file->Diagnose(report, level, get_Table().get(), static_cast<uint16_t>(room));
    return common && ok;
}

// ---- Upgrade of the old layout ----

uint32_t ZVarChar::CalcLogicalPageOffset_20_23(I_LogicalFile& file, uint32_t logical)
{
    // Logical page 1 has its entry at byte 4096, right after the header. The sum is made in 64
    // bits so a large page number cannot wrap.
    const uint64_t at = 4092 + 4 * uint64_t(logical);
    if (at + 4 > file.get_Length())
        return 0;
    file.put_Pos(at);
    return file.Read_ulong();
}

void ZVarChar::Convert_20_23()
{
    VarCharStorage& storage = dynamic_cast<VarCharStorage&>(*get_FldStorage());
    VarCharFile* old = storage.get_VarCharFile();
    if (!old)
        return;
    const smart_ptr<VarCharFile> fresh = storage.MakeUpgradeFile();
    if (!fresh)
        return;

    const bool needSwap = old->get_NeedByteSwap();
    const smart_ptr<I_File> raw = old->get_FileStorage();
    std::vector<char> bytes(kOldPageSize);
    // Runs on across pages: if the first page holds 3 strings, the second starts with record 4.
    uint32_t recId = 1;
    for (uint32_t logical = 1;; ++logical)
    {
        const uint32_t physical = CalcLogicalPageOffset_20_23(*old, logical);
        if (physical == 0)
            break;
        // Physical page 1 starts at 8192 - 4096 = 4096 and page 2 at 12288. Page 0 has no place in
        // this formula, and the test above has already ended the walk for it.
        const uint64_t at = uint64_t(physical) * kOldPageSize - kOldHeaderSize;
        if (raw->Read(bytes.data(), at, kOldPageSize) != kOldPageSize)
            break;
        const OldPage page(bytes.data(), needSwap);
        if (!page.IsSound())
        {
            LogWarning("VarChar upgrade stopped at a damaged page of", get_Name().c_str(), true);
            break;
        }
        for (uint32_t k = 1; k <= page.get_Count(); ++k)
        {
            const uint32_t start = page.get_Offset(k - 1);
            fresh->WriteRecord(recId++, bytes.data() + start, page.get_Offset(k) - start);
        }
    }
    // Reached by each way out of the loop, so a walk that stopped early still installs the records
    // copied before it.
    storage.put_Converted_20_23(fresh);
}

} // namespace qmx
