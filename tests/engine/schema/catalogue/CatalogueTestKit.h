// A disk database with the real schema catalogue in a scratch folder, and reading
// helpers over the catalogue's two system tables.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/object/I_Field.h"
#include "base/text/DbFileNames.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/database/Database_imp.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/I_SchemaStorable_Impl.h"
#include "engine/schema/catalogue/Schema_OnSysTables.h"
#include "engine/schema/catalogue/SysItem.h"
#include "engine/schema/catalogue/SysItemDescription.h"
#include "tests/engine/storage/VolumeTestKit.h"

namespace qmx
{
namespace test
{

// A schema object of a given kind whose hooks a test fills in.
class StorableObject : public I_SchemaStorable_Impl
{
    QMX_IMPLEMENT_UNKNOWN

public:
    StorableObject(I_SchemaStorable* parent, SysItemKind kind) : I_SchemaStorable_Impl(parent, kind) {}

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)}, {0, 0}};
        return table;
    }

    smart_ptr<I_SchemaStorable> CreateElementInstance(SysItemKind kind, uint32_t itemId) override
    {
        return mMakeChild ? mMakeChild(kind, itemId) : nullptr;
    }
    void ReadProperties() override
    {
        if (mOnRead)
            mOnRead(*this);
    }
    // The children of one kind when a test names it, else the custom properties.
    void ReadElements() override
    {
        if (mChildKind != kSysItem_None)
            mChildrenFound = Create_ChildElements_Instances(mChildKind);
        else
            I_SchemaStorable_Impl::ReadElements();
    }

    std::function<smart_ptr<I_SchemaStorable>(SysItemKind, uint32_t)> mMakeChild;
    std::function<void(StorableObject&)> mOnRead;
    SysItemKind mChildKind = kSysItem_None;
    uint32_t mChildrenFound = 0;
};

class CatalogueFixture : public VolumeFixture
{
protected:
    void SetUp() override
    {
        VolumeFixture::SetUp();
        internal::RegisterStandardValues();
        SetDefaultExtentions();
    }

    // A database object over `name` in the scratch folder, not yet created or opened.
    smart_ptr<Database> MakeDatabase(const char* name) const
    {
        smart_ptr<Database> database(new Database(kStorage_Disk));
        database->FinishConstruction();
        database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf(name).c_str())));
        return database;
    }

    smart_ptr<Database> NewDatabase(const char* name) const
    {
        smart_ptr<Database> database = MakeDatabase(name);
        database->Create();
        return database;
    }

    static Schema_OnSysTables& Catalogue(const Database& database)
    {
        return dynamic_cast<Schema_OnSysTables&>(*database.get_Schema());
    }

    // The value of field `field` of record `recId` of a catalogue table.
    static smart_ptr<I_Value> ValueAt(const smart_ptr<I_TableEx>& table, uint32_t recId, const char* field)
    {
        EXPECT_TRUE(table->put_RecID(recId)) << recId;
        return table->get_Field(String(field))->get_Value();
    }

    static uint32_t ULongAt(const smart_ptr<I_TableEx>& table, uint32_t recId, const char* field)
    {
        return ValueAt(table, recId, field)->get_ULong();
    }

    static std::string TextAt(const smart_ptr<I_TableEx>& table, uint32_t recId, const char* field)
    {
        return Utf8(ValueAt(table, recId, field)->get_String(-1));
    }
};

} // namespace test
} // namespace qmx
