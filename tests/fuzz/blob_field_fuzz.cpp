// BLOB and Text fields over damaged files: every record's value read through the
// field (its size allocated from the chain's header), the field diagnosed, a record
// rewritten, one deleted and the segment file compacted.
//
// Input: byte 0 the kind (bit 0: compressed, bit 1: a Text field, else BLOB), byte 1
// the record count n (at most 64), then the column (n u32 first segments) and the
// rest, the segment file as it lies on disk. Seeds: files made by the fields' own
// code, plain and compressed.
#include <cstring>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/Enumerations.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/interfaces/I_Record.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/MakeNewField.h"
#include "engine/schema/fields/ZText.h"
#include "engine/storage/volumes/FilesTableEmb.h"
#include "engine/storage/volumes/SegmentFile.h"
#include "tests/fuzz/FuzzHarness.h"
#include "tests/fuzz/FuzzStorage.h"
#include "tests/support/FieldTestTable.h"

namespace
{

using qmx::smart_ptr;

constexpr uint32_t kMaxRecords = 64;
constexpr uint16_t kFieldID = 1;
constexpr auto kKeepPrevious = qmx::kValueAccess_ForChange;

uint32_t TypeOf(uint8_t kind)
{
    return kind & 2 ? 24 : 23;
}

// A field of the kind over the table, its files those the table already holds.
smart_ptr<qmx::ZBlob> MakeField(qmx::test::FieldTestTable& table, uint8_t kind)
{
    const smart_ptr<qmx::PropertyContainer> properties(new qmx::PropertyContainer());
    properties->Add(smart_ptr<qmx::I_Property>(new qmx::Prop_SegmentSize(128)));
    smart_ptr<qmx::ZBlob> field(dynamic_cast<qmx::ZBlob*>(qmx::MakeNewField(qmx::String("f"), TypeOf(kind))));
    field->FinishCreate(smart_ptr<qmx::I_Table>(&table), TypeOf(kind), kind & 1 ? qmx::kFldCompressed : 0,
                        properties);
    return field;
}

void ReadFields(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    qmx::internal::RegisterStandardValues();
    if (size < 2)
        return;
    const uint8_t kind = data[0];
    const uint32_t records = data[1] % (kMaxRecords + 1);
    if (size < 2 + 4 * size_t(records))
        return;
    const smart_ptr<qmx::test::FieldTestTable> table(new qmx::test::FieldTestTable());
    qmx::test::FieldTestStorage& storage = table->get_TestStorage();
    storage.put_File(qmx::kEmbFile_Table, kFieldID, smart_ptr<qmx::I_File>(qmx::fuzz::RamFile(data + 2, 4 * records).get()));
    const size_t column = 2 + 4 * size_t(records);
    storage.put_File(qmx::kEmbFile_Blob, kFieldID,
                     smart_ptr<qmx::I_File>(qmx::fuzz::RamFile(data + column, size - column).get()));
    storage.put_PhysicalRecordCount(records);
    try
    {
        const smart_ptr<qmx::ZBlob> field = MakeField(*table, kind);
        field->get_Storage()->Open();
        for (uint32_t recId = 1; recId <= records; ++recId)
        {
            try
            {
                table->get_Record()->put_RecID(recId);
                field->ReadValue(recId);
                (void)field->get_DataSize();
                (void)field->get_Value()->get_ByteLength();
            }
            catch (const qmx::xException&)
            {
            }
        }
        qmx::String report;
        (void)field->Diagnose(qmx::fuzz::ReportTo(report), qmx::kVerbose_VeryHigh);
        if (records != 0)
        {
            table->get_Record()->put_RecID(1);
            field->ReadValue(1);
            field->WriteData("rewritten", 9);
            field->WriteValue(1);
            field->OnDeleteRecord(records);
            (void)field->Compact(4);
        }
    }
    catch (const qmx::xException&)
    {
    }
}

std::vector<qmx::fuzz::Bytes> Fields()
{
    qmx::fuzz::InitializeEngine();
    qmx::internal::RegisterStandardValues();
    std::vector<qmx::fuzz::Bytes> seeds;
    for (const uint8_t kind : {0, 1, 2, 3})
    {
        const smart_ptr<qmx::test::FieldTestTable> table(new qmx::test::FieldTestTable());
        const smart_ptr<qmx::ZBlob> field = MakeField(*table, kind);
        field->get_Storage()->Create();
        const uint32_t lengths[] = {0, 10, 300, 5000};
        table->put_RecordCount(4);
        for (uint32_t recId = 1; recId <= 4; ++recId)
        {
            table->get_Record()->put_RecID(recId);
            field->ReadValue(recId);
            const std::string bytes(2 * lengths[recId - 1], static_cast<char>('a' + recId));
            field->WriteData(bytes.data(), static_cast<uint32_t>(bytes.size()));
            field->WriteValue(recId);
            field->put_IsDirty(false);
        }
        qmx::fuzz::Bytes seed = {kind, 4};
        const smart_ptr<qmx::I_File> columnFile = table->get_TestStorage().get_FileOf(qmx::kEmbFile_Table, kFieldID);
        const smart_ptr<qmx::I_File> segmentFile = table->get_TestStorage().get_FileOf(qmx::kEmbFile_Blob, kFieldID);
        for (const smart_ptr<qmx::I_File>& file : {columnFile, segmentFile})
        {
            std::vector<char> bytes(static_cast<size_t>(file->get_Length()));
            if (!bytes.empty())
                file->Read(bytes.data(), uint64_t(0), static_cast<uint32_t>(bytes.size()));
            seed.insert(seed.end(), bytes.begin(), bytes.end());
        }
        seeds.push_back(seed);
    }
    return seeds;
}

} // namespace

ZK_FUZZ_HARNESS(blob_field, ReadFields, Fields)
