// The delimited text importer over arbitrary file bytes, into a table of Long,
// String, Double and Date columns, and the analysis of the same file. Values that
// do not parse, records refused and undecodable bytes are normal outcomes; the
// importer must end, and every record it reports as added must be in the table.
//
// Input layout:
//   byte 0   bit 0: the file has a column header; bits 1-2: index into kEncodings
//   byte 1   index into kDelimiters (modulo its size)
//   rest     the file
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/Factories.h"
#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/sets/ArraySet.h"
#include "base/text/String.h"
#include "base/values/TypeCodes.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/exchange/Importer_Text.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "tests/fuzz/FuzzHarness.h"
#include "tests/support/MemorySchema.h"

namespace
{

using namespace qmx;

const char* const kEncodings[] = {"UTF-8", "UTF-16", "ISO-8859-1", "UTF-16BE"};
const struct
{
    const char* field;
    const char* record;
} kDelimiters[] = {{",", "\r\n"}, {";;", "\n"}, {"\t", "|"}, {"", ""}, {"\"", "\\"}};

struct Target
{
    smart_ptr<zsql::SqlDatabase> database;
    smart_ptr<test::MemorySchema> schema;
    smart_ptr<I_TableEx> table;
};

Target& TheTable()
{
    static Target target = [] {
        Target made;
        const smart_ptr<zsql::I_SqlDatabase> database = zsql::CreateSqlDatabase(kStorage_RAM);
        made.database = dynamic_cast<zsql::SqlDatabase*>(database.get());
        made.schema = new test::MemorySchema(made.database.get());
        made.database->put_Location(smart_ptr<I_Location>(CreateDiskLocation("text_import_fuzz.db")));
        made.database->Create();
        made.table = made.database->CreateTableEx(String("t"), kTblPermanent, kStorage_Default, 1);
        made.table->CreateField(String("l"), kTypeLong, kFldNullable, nullptr);
        made.table->CreateField(String("s"), kTypeString, kFldNullable, nullptr);
        made.table->CreateField(String("d"), kTypeDouble, kFldNullable, nullptr);
        made.table->CreateField(String("dt"), kTypeDate, kFldNullable, nullptr);
        return made;
    }();
    return target;
}

smart_ptr<const I_PropertyContainer> Settings(uint8_t flags, uint8_t delimiters)
{
    const smart_ptr<PropertyContainer> properties(new PropertyContainer());
    const auto add = [&properties](const char* key, const char* value) {
        smart_ptr<I_Property> property(CreateProperty(kPropertyString, String(key)));
        property->put_String(String(value));
        properties->Add(property);
    };
    const auto& pair = kDelimiters[delimiters % (sizeof(kDelimiters) / sizeof(kDelimiters[0]))];
    add("FieldDelimiter", pair.field);
    add("RecordDelimiter", pair.record);
    add("Encoding", kEncodings[(flags >> 1) & 3]);
    smart_ptr<I_Property> header(CreateProperty(kPropertyBoolean, String("HasColumnHeader")));
    header->put_Boolean((flags & 1) != 0);
    properties->Add(header);
    return smart_ptr<const I_PropertyContainer>(properties.get());
}

void ImportText(const uint8_t* data, size_t size)
{
    fuzz::InitializeEngine();
    if (size < 2)
        return;
    static const std::string path = "/tmp/zk_text_import_" + std::to_string(getpid()) + ".txt";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 2), static_cast<std::streamsize>(size - 2));
    Target& target = TheTable();
    target.table->DeleteAllRecords(nullptr);
    const smart_ptr<I_Location> location(CreateDiskLocation(path.c_str()));
    const smart_ptr<const I_PropertyContainer> settings = Settings(data[0], data[1]);
    const WarningsOff quiet;
    try
    {
        smart_ptr<I_Importer> importer(CreateTextImporter(target.table, location, settings));
        importer->MakeAnalyze();
        // Each call that answers true has read one record delimiter, so the calls
        // are bounded by the file's length.
        size_t calls = 0;
        while (importer->ImportOneRecord())
            if (++calls > size)
                fuzz::Finding("more lines than bytes");
        if (importer->get_AffectedRecords()->get_Count() != target.table->get_RecordCount())
            fuzz::Finding("records reported as added are not in the table");
        smart_ptr<I_Importer> analyser(CreateTextImporter(nullptr, location, settings));
        analyser->MakeAnalyze();
        if (analyser->get_ColumnCount() > size)
            fuzz::Finding("more columns than bytes");
    }
    catch (const xException&)
    {
    }
}

std::vector<fuzz::Bytes> Seeds()
{
    std::vector<fuzz::Bytes> seeds;
    const auto add = [&seeds](uint8_t flags, uint8_t delimiters, const std::string& text) {
        fuzz::Bytes bytes{flags, delimiters};
        bytes.insert(bytes.end(), text.begin(), text.end());
        seeds.push_back(bytes);
    };
    add(1, 0, "\"l\",\"s\",\"d\",\"dt\"\r\n1,\"a,\\\"b\",1.5,2024-02-29\r\n,,,\r\nx,\"\",NULL,\r\n");
    add(0, 1, "\xEF\xBB\xBF" "2;;\"\xE2\x82\xAC \xE6\x97\xA5\";;-0.5\n3;;\"open");
    add(2, 2, std::string("\xFF\xFE" "4\0\t\0\"\0x\0\"\0|\0", 14));
    return seeds;
}

} // namespace

ZK_FUZZ_HARNESS(text_import, ImportText, Seeds)
