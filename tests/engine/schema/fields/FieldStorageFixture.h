// The fixture of the per-field storage and storage master tests: the page caches of
// the volume tests, the standard value classes and a RAM table fixture; volumes made
// through it are closed before the caches go.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "base/values/ValueFactory.h"
#include "tests/engine/storage/VolumeTestKit.h"
#include "tests/support/FieldTestTable.h"

namespace qmx
{
namespace test
{

class FieldStorageFixture : public VolumeFixture
{
protected:
    void SetUp() override
    {
        VolumeFixture::SetUp();
        internal::RegisterStandardValues();
        table = smart_ptr<FieldTestTable>(new FieldTestTable());
    }

    // The fields go first, then the table and the volumes, then the caches.
    void TearDown() override
    {
        ReleaseFields();
        table = nullptr;
        for (smart_ptr<I_Volume>& volume : volumes)
            volume->Close();
        volumes.clear();
        VolumeFixture::TearDown();
    }

    virtual void ReleaseFields() = 0;

    // A fresh fixture for the next case of a table of cases.
    void Restart()
    {
        TearDown();
        SetUp();
    }

    // A new volume file of the test's folder.
    smart_ptr<I_Volume> AddVolume(const char* name, bool bigEndian = false)
    {
        volumes.push_back(NewVolume(PathOf(name), 0x8000, bigEndian));
        return volumes.back();
    }

    smart_ptr<FieldTestTable> table;
    std::vector<smart_ptr<I_Volume>> volumes;
};

} // namespace test
} // namespace qmx
