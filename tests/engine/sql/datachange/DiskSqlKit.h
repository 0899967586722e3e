// A SQL database on disk, made anew for each test, run with bound values: the
// fixture of the data-change tests that go through the whole statement path.
#pragma once

#include <initializer_list>

#include "base/io/I_Location.h"
#include "base/text/DbFileNames.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "tests/engine/database/IcuTestBinding.h"
#include "tests/engine/storage/VolumeTestKit.h"

namespace qmx
{
namespace test
{

// The values bound to one run of a statement, in order.
inline smart_ptr<zsql::ValueList> Bound(std::initializer_list<smart_ptr<I_Value>> values)
{
    smart_ptr<zsql::ValueList> list(new zsql::ValueList(4, true));
    for (const smart_ptr<I_Value>& value : values)
        list->AddItem(value);
    return list;
}

class DiskSqlFixture : public VolumeFixture
{
protected:
    // Makes the database in the file `name` of the test's folder.
    void CreateDatabase(const char* name)
    {
        InstallIcuServices();
        internal::RegisterStandardValues();
        SetDefaultExtentions();
        const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_Disk);
        mDatabase = smart_ptr<zsql::SqlDatabase>(dynamic_cast<zsql::SqlDatabase*>(made.get()));
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf(name).c_str())));
        mDatabase->Create();
    }

    void TearDown() override
    {
        mDatabase->Close();
        mDatabase = nullptr;
        VolumeFixture::TearDown();
        InstallTestServices();
    }

    void Run(const char* text, const smart_ptr<zsql::ValueList>& values = smart_ptr<zsql::ValueList>())
    {
        mDatabase->SqlExecute(String(text), values);
    }

    smart_ptr<zsql::SqlDatabase> mDatabase;
};

} // namespace test
} // namespace qmx
