// The fixture of SQL tests over databases of the engine: the volume kit's page
// caches and folder, ICU's text services, the standard value classes and the default
// file extensions; the plain test services come back after each test.
#pragma once

#include "base/io/I_Location.h"
#include "base/object/smart_ptr.h"
#include "base/text/DbFileNames.h"
#include "base/values/ValueFactory.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "tests/engine/database/IcuTestBinding.h"
#include "tests/engine/storage/VolumeTestKit.h"

namespace qmx
{
namespace test
{

class SqlServicesFixture : public VolumeFixture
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
        VolumeFixture::TearDown();
        InstallTestServices();
    }

    // An SQL database on disk in the test's folder, made anew or opened.
    smart_ptr<zsql::SqlDatabase> DiskSqlDatabase(const char* name, bool create)
    {
        const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_Disk);
        smart_ptr<zsql::SqlDatabase> database(dynamic_cast<zsql::SqlDatabase*>(made.get()));
        database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf(name).c_str())));
        if (create)
            database->Create();
        else
            database->Open();
        return database;
    }
};

} // namespace test
} // namespace qmx
