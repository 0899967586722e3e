// The upgrade of an old VarChar column: a VarChar field whose column holds the old
// layout after its header is upgraded to the current VarChar file, and every record
// of the new file is read back.
//
// Input: the old file from byte 4096 on (the page map of physical page 1, then the
// data pages of 8192 bytes); the first 4096 bytes are the header of the field's own
// column, which the upgrade does not read. Seeds: two sound pages of the old layout.
#include <cstring>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_File.h"
#include "base/values/ValueFactory.h"
#include "engine/schema/fields/VarCharStorage.h"
#include "engine/schema/fields/ZVarChar.h"
#include "engine/storage/files/VarCharFile.h"
#include "tests/fuzz/FuzzHarness.h"
#include "tests/support/FieldTestTable.h"

namespace
{

using qmx::smart_ptr;

constexpr uint32_t kVarChar = 20;
constexpr uint32_t kHeader = 4096;
constexpr uint32_t kOldPage = 8192;

void Put16(qmx::fuzz::Bytes& bytes, size_t at, uint16_t value)
{
    std::memcpy(bytes.data() + at, &value, sizeof(value));
}

// Logical pages 1 and 2 on physical pages 3 and 2, as the input (from byte 4096):
// the input holds the physical pages 1 to 3.
std::vector<qmx::fuzz::Bytes> OldFiles()
{
    qmx::fuzz::Bytes bytes(kOldPage * 3);
    const uint32_t map[] = {3, 2};
    std::memcpy(bytes.data(), map, sizeof(map));
    const std::vector<std::vector<std::string>> pages{{"hello", "", "worldly"}, {"x", "yz"}};
    for (size_t p = 0; p < pages.size(); ++p)
    {
        const size_t base = size_t(map[p]) * kOldPage - 2 * kHeader;
        uint16_t offset = 0;
        Put16(bytes, base + 8190, static_cast<uint16_t>(pages[p].size()));
        Put16(bytes, base + 8188, 0);
        for (size_t i = 0; i < pages[p].size(); ++i)
        {
            std::memcpy(bytes.data() + base + offset, pages[p][i].data(), pages[p][i].size());
            offset = static_cast<uint16_t>(offset + pages[p][i].size());
            Put16(bytes, base + 8188 - 2 * (i + 1), offset);
        }
    }
    return {bytes};
}

void UpgradeOldVarChar(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    const smart_ptr<qmx::test::FieldTestTable> table(new qmx::test::FieldTestTable());
    const smart_ptr<qmx::ZVarChar> field(new qmx::ZVarChar(qmx::String("v")));
    try
    {
        field->FinishCreate(smart_ptr<qmx::I_Table>(table.get()), kVarChar, 0, nullptr);
        qmx::VarCharStorage& storage = dynamic_cast<qmx::VarCharStorage&>(*field->get_Storage());
        storage.Create();
        const smart_ptr<qmx::I_File> raw = storage.get_File()->get_FileStorage();
        if (size != 0)
            raw->Write(reinterpret_cast<const char*>(data), uint64_t(kHeader), static_cast<uint32_t>(size));
        field->Convert_20_23();
        qmx::VarCharFile& file = *field->get_VarCharFile();
        const uint32_t pages = file.get_LogicalPageCount();
        if (pages != 0 && file.GoToLogicalPage(pages))
        {
            std::vector<char> buffer(qmx::VarCharPage::kMaxValueLength);
            for (uint32_t id = 1, last = file.get_VarCharPage()->get_LastRecID(); id <= last; ++id)
                (void)file.ReadRecord(id, buffer.data(), static_cast<uint32_t>(buffer.size()));
        }
    }
    catch (const qmx::xException&)
    {
    }
    table->get_Record()->RemoveField(smart_ptr<qmx::I_FieldEx>(field.get()));
}

} // namespace

ZK_FUZZ_HARNESS(varchar_upgrade, UpgradeOldVarChar, OldFiles)
