// Shared set-up of the XML dump tests: the engine's strings and ICU converters, a
// disk SQL database in a scratch folder, dump files read and written as bytes, the
// table dumps written and loaded through the table dumper, and whole databases
// dumped and loaded through the database's Dump and LoadDump as UTF-8 text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/Factories.h"
#include "base/io/File_Posix.h"
#include "base/io/I_Location.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/text/DbFileNames.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/exchange/dump/Dumpable_XML_Table.h"
#include "engine/exchange/dump/Dumper_XML_Table.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "engine/storage/files/MakeNewFileIterator.h"
#include "tests/engine/database/IcuTestBinding.h"
#include "tests/engine/storage/VolumeTestKit.h"

namespace qmx
{
namespace test
{

// UTF-16LE bytes of ASCII text, and back (one char per unit, the low byte).
inline std::string Utf16Of(const std::string& ascii)
{
    std::string bytes;
    for (char c : ascii)
        bytes += {c, '\0'};
    return bytes;
}

inline std::string AsciiOf(const std::string& utf16)
{
    std::string ascii;
    for (size_t i = 0; i + 1 < utf16.size(); i += 2)
        ascii += utf16[i];
    return ascii;
}

inline std::string AsciiOf(const String& text)
{
    std::string ascii;
    for (int32_t i = 0; i < text.length(); ++i)
        ascii += static_cast<char>(text.charAt(i));
    return ascii;
}

// Text of 8-bit units, each taken as it is.
inline String FromAscii(const std::string& text)
{
    String out;
    for (char c : text)
        out += static_cast<UChar>(static_cast<unsigned char>(c));
    return out;
}

class XmlDumpTest : public VolumeFixture
{
protected:
    void SetUp() override
    {
        VolumeFixture::SetUp();
        InstallIcuServices();
        internal::RegisterStandardValues();
        SetDefaultExtentions();
    }

    void TearDown() override
    {
        mDatabase = nullptr;
        VolumeFixture::TearDown();
        InstallTestServices();
    }

    // A new disk database of the scratch folder.
    smart_ptr<zsql::SqlDatabase> CreateDatabase(const char* name = "dump.db")
    {
        const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_Disk);
        mDatabase = smart_ptr<zsql::SqlDatabase>(dynamic_cast<zsql::SqlDatabase*>(made.get()));
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf(name).c_str())));
        mDatabase->Create();
        return mDatabase;
    }

    smart_ptr<I_TableEx> NewTable(const String& name, ETableKind kind = ETableKind(0))
    {
        return smart_ptr<I_TableEx>(mDatabase->CreateTable(name, kind, kStorage_Default, 1));
    }

    // The file of the scratch folder, made empty when `create`, with an iterator at 0.
    smart_ptr<I_FileIterator> OpenFile(const char* name, bool create)
    {
        mFile = smart_ptr<I_File>(new File_Posix);
        mFile->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf(name).c_str())));
        if (create)
            mFile->Create();
        else
            mFile->Open();
        return MakeNewFileIterator(mFile, 1);
    }

    void CloseFile(const smart_ptr<I_FileIterator>& iterator)
    {
        iterator->Flush();
        mFile->Close();
        mFile = nullptr;
    }

    std::string ReadBytes(const char* name) const
    {
        std::ifstream in(PathOf(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void WriteBytes(const char* name, const std::string& bytes) const
    {
        std::ofstream(PathOf(name), std::ios::binary) << bytes;
    }

    // The table's dump as written into "table.xml"; an exception of the dump closes
    // the file and travels on.
    std::string DumpTable(const smart_ptr<I_TableEx>& table, EDumpData kind = kDumpStructureAndData,
                          bool formatted = true, OS_Type lineEnds = kOS_Unix, const char* encoding = "")
    {
        const smart_ptr<I_FileIterator> file = OpenFile("table.xml", true);
        try
        {
            const smart_ptr<Dumper_XML_Table> dumper(new Dumper_XML_Table(file, kind, formatted, lineEnds, encoding));
            dumper->DoDump(smart_ptr<I_Dumpable>(new Dumpable_XML_Table(table)));
        }
        catch (...)
        {
            CloseFile(file);
            throw;
        }
        CloseFile(file);
        return ReadBytes("table.xml");
    }

    // The table's dump as ASCII text (UTF-16LE, formatted with LF), signature left out.
    std::string DumpText(const smart_ptr<I_TableEx>& table, EDumpData kind = kDumpStructureAndData,
                         bool formatted = true)
    {
        return AsciiOf(DumpTable(table, kind, formatted, kOS_Unix, "").substr(2));
    }

    // Loads the bytes into the table through the table dumper.
    void LoadTable(const smart_ptr<I_TableEx>& table, const std::string& bytes, const char* encoding = "")
    {
        WriteBytes("load.xml", bytes);
        const smart_ptr<I_FileIterator> file = OpenFile("load.xml", false);
        try
        {
            const smart_ptr<Dumper_XML_Table> dumper(new Dumper_XML_Table(file, encoding));
            dumper->LoadDump(smart_ptr<I_Dumpable>(new Dumpable_XML_Table(table)));
        }
        catch (...)
        {
            mFile->Close();
            throw;
        }
        mFile->Close();
    }

    // Loads ASCII XML text, written as UTF-16LE with its signature.
    void LoadText(const smart_ptr<I_TableEx>& table, const std::string& xml)
    {
        LoadTable(table, "\xFF\xFE" + Utf16Of(xml));
    }

    smart_ptr<I_Location> Location(const char* name) const
    {
        return smart_ptr<I_Location>(CreateDiskLocation(PathOf(name).c_str()));
    }

    // A disk SQL database without location, neither created nor open.
    static smart_ptr<zsql::SqlDatabase> UncreatedDatabase()
    {
        const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_Disk);
        return smart_ptr<zsql::SqlDatabase>(dynamic_cast<zsql::SqlDatabase*>(made.get()));
    }

    // Runs UTF-8 text; a failure names the statement and its error code.
    static void Run(zsql::SqlDatabase& database, const std::string& text)
    {
        try
        {
            database.SqlExecute(String(text.c_str(), -1, "UTF-8"), smart_ptr<zsql::ValueList>());
        }
        catch (const xException& e)
        {
            ADD_FAILURE() << text << ": error 0x" << std::hex << e.get_ErrorCode();
            throw;
        }
    }

    // The database's XML dump (kind 2, formatted, LF), written into `name` as UTF-8,
    // without the signature.
    std::string DumpXml(I_Database& database, EDumpData data = kDumpStructureAndData, const char* name = "db.xml")
    {
        std::remove(PathOf(name).c_str());
        database.Dump(Location(name), 2, data, true, kOS_Unix, "UTF-8");
        const std::string bytes = ReadBytes(name);
        return bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
    }

    // UTF-8 XML text loaded through LoadDump (kind 2) from "in.xml"; a database
    // without location gets `location`.
    void LoadXml(I_Database& database, const std::string& xml, const char* location = "loaded.db")
    {
        WriteBytes("in.xml", xml);
        try
        {
            database.LoadDump(Location("in.xml"), Location(location), 2, "UTF-8");
        }
        catch (const xException& e)
        {
            ADD_FAILURE() << "LoadDump: error 0x" << std::hex << e.get_ErrorCode() << " "
                          << AsciiOf(e.get_Param(1));
            throw;
        }
    }

    smart_ptr<zsql::SqlDatabase> mDatabase;
    smart_ptr<I_File> mFile;
};

} // namespace test
} // namespace qmx
