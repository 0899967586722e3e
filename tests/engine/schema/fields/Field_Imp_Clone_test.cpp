// Clones of a table's fields in another table: the shared per-field storage, the
// methods chosen for clones of the RecID and OID pseudo-fields, the value types of
// the clones and the lifetime of the shared files.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/interfaces/I_FldStorage.h"
#include "engine/storage/files/I_LogicalFile.h"
#include "engine/interfaces/I_Record.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/Field_Imp.h"
#include "engine/schema/fields/MakeNewField.h"
#include "tests/engine/schema/tables/TableFixture.h"

namespace qmx
{
namespace
{

constexpr uint32_t kTypeULong = 9;
constexpr uint32_t kTypeLLong = 10;
constexpr uint32_t kTypeObjectPtr = 30;

// Holds a source table with the three prices 10, 20 and 30 in records 1 to 3, and a result table
// without columns of its own that receives the clones.
class FieldCloneTest : public test::TableFixture
{
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        source = MakeTable(u"Src");
        price = AddLong(*source, u"Price");
        AddRecords(*source, *price, {10, 20, 30});
        result = MakeTable(u"Res");
    }

    // The name may be that of a column or of a pseudo-field such as RecID, since the source
    // table's look-up finds both.
    smart_ptr<I_FieldEx> Clone(const char16_t* name)
    {
        return smart_ptr<I_FieldEx>(CloneField(source->get_Field(String(name)), smart_ptr<I_Table>(result.get())));
    }

    smart_ptr<Table> source;
    smart_ptr<Table> result;
    smart_ptr<I_FieldEx> price;
};

TEST_F(FieldCloneTest, ClonesOfThePseudoFieldsReadTheSourcesRecIDAndOID)
{
    const smart_ptr<I_FieldEx> recId = Clone(u"RecID");
    const smart_ptr<I_FieldEx> oid = Clone(u"OID");

    EXPECT_EQ(recId->get_Type(), kTypeULong);
    EXPECT_EQ(oid->get_Type(), kTypeLLong);
    // Only the RecID clone marks the storage it shares with the source.
    EXPECT_TRUE(recId->get_Storage()->get_Flags() & kFldRecIDHolder);
    EXPECT_FALSE(oid->get_Storage()->get_Flags() & kFldRecIDHolder);
    EXPECT_EQ(recId->get_Storage().get(), FieldEx(source->get_Field(String(u"RecID")))->get_Storage().get());

    recId->ReadValue(3);
    EXPECT_EQ(recId->get_Value()->get_ULong(), 3u);
    oid->ReadValue(2);
    // An OID carries the table ID in its upper 32 bits and the record number in the lower ones:
    // table 5 and record 2 would give 0x500000002.
    const int64_t expected = (int64_t(source->get_ID()) << 32) | 2;
    EXPECT_EQ(oid->get_Value()->get_LLong(), expected);
    EXPECT_EQ(oid->get_Value()->get_LLong() >> 32, source->get_ID());
}

TEST_F(FieldCloneTest, AClonedColumnSharesTheStorageAndJoinsTheTable)
{
    // Set before cloning, because the clone takes the index over from its source at that moment.
    price->put_JoinColumnIndex(2);
    const smart_ptr<I_FieldEx> clone = Clone(u"Price");

    EXPECT_TRUE(AreBrothers(clone.get(), price.get()));
    EXPECT_EQ(clone->get_Brother().get(), price.get());
    EXPECT_EQ(clone->get_JoinColumnIndex(), 2u);
    EXPECT_EQ(result->get_Field(String(u"Price")).get(), static_cast<I_Field*>(clone.get()));
    // The value was written through price, so 20 here shows that the clone reads the same column
    // file.
    clone->ReadValue(2);
    EXPECT_EQ(clone->get_Value()->get_Long(), 20);
}

TEST_F(FieldCloneTest, DestroyingACloneLeavesTheSourcesFilesOpen)
{
    {
        smart_ptr<I_FieldEx> clone = Clone(u"Price");
        // The result table's record refers to the clone as well, so it has to let go before the
        // end of this block can destroy the object.
        result->get_Record()->RemoveField(smart_ptr<I_FieldEx>(clone.get()));
    }
    const smart_ptr<I_FldStorage> storage = price->get_Storage();
    // The shared storage must still name the source as its field; had the clone's end detached it,
    // the read of record 3 below would have nothing to rely on.
    EXPECT_EQ(storage->get_Field().get(), price.get());
    ASSERT_TRUE(storage->get_File());
    EXPECT_TRUE(storage->get_File()->get_IsOpen());
    price->ReadValue(3);
    EXPECT_EQ(price->get_Value()->get_Long(), 30);
}

TEST_F(FieldCloneTest, AnObjectPtrCloneReadsUnsignedLongValues)
{
    // No field class of its own yet: an Unsigned Long field holding ObjectPtr values.
    const smart_ptr<I_FieldEx> pointer(MakeNewField(String(u"Ptr"), kTypeULong));
    // The class was chosen by the Unsigned Long code, while the type given here is ObjectPtr, so
    // class and value type differ on purpose.
    pointer->FinishCreate(smart_ptr<I_Table>(source.get()), kTypeObjectPtr, kFldNullable, nullptr);
    ASSERT_EQ(pointer->get_Value()->get_Type(), kTypeObjectPtr);

    const smart_ptr<I_FieldEx> clone(
        CloneField(smart_ptr<const I_Field>(pointer.get()), smart_ptr<I_Table>(result.get())));

    // The clone's value falls back to Unsigned Long instead of keeping ObjectPtr, but the nullable
    // flag is carried over.
    EXPECT_EQ(clone->get_Value()->get_Type(), kTypeULong);
    EXPECT_TRUE(clone->get_Value()->get_IsNullable());
}

} // namespace
} // namespace qmx
