/*
 * Keeps binary data in fixed slots of the column file, adding length changes, a diagnosis and a
 * file upgrade to what the binary base class does. Both the diagnosis and the upgrade measure the
 * file against the table's physical record count, because deleted records keep their slots.
 * Without a column file or a table, both skip these checks and leave the file alone.
 */
#include "engine/schema/fields/ZFixedBinary.h"

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Table.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/DiagnoseReporter.h"
#include "engine/storage/files/I_LogicalFile.h"

namespace qmx
{

namespace
{

// The u16 data length in front of a slot's data.
constexpr uint32_t kLengthBytes = 2;

} // namespace

ZFixedBinary::ZFixedBinary(const String& name) : ZBinary(name, kDefaultMaxLength) {}

ZFixedBinary::~ZFixedBinary() = default;

bool ZFixedBinary::put_MaxLength(uint32_t length)
{
    return ChangeMaxLength(length);
}

bool ZFixedBinary::DiagnoseCommon(const smart_ptr<I_OStream>& report, EVerboseLevel level)
{
    const bool common = ZBinary::DiagnoseCommon(report, level);
    const smart_ptr<FldStorage>& storage = get_FldStorage();
    const smart_ptr<I_LogicalFile> column = storage ? storage->get_File() : smart_ptr<I_LogicalFile>();
    const smart_ptr<I_Table> table = get_Table();
    if (!column || !table)
        return common;
    // Slots exist for every record id the table has handed out, deleted or not.
    const uint32_t count = table->get_PhysicalRecordCount();
    DiagnoseReporter reporter(report, level, kObjectLevel_Storage, String("FixedBinaryFile"));
    const bool write = reporter.IsWriteAllowed();
    const uint64_t slot = get_Value()->get_StorageSize();
    const uint64_t length = column->get_Length();
    bool ok = true;
    if (slot != 0 && length % slot != 0)
    {
        if (write)
            report->put("The file length is ").put(length).put(". Must be ").put(slot * count).put("\n");
        ok = false;
    }
    // Reads go into a clone, so the walk does not disturb the field's current value.
    const smart_ptr<I_Value> scratch = get_Value()->Clone(false);
    for (uint32_t recId = 1; recId <= count; ++recId)
    {
        try
        {
            ReadValue(recId, scratch);
        }
        catch (const xException& e)
        {
            if (write)
            {
                const String& text = e.get_ErrorString();
                report->put(text.c_str(), text.length()).put(" Must be ").put(get_MaxLength()).put(".\n");
            }
            ok = false;
        }
    }
    reporter.put_Result(ok);
    return common && ok;
}

void ZFixedBinary::Convert_24_25()
{
    const smart_ptr<FldStorage>& storage = get_FldStorage();
    const smart_ptr<I_LogicalFile> column = storage ? storage->get_File() : smart_ptr<I_LogicalFile>();
    const smart_ptr<I_Table> table = get_Table();
    if (!column || !table)
        return;
    // The product is taken in 64 bits: at the longest maximum length a slot has 65537 bytes, and
    // 65536 of them no longer fit in 32 bits.
    const uint64_t expected = (uint64_t(get_MaxLength()) + kLengthBytes) * table->get_PhysicalRecordCount();
    // With a maximum length of 10 and 3 records, 36 bytes are expected: a file of 38 is cut to 36,
    // one of 40 stays. A second run finds 36 and changes nothing.
    if (column->get_Length() == expected + kLengthBytes)
        column->put_Length(expected, true);
}

} // namespace qmx
