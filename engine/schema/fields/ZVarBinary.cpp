/*
 * Keeps a binary field's values in the variable-length VarChar file and rewrites fixed-slot
 * columns into that form. Work on the file goes through the field's storage, which MakeNewStorage
 * installs as a VarCharStorage; UndoInsert and Convert_24_25 cast to that type by reference, so a
 * storage has to be in place before they run. The upgrade fills a separate file and installs it
 * only after the last slot, so the old file stays the source throughout.
 */
#include "engine/schema/fields/ZVarBinary.h"

#include <algorithm>
#include <vector>

#include "base/io/I_File.h"
#include "base/object/I_Table.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/fields/VarCharStorage.h"
#include "engine/storage/files/VarCharFile.h"

namespace qmx
{

namespace
{

// The u16 data length in front of a format 2.4 slot's data.
constexpr uint32_t kLengthBytes = 2;

void WarnDamagedSlot(const String& field, uint32_t recId)
{
    String text(field);
    text << String(", record ");
    text.addUInt(recId);
    LogWarning("VarBinary upgrade found a damaged slot in", text.c_str(), true);
}

} // namespace

ZVarBinary::ZVarBinary(const String& name) : ZBinary(name, kLongest) {}

ZVarBinary::~ZVarBinary() = default;

VarCharFile* ZVarBinary::get_VarCharFile() const
{
    // A storage of another type gives null, just as a missing one does, and the callers then skip
    // their work on the file.
    const VarCharStorage* storage = dynamic_cast<const VarCharStorage*>(get_FldStorage().get());
    return storage ? storage->get_VarCharFile() : nullptr;
}

void ZVarBinary::MakeNewStorage(uint16_t flags)
{
    if (get_FldStorage())
        return;
    put_Storage(smart_ptr<FldStorage>(new VarCharStorage(this, get_OwnerTableStorage().get(), flags)));
}

bool ZVarBinary::put_MaxLength(uint32_t length)
{
    return ChangeMaxLength(length);
}

// ---- Records ----

void ZVarBinary::OnDeleteRecord(uint32_t recId)
{
    // The base class goes first, because WriteValue stores whatever get_Value holds after it.
    ZBinary::OnDeleteRecord(recId);
    if (!get_IsMethod())
        WriteValue(recId, get_Value());
}

void ZVarBinary::UndoInsert(uint32_t recId)
{
    if (get_IsMethod())
        return;
    if (!dynamic_cast<VarCharStorage&>(*get_FldStorage()).TakeBackInsertion(recId))
    {
        // The NULL is set in a clone and written from there, not in the field's own value object.
        const smart_ptr<I_Value> blank = get_Value()->Clone(false);
        blank->put_IsNull(true);
        WriteValue(recId, blank);
    }
    put_ValueMode(1);
}

bool ZVarBinary::DiagnoseCommon(const smart_ptr<I_OStream>& report, EVerboseLevel level)
{
    const bool common = ZBinary::DiagnoseCommon(report, level);
    VarCharFile* file = get_VarCharFile();
    if (!file)
        return common;
    const bool ok = file->Diagnose(report, level, get_Table().get(), static_cast<uint16_t>(get_MaxLength()));
    return common && ok;
}

// ---- Upgrade of format 2.4 ----

void ZVarBinary::Convert_24_25()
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
    const uint64_t rawLength = raw->get_Length();
    const uint32_t maxLength = get_MaxLength();
    // With a maximum length of 10 a slot is 12 bytes, so records 1, 2 and 3 start at bytes 0, 12
    // and 24.
    const uint64_t slot = uint64_t(maxLength) + kLengthBytes;
    std::vector<char> bytes(maxLength);
    // The test also keeps the unsigned subtraction for the bytes left from wrapping. In a file of
    // 27 bytes with slots of 12, record 3 starts at 24 and has one data byte.
    if (rawLength > kLengthBytes)
    {
        uint64_t position = 0;
        uint32_t recId = 1;
        do
        {
            uint16_t count = 0;
            raw->Read(reinterpret_cast<char*>(&count), position, kLengthBytes);
            if (needSwap)
                count = static_cast<uint16_t>(count >> 8 | count << 8);
            // The loop's condition leaves at least one byte after the count.
            const uint64_t there = rawLength - position - kLengthBytes;
            uint32_t got = 0;
            if (count > maxLength)
                WarnDamagedSlot(get_Name(), recId);
            else if (count != 0)
                got = raw->Read(bytes.data(), position + kLengthBytes,
                                static_cast<uint32_t>(std::min<uint64_t>(count, there)));
            // Written even with 0 bytes, so the record numbers stay in step with the slots.
            fresh->WriteRecord(recId, bytes.data(), got);
            position += slot;
            ++recId;
        } while (position + kLengthBytes < rawLength);
    }
    storage.put_Converted_20_23(fresh);
}

} // namespace qmx
