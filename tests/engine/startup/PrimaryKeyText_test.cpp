// A table's primary key as text and the single-field primary key test.
#include "engine/startup/PrimaryKeyText.h"

#include <vector>

#include <gtest/gtest.h>

#include "base/values/ValueFactory.h"
#include "tests/engine/schema/tables/TableTestKit.h"
#include "tests/support/FakeFieldEx.h"
#include "tests/support/FakeTableEx.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace test
{
namespace
{

// A constraint over the given fields, in order.
class KeyConstraint : public StubConstraint
{
public:
    KeyConstraint(const char* name, EConstraintKind kind, std::vector<smart_ptr<I_FieldEx>> fields)
        : StubConstraint(name, kind, nullptr), mFields(std::move(fields))
    {
    }
    // Places start at 1: index 1 reads mFields[0]. Index 0 wraps to a huge unsigned number, so
    // at() throws instead of reading outside the vector.
    smart_ptr<I_FieldEx> get_Field(uint16_t index) const override { return mFields.at(index - 1u); }
    uint16_t get_FieldCount() const override { return static_cast<uint16_t>(mFields.size()); }

private:
    std::vector<smart_ptr<I_FieldEx>> mFields;
};

// A table whose I_Constrainable side lists the constraints given.
class KeyedTable : public FakeTableEx, public I_Constrainable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    using FakeTableEx::FakeTableEx;
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // Each interface is listed with its own offset, since the I_Constrainable part lies
        // elsewhere in the object than the table part. The last row of zeros ends the list.
        static const INTERFACE_ITEM table[] = {{IID_I_Table, OffsetOf<I_Table>(this)},
                                               {IID_I_TableEx, OffsetOf<I_TableEx>(this)},
                                               {IID_I_Constrainable, OffsetOf<I_Constrainable>(this)},
                                               {0, 0}};
        return table;
    }

    uint16_t get_ConstraintCount() const override { return static_cast<uint16_t>(mConstraints.size()); }
    smart_ptr<I_Constraint> get_Constraint(uint16_t index) const override { return mConstraints.at(index - 1u); }
    smart_ptr<I_Constraint> get_Constraint(const String&) const override
    {
        // The constraint members that the tests have no use for end in UnexpectedCall, so code
        // that starts to rely on one shows up here.
        UnexpectedCall("KeyedTable::get_Constraint");
    }
    void Block_ConstraintsArray(bool) override { UnexpectedCall("KeyedTable::Block_ConstraintsArray"); }
    void AddConstraint(smart_ptr<I_Constraint>) override { UnexpectedCall("KeyedTable::AddConstraint"); }
    // The only way to fill the list; the order of the calls becomes the 1-based order that
    // get_Constraint reads.
    void AppendConstraint(smart_ptr<I_Constraint> constraint) override { mConstraints.push_back(constraint); }
    void DropConstraint(const String&) override { UnexpectedCall("KeyedTable::DropConstraint"); }
    void DropConstraint(smart_ptr<I_Constraint>) override { UnexpectedCall("KeyedTable::DropConstraint"); }
    void Refresh() override { UnexpectedCall("KeyedTable::Refresh"); }

private:
    std::vector<smart_ptr<I_Constraint>> mConstraints;
};

class PrimaryKeyTextTest : public ::testing::Test
{
protected:
    PrimaryKeyTextTest()
    {
        InstallTestServices();
        // Has to run before Field is used, because Field makes a value through the registered
        // factories.
        internal::RegisterStandardValues();
    }

    // IsPrimaryKey is given a field and no table, so the table passed here is its way to the
    // constraints. It goes in as a raw pointer, and each test holds the table in a smart pointer
    // of its own meanwhile.
    smart_ptr<I_FieldEx> Field(const char16_t* name, I_Table* table)
    {
        return smart_ptr<I_FieldEx>(
            new FakeFieldEx(String(name), 8, smart_ptr<I_Value>(internal::CreateValue(8, 1, nullptr)), table));
    }

    static std::string Text(const String& text) { return text.getBufferA(nullptr); }
};

TEST_F(PrimaryKeyTextTest, AKeyOverTwoFieldsIsNamedAndListedButNeitherFieldIsAKeyAlone)
{
    smart_ptr<KeyedTable> table(new KeyedTable(u"T"));
    const smart_ptr<I_FieldEx> a = Field(u"a", table.get());
    const smart_ptr<I_FieldEx> b = Field(u"b", table.get());
    // Placed ahead of the primary key, so taking the first constraint would give "u". It also
    // covers a alone, which shows that a one-field unique constraint does not make a field a
    // primary key.
    table->AppendConstraint(smart_ptr<I_Constraint>(new KeyConstraint("u", kConstraint_Unique, {a})));
    // The key lists b before a, the reverse of the order in which the fields were made, so the
    // expected "b a " can only come from the key.
    table->AppendConstraint(smart_ptr<I_Constraint>(new KeyConstraint("pk", kConstraint_PrimaryKey, {b, a})));
    // A second smart pointer made from the raw one works because the reference count lives in the
    // object, not in the pointer.
    const smart_ptr<I_TableEx> ex(table.get());
    EXPECT_EQ(Text(TablePrimaryKeyConstraint2String(ex)), "pk");
    EXPECT_EQ(Text(TablePrimaryKeyFields2String(ex)), "b a ") << "key order, each name followed by a space";
    EXPECT_FALSE(IsPrimaryKey(smart_ptr<I_Field>(a)));
    EXPECT_FALSE(IsPrimaryKey(smart_ptr<I_Field>(b)));
}

TEST_F(PrimaryKeyTextTest, AOneFieldKeyIsThatFieldsOwn)
{
    smart_ptr<KeyedTable> table(new KeyedTable(u"T"));
    const smart_ptr<I_FieldEx> id = Field(u"id", table.get());
    const smart_ptr<I_FieldEx> other = Field(u"other", table.get());
    table->AppendConstraint(smart_ptr<I_Constraint>(new KeyConstraint("pk", kConstraint_PrimaryKey, {id})));
    EXPECT_TRUE(IsPrimaryKey(smart_ptr<I_Field>(id)));
    // Being in the same table as a one-field key is not enough; the field must be the one in the
    // key.
    EXPECT_FALSE(IsPrimaryKey(smart_ptr<I_Field>(other)));
    EXPECT_FALSE(IsPrimaryKey(nullptr));
}

TEST_F(PrimaryKeyTextTest, WithoutAPrimaryKeyBothTextsAreEmpty)
{
    smart_ptr<KeyedTable> keyless(new KeyedTable(u"T"));
    const smart_ptr<I_FieldEx> a = Field(u"a", keyless.get());
    keyless->AppendConstraint(smart_ptr<I_Constraint>(new KeyConstraint("u", kConstraint_Unique, {a})));
    // Unlike KeyedTable, this one does not add a constraint list, so the loop covers both a table
    // whose constraints include no primary key and a table that offers none to search.
    smart_ptr<FakeTableEx> plain(new FakeTableEx(u"P"));
    for (const smart_ptr<I_TableEx>& table : {smart_ptr<I_TableEx>(keyless.get()), smart_ptr<I_TableEx>(plain)})
    {
        EXPECT_TRUE(TablePrimaryKeyConstraint2String(table).isEmpty());
        // Fully empty, without the space that follows each name when there is a key.
        EXPECT_TRUE(TablePrimaryKeyFields2String(table).isEmpty());
    }
    EXPECT_FALSE(IsPrimaryKey(smart_ptr<I_Field>(a)));
}

} // namespace
} // namespace test
} // namespace qmx
