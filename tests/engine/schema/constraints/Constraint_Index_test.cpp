// Index constraints over a RAM table: the field is indexed while one exists, and no
// record is ever refused by it; the several-field form does nothing.
#include <gtest/gtest.h>

#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "engine/index/I_Index.h"
#include "engine/schema/constraints/Constraint_Index.h"
#include "tests/engine/schema/tables/TableFixture.h"

namespace qmx
{
namespace test
{
namespace
{

using ConstraintIndexTest = TableFixture;

TEST_F(ConstraintIndexTest, TheFieldIsIndexedWhileTheConstraintExistsAndNoRecordIsRefused)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> f = AddLong(*table, u"f");
    // The equal values are there before the index, so building it has to cope with both existing
    // records and duplicates.
    AddRecords(*table, *f, {3, 3});
    ASSERT_FALSE(f->get_Indexed());

    const smart_ptr<PropertyContainer> properties(new PropertyContainer());
    // The field is named by the property, whereas a check finds its fields in its condition.
    properties->Add(smart_ptr<I_Property>(new Prop_Indexed(smart_ptr<I_Field>(f.get()))));
    const smart_ptr<I_Constraint> index = table->CreateConstraint(u"I_f", kConstraint_Index, true, properties);
    EXPECT_EQ(kConstraint_Index, index->get_Kind());
    EXPECT_TRUE(f->get_Indexed());
    // The argument false asks for the index without creating one, as the null result of the same
    // call after the drop shows.
    ASSERT_TRUE(f->get_Storage()->get_IndexFile(false)) << "the index is built";

    AddRecords(*table, *f, {3});
    ASSERT_TRUE(table->put_RecID(1));
    Set(*f, 4, kForUpdate);
    table->UpdateRecord(1);
    table->DeleteRecord(2);
    // Two records, one added and one deleted leave 2.
    EXPECT_EQ(2u, table->get_RecordCount()) << "repeated values are no concern of an index";

    table->DropConstraint(index);
    EXPECT_FALSE(f->get_Indexed());
    EXPECT_FALSE(f->get_Storage()->get_IndexFile(false)) << "the index is dropped";
}

TEST_F(ConstraintIndexTest, AnIndexOverSeveralFieldsLeavesItsFieldsAlone)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> a = AddLong(*table, u"a"), b = AddLong(*table, u"b");
    const smart_ptr<FieldArray> fields(new FieldArray(2, true));
    fields->AddItem(smart_ptr<I_Field>(a.get()));
    fields->AddItem(smart_ptr<I_Field>(b.get()));
    // Built directly and then attached by hand, since the test wants the several-field class
    // itself.
    const smart_ptr<I_Constraint> index(new Constraint_Index_N(String(u"I_ab"), kConstraintLevel_Table, fields, true));
    table->AppendConstraint(index);
    table->AddConstraint(index);

    EXPECT_EQ(kConstraint_Index, index->get_Kind());
    // The constraint still answers for its fields even though it does not index them.
    EXPECT_TRUE(index->get_DependOn(smart_ptr<const I_FieldEx>(b.get())));
    EXPECT_FALSE(a->get_Indexed());
    EXPECT_FALSE(b->get_Indexed());
    // Repeated values in a are accepted, and dropping the constraint afterwards leaves both
    // records in place.
    AddRecords(*table, *a, {1, 1});
    table->DropConstraint(index);
    EXPECT_EQ(2u, table->get_RecordCount());
    EXPECT_EQ(0u, table->get_ConstraintCount());
}

} // namespace
} // namespace test
} // namespace qmx
