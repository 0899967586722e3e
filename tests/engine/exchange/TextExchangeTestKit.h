// Shared set-up of the text import and export tests: an SQL database in RAM with
// the standard exchange kinds registered, a scratch folder for the files, and the
// reading and writing of those files as bytes.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/io/PropertyContainer.h"
#include "base/io/Factories.h"
#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/exchange/ExchangeRegistry.h"
#include "engine/interfaces/I_TableEx.h"
#include "tests/engine/sql/frontend/SqlRunTestKit.h"
#include "tests/support/MemorySchema.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace test
{

// UTF-8 bytes of UTF-16 text.
inline std::string Utf8Of(const String& text)
{
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i)
    {
        uint32_t c = text.charAt(i);
        // Joins a surrogate pair and steps over its second unit: D83D DE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = 0x1F600. A high surrogate that ends the text has no partner and takes
        // the three-byte form below.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.length())
            c = 0x10000 + ((c - 0xD800) << 10) + (text.charAt(++i) - 0xDC00);
        // The size of the code point picks one to four bytes, six bits in each byte after the
        // first: U+20AC becomes E2 82 AC.
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800)
            out += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
        else if (c < 0x10000)
            out += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (c & 0x3F))};
        else
            out += {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                    static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    return out;
}

// One column of a record as text: "<NULL>" for NULL, else the value's own text
// in UTF-8.
inline std::string ColumnText(const I_Value& value)
{
    // The marker keeps NULL apart from an empty text, which gives "", so comparing rows also
    // compares their NULLs.
    return value.get_IsNull() ? "<NULL>" : Utf8Of(value.get_String(-1));
}

using Rows = std::vector<std::vector<std::string>>;

// Every record of the table, column by column, from the first record.
inline Rows RowsOf(I_Table& table)
{
    Rows rows;
    // Moves the table's own current record and leaves it past the last one; a caller that needs a
    // position must set it again. An empty table gives no rows.
    for (bool more = table.FirstRecord(); more; more = table.NextRecord())
    {
        std::vector<std::string> row;
        // Fields are numbered from 1, so the last index equals the field count.
        for (uint16_t i = 1; i <= table.get_FieldCount(); ++i)
            row.push_back(ColumnText(*table.get_Field(i)->get_Value()));
        rows.push_back(row);
    }
    return rows;
}

// UTF-16 text from UTF-8 bytes.
inline String FromUtf8(const std::string& text)
{
    String out;
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        // The lead byte alone gives the length of the sequence, so the input has to be well-formed
        // UTF-8. For E2 82 AC, n is 3 and the lead contributes its low four bits.
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        uint32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        // The bound on the text size keeps a sequence cut off at the end from reading past it.
        for (int k = 1; k < n && i + k < text.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += n;
        // Code points beyond 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
        // which gives D83D and DE00.
        if (c >= 0x10000)
        {
            out += static_cast<UChar>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<UChar>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
            out += static_cast<UChar>(c);
    }
    return out;
}

// Base of the exchange fixtures: SQL goes in through Execute, tables are fetched with Find, and
// files in the scratch folder are named by their bare file name.
class TextExchangeTest : public SqlRunTest
{
protected:
    void SetUp() override
    {
        SqlRunTest::SetUp();
        ASSERT_TRUE(mFolder.ok());
        // Repeated for each test because the maps belong to the process and another fixture may
        // have emptied them. Kinds already present are left as they are.
        RegisterStandardExporters();
        RegisterStandardImporters();
        mSchema = new MemorySchema(mDatabase.get());
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation("exchange.db")));
        mDatabase->Create();
    }

    void Execute(const std::string& text)
    {
        // The statement is converted from UTF-8, so literals such as '€' reach the table as
        // UTF-16. The null list means no parameters.
        mDatabase->SqlExecute(FromUtf8(text), smart_ptr<zsql::ValueList>());
    }

    // Walks the tables and compares names exactly, case included. Returns null when none matches,
    // so callers assert the result before using it.
    smart_ptr<I_TableEx> Find(const char* name) const
    {
        // Holds warnings off until the function returns.
        const WarningsOff quiet;
        for (uint32_t i = 1; i <= mDatabase->get_Tables()->get_Count(); ++i)
            if (Narrow(mDatabase->get_Tables()->get_ItemAt(i)->get_Name()) == name)
                return mDatabase->get_Tables()->get_ItemAt(i);
        return nullptr;
    }

    std::string Path(const char* name) const { return mFolder.get_Path() + "/" + name; }
    smart_ptr<I_Location> Location(const char* name) const
    {
        return smart_ptr<I_Location>(CreateDiskLocation(Path(name).c_str()));
    }

    std::string ReadBytes(const char* name) const
    {
        // Binary mode keeps signatures and "\r\n" as they lie on disk. A file that cannot be
        // opened reads as an empty string.
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void WriteBytes(const char* name, const std::string& bytes) const
    {
        // Replaces any earlier content; the temporary stream has closed the file when the
        // statement ends, so an import can follow at once.
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }

    // Settings; a null text leaves the key out.
    static smart_ptr<const I_PropertyContainer> Settings(const char* field, const char* record,
                                                         const char* encoding, bool header)
    {
        const smart_ptr<PropertyContainer> properties(new PropertyContainer());
        const auto add = [&properties](const char* key, const char* value) {
            // Leaving the key out lets a test exercise the importer's and exporter's own default,
            // which an empty text would not do.
            if (!value)
                return;
            smart_ptr<I_Property> property(CreateProperty(kPropertyString, String(key)));
            // Values pass through UTF-8 decoding, so a delimiter may be any character and of any
            // length.
            property->put_String(FromUtf8(value));
            properties->Add(property);
        };
        add("FieldDelimiter", field);
        add("RecordDelimiter", record);
        add("Encoding", encoding);
        smart_ptr<I_Property> flag(CreateProperty(kPropertyBoolean, String("HasColumnHeader")));
        // Unlike the texts, the flag is always present, also when false.
        flag->put_Boolean(header);
        properties->Add(flag);
        // The returned pointer takes hold of the container while the local one still does, so it
        // survives the return.
        return smart_ptr<const I_PropertyContainer>(properties.get());
    }

    ScratchFolder mFolder{"textexchange"};
    // Destroyed before the inherited mDatabase, whose raw pointer it was given.
    smart_ptr<MemorySchema> mSchema;
};

} // namespace test
} // namespace qmx
