// A disk SQL database with the real catalogue in the test's scratch folder: created
// before each test, closed after it, and opened again by Reopen.
#pragma once

#include <gtest/gtest.h>

#include "base/io/I_Location.h"
#include "base/object/smart_ptr.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "tests/engine/schema/catalogue/CatalogueTestKit.h"

namespace qmx
{
namespace test
{

class SqlDiskTest : public CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        Open(true);
    }
    void TearDown() override
    {
        mDatabase->Close();
        mDatabase = nullptr;
        CatalogueFixture::TearDown();
    }

    void Reopen()
    {
        mDatabase->Close();
        Open(false);
    }

    smart_ptr<zsql::SqlDatabase> mDatabase;

private:
    void Open(bool create)
    {
        const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_Disk);
        mDatabase = smart_ptr<zsql::SqlDatabase>(dynamic_cast<zsql::SqlDatabase*>(made.get()));
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf("sql").c_str())));
        if (create)
            mDatabase->Create();
        else
            mDatabase->Open();
    }
};

} // namespace test
} // namespace qmx
