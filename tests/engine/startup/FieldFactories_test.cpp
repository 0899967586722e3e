// The field factories by type code, the identity rule of new fields, the record and
// storage factories by storage kind, and the temporary fields of record-id
// conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "base/errors/xException.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/schema/fields/ZByte.h"
#include "engine/schema/fields/ZRecID.h"
#include "engine/schema/tables/Record_Join.h"
#include "engine/schema/tables/Record_Separate.h"
#include "engine/schema/tables/Record_Solid.h"
#include "engine/schema/tables/Table.h"
#include "engine/schema/fields/CreateFieldInstance.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/schema/fields/FieldInstanceFactories.h"
#include "engine/schema/fields/MakeNewField.h"
#include "engine/schema/tables/TableFactories.h"
#include "engine/schema/fields/TmpFields.h"
#include "base/object/I_TypedFields.h"
#include "tests/support/FakeDatabaseEx.h"
#include "tests/support/FakeFieldEx.h"
#include "tests/support/FakeTableEx.h"
#include "tests/support/TestServices.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace
{

// A field double that keeps its flags as the factories set them and its ID.
class FlagField : public test::FakeFieldEx
{
public:
    // The value is of type 9 whatever type the field claims; these tests look at names, flags, IDs
    // and partners, not at contents.
    FlagField(const String& name, uint32_t type, uint16_t flags, I_Table* table, uint16_t id)
        : FakeFieldEx(name, type, smart_ptr<I_Value>(internal::CreateValue(9, 1)), table), mFlags(flags), mID(id)
    {
    }
    bool get_Unique() const override { return (mFlags & 0x04) != 0; }
    // Touches only the 0x04 bit, so a test can compare the remaining flags exactly as the factory
    // passed them.
    void put_Unique(bool unique) override { mFlags = unique ? (mFlags | 0x04) : (mFlags & ~0x04); }
    uint16_t get_ID() const override { return mID; }
    smart_ptr<I_TableEx> get_TableEx() const override { return smart_ptr<I_TableEx>(get_Table()); }
    void put_JoinColumnIndex(uint32_t index) override { mJoinColumn = index; }
    uint32_t get_JoinColumnIndex() const override { return mJoinColumn; }
    // Not part of the field interface, so tests cast a field back to FlagField to read it.
    uint16_t get_Flags() const { return mFlags; }

private:
    // Starts at 0, so a 0xFFFFFFFF read later must have been set by the code under test.
    uint32_t mJoinColumn = 0;
    uint16_t mFlags;
    uint16_t mID;
};

// An ObjectPtr field double pointing at `target` (not held).
class PointerField : public FlagField, public I_FldObjectPtr
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // The fixed field ID 3 becomes the last part of the temporary field's name, and type 30 is the
    // ObjectPtr type.
    PointerField(uint16_t flags, I_Table* table, I_Table* target)
        : FlagField(String("Owner"), 30, flags, table, 3), mTarget(target)
    {
    }
    // This class answers with its own table, so the field interfaces have to be listed again
    // beside the ObjectPtr one.
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Field, OffsetOf<I_Field>(this)},
                                               {IID_I_FieldEx, OffsetOf<I_FieldEx>(this)},
                                               {IID_I_FldObjectPtr, OffsetOf<I_FldObjectPtr>(this)},
                                               {0, 0}};
        return table;
    }
    // Making temporary fields may ask an ObjectPtr field for its target and nothing else of this
    // interface. UnexpectedCall must not return, since the getters below have no return statement
    // after it.
    void RegisterAsLink() override { test::UnexpectedCall("PointerField::RegisterAsLink"); }
    smart_ptr<I_Table> get_Target() const override { return smart_ptr<I_Table>(mTarget); }
    void put_Target(smart_ptr<I_Table>) override { test::UnexpectedCall("PointerField::put_Target"); }
    EOnDeletion get_OnDelete() const override { test::UnexpectedCall("PointerField::get_OnDelete"); }
    void put_OnDelete(EOnDeletion) override { test::UnexpectedCall("PointerField::put_OnDelete"); }
    uint32_t get_TargetValue() const override { test::UnexpectedCall("PointerField::get_TargetValue"); }
    void put_TargetValue(uint32_t) override { test::UnexpectedCall("PointerField::put_TargetValue"); }
    void ConvertFromRDB(smart_ptr<I_Field>, smart_ptr<I_Field>) override
    {
        test::UnexpectedCall("PointerField::ConvertFromRDB");
    }

private:
    // A plain pointer, so the test has to keep the target table alive for as long as the field is
    // used.
    I_Table* mTarget;
};

// A table double with an ID whose CreateFieldEx makes flag-keeping fields.
class FieldMakingTable : public test::FakeTableEx
{
public:
    FieldMakingTable(const char16_t* name, int32_t id) : FakeTableEx(name), mID(id) {}
    int32_t get_ID() const override { return mID; }
    // Expects that no properties are passed. The field is added to the table before it is
    // returned, so a later lookup by name finds the same object.
    smart_ptr<I_FieldEx> CreateFieldEx(const String& name, uint32_t type, uint16_t flags,
                                       smart_ptr<const I_PropertyContainer> properties) override
    {
        EXPECT_FALSE(properties);
        const smart_ptr<I_FieldEx> field(new FlagField(name, type, flags, this, ++mLastID));
        AddField(field);
        return field;
    }

private:
    int32_t mID;
    // The first field made gets ID 11, well away from the ID 3 of PointerField, so a name built
    // from the wrong field's ID would be noticed.
    uint16_t mLastID = 10;
};

// Tables here are real ones over a database double that is marked closed. The warnings mode is a
// global, so it is saved in SetUp and put back in TearDown even when a test fails halfway.
class FieldFactoriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        internal::RegisterStandardValues();
        mSavedMode = gWarningsMode;
        mDatabase = new test::FakeDatabaseEx();
        mDatabase->set_Open(false);
    }
    void TearDown() override { gWarningsMode = mSavedMode; }

    // The ID is chosen by the test because temporary names are built from it. The storage lives in
    // RAM and has to be created before fields and records can be worked with.
    smart_ptr<Table> MakeTable(const char* name, int32_t id)
    {
        smart_ptr<Table> table(new Table(mDatabase.get(), String(name), id, kTblDefault, kStorage_RAM, 1));
        table->get_Storage()->Create();
        return table;
    }

    // The counter runs on for the whole process, so a test compares it before and after instead of
    // expecting an absolute number.
    static int64_t Warnings() { return gKernelStatistics.Get(Kernel_Statistics::kWarnings); }

    int32_t mSavedMode = 0;
    smart_ptr<test::FakeDatabaseEx> mDatabase;
};

// Both arguments are wrong: the name starts with a digit and no field takes 99. The name error
// 0x80502 therefore proves which check runs first.
TEST_F(FieldFactoriesTest, MakeNewFieldChecksTheNameBeforeTheType)
{
    try
    {
        // The unique_ptr frees the field if one is made against expectation.
        std::unique_ptr<Field_Imp> made(MakeNewField(String("1abc"), 99));
        ADD_FAILURE() << "made";
    }
    catch (const xFieldError& e)
    {
        EXPECT_EQ(e.get_ErrorCode(), 0x80502u);
        EXPECT_TRUE(e.get_Param(1) == String("1abc"));
    }
}

TEST_F(FieldFactoriesTest, CodesWithoutAFieldClassAreTheWrongTypeWithTheCodeAsText)
{
    // Two wordings are expected: a code with a known SQL type name is told with that name, as in
    // 14 (LDOUBLE), and a code without one gets the general text, as in 0 or 1000.
    const struct
    {
        uint32_t code;
        const char* told; // the type parameter: the code, then the type's SQL name
    } cases[] = {
        {0, "0 (no field takes this code)"},
        {1, "1 (no field takes this code)"},
        {14, "14 (LDOUBLE, which no field takes)"},
        {15, "15 (DECIMAL, which no field takes)"},
        {26, "26 (SOUND, which no field takes)"},
        {27, "27 (MOVIE, which no field takes)"},
        {31, "31 (OBJECTSPTR, which no field takes)"},
        {32, "32 (TIMESTAMP, which no field takes)"},
        {1000, "1000 (no field takes this code)"},
    };
    for (const auto& c : cases)
    {
        try
        {
            std::unique_ptr<Field_Imp> made(MakeNewField(String("Price"), c.code));
            ADD_FAILURE() << c.code << " made a field";
        }
        catch (const xFieldError& e)
        {
            EXPECT_EQ(e.get_ErrorCode(), 0x8050Au) << c.code;
            EXPECT_TRUE(e.get_Param(1) == String("Price")) << c.code;
            EXPECT_TRUE(e.get_Param(2) == String(c.told)) << c.code;
        }
    }
}

// ObjectsPtr (31) has a class but no field: the refusal leaves the table as it was.
TEST_F(FieldFactoriesTest, ATableRefusesAnObjectsPtrFieldAndStaysAsItWas)
{
    const smart_ptr<Table> table = MakeTable("T", 3);
    table->CreateField(String("Amount"), 8, 0, nullptr);
    // Taken after Amount was added, so the check does not depend on how many fields the table
    // starts with.
    const uint16_t count = table->get_FieldCount();
    try
    {
        table->CreateField(String("Links"), 31, 0, nullptr);
        ADD_FAILURE() << "made";
    }
    catch (const xFieldError& e)
    {
        EXPECT_EQ(e.get_ErrorCode(), 0x8050Au);
        EXPECT_TRUE(e.get_Param(1) == String("Links"));
        EXPECT_TRUE(e.get_Param(2) == String("31 (OBJECTSPTR, which no field takes)"));
    }
    EXPECT_EQ(table->get_FieldCount(), count);
    EXPECT_FALSE(table->get_Field(String("Links")));
    // Making a field of a valid type under the refused name shows that the failed attempt neither
    // reserved the name nor left half a field behind.
    EXPECT_TRUE(table->CreateField(String("Links"), 8, 0, nullptr)) << "the name is still free";
    EXPECT_EQ(table->get_FieldCount(), count + 1);
}

TEST_F(FieldFactoriesTest, IntegerCodesMakeTheirNumericClasses)
{
    // These codes share the numeric base but must be neither ZByte nor ZULong, which have rules of
    // their own: 3 and 9 are checked separately below.
    for (uint32_t code : {4u, 5u, 6u, 7u, 8u, 10u, 11u})
    {
        const smart_ptr<I_FieldEx> field(MakeNewField(String("n"), code));
        EXPECT_NE(dynamic_cast<ZField_Numeric_imp*>(field.get()), nullptr) << code;
        EXPECT_EQ(dynamic_cast<ZByte*>(field.get()), nullptr) << code;
        EXPECT_EQ(dynamic_cast<ZULong*>(field.get()), nullptr) << code;
        // 0x40 is the flag that asks for an identity field. Having it always off means that these
        // types cannot carry it; for code 9 the mask is 0.
        EXPECT_EQ(field->get_FlagsAlwaysOFF(), 0x40) << code;
    }
    const smart_ptr<I_FieldEx> byte(MakeNewField(String("b"), 3));
    EXPECT_NE(dynamic_cast<ZByte*>(byte.get()), nullptr);
    const smart_ptr<I_FieldEx> ulong(MakeNewField(String("u"), 9));
    EXPECT_NE(dynamic_cast<ZULong*>(ulong.get()), nullptr);
    EXPECT_EQ(ulong->get_FlagsAlwaysOFF(), 0) << "may be an identity";
    const smart_ptr<I_FieldEx> recId(MakeNewField(String("r"), 28));
    EXPECT_NE(dynamic_cast<ZRecID*>(recId.get()), nullptr);
    const smart_ptr<I_FieldEx> oid(MakeNewField(String("o"), 29));
    EXPECT_NE(dynamic_cast<ZOID*>(oid.get()), nullptr);
}

TEST_F(FieldFactoriesTest, AByteFieldThatIsNotUniqueUsesAByteIndex)
{
    const smart_ptr<I_FieldEx> byte(MakeNewField(String("Level"), 3));
    const smart_ptr<I_FieldEx> longField(MakeNewField(String("Count"), 8));
    // Neither field was given flags or put in a table, so the index type follows from the field
    // class alone: 1 for the byte field, 3 for the long one.
    EXPECT_EQ(byte->DefineIndexType(), 1u);
    EXPECT_EQ(longField->DefineIndexType(), 3u);
}

// The clone's value comes with the result tables; its class shows the type chosen.
TEST_F(FieldFactoriesTest, CloneFieldMapsRecordIdTypesToPlainNumbersOfTheSameName)
{
    const smart_ptr<Table> source = MakeTable("S", 3);
    const smart_ptr<Table> result = MakeTable("R", 4);
    source->CreateField(String("Amount"), 8, 0, nullptr);
    const struct
    {
        // RecID and OID are found on a table without being created; only Amount is added here.
        // RecID must turn into an unsigned long field, OID into a numeric field of another class.
        const char* name;
        bool unsignedLong;
    } cases[] = {{"RecID", true}, {"OID", false}, {"Amount", false}};
    for (const auto& c : cases)
    {
        const smart_ptr<I_Field> original = source->get_Field(String(c.name));
        ASSERT_TRUE(original) << c.name;
        const smart_ptr<I_FieldEx> clone(
            CloneField(smart_ptr<const I_Field>(original.get()), smart_ptr<I_Table>(result.get())));
        EXPECT_TRUE(clone->get_Name() == String(c.name));
        EXPECT_EQ(dynamic_cast<ZULong*>(clone.get()) != nullptr, c.unsignedLong) << c.name;
        // The original RecID field is a ZRecID, so this shows that the clone holds an ordinary
        // number instead of deriving it from the record.
        EXPECT_NE(dynamic_cast<ZField_Numeric_imp*>(clone.get()), nullptr) << c.name << ": a stored number";
    }
}

TEST_F(FieldFactoriesTest, IdentityIsForUnsignedLongFieldsWithoutProperties)
{
    const smart_ptr<Table> table = MakeTable("T", 3);
    const smart_ptr<I_Table> asTable(table.get());
    smart_ptr<PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(String("1"))));
    // The first two cases fail on the type and carry no properties. The third has the right type,
    // 9, and fails only because a container is present, which gives the other code, 0x8050D.
    const struct
    {
        uint32_t type;
        smart_ptr<const I_PropertyContainer> properties;
        uint32_t code;
        const char* second;
    } cases[] = {{8, nullptr, 0x8050A, "LONG (AUTO_INCREMENT takes ULONG only)"},
                 {19, nullptr, 0x8050A, "STRING (AUTO_INCREMENT takes ULONG only)"},
                 {9, properties, 0x8050D, nullptr}};
    for (const auto& c : cases)
    {
        try
        {
            // 0x40 in the flags requests the identity.
            CreateFieldInstance(asTable, String("Id"), c.type, 0x40, c.properties);
            ADD_FAILURE() << c.type << " made";
        }
        catch (const xFieldError& e)
        {
            EXPECT_EQ(e.get_ErrorCode(), c.code) << c.type;
            EXPECT_TRUE(e.get_Param(1) == String("Id"));
            // Only the type error has a second parameter to compare.
            if (c.second)
            {
                EXPECT_TRUE(e.get_Param(2) == String(c.second));
            }
        }
    }
    // One check after the loop is enough, since all the cases use the same name.
    EXPECT_FALSE(table->get_Field(String("Id"))) << "nothing was made";
}

TEST_F(FieldFactoriesTest, TheTypedMakersPassAContainerOnlyWithSomethingInIt)
{
    const smart_ptr<Table> table = MakeTable("T", 3);
    const smart_ptr<I_Table> asTable(table.get());
    // An identity field refuses any container, so it shows whether one was passed.
    for (const UChar* method : {static_cast<const UChar*>(nullptr), u""})
    {
        // Success means no container reached CreateFieldInstance, as an identity field would have
        // been refused with 0x8050D.
        const smart_ptr<I_Field> id = CreateNumericFieldInstance(asTable, String("Id"), 9, 0x40, method);
        ASSERT_TRUE(id);
        EXPECT_EQ(table->get_Field(String("Id")).get(), id.get());
        // Frees the name for the next pass; a field left in place would make the second creation
        // fail as a duplicate, as the second Note does below.
        table->DropField(id);
    }
    try
    {
        // Only the method text differs from the calls that succeeded, so the refusal must come
        // from the container made for it.
        CreateNumericFieldInstance(asTable, String("Id"), 9, 0x40, u"1");
        ADD_FAILURE() << "a method text makes a container";
    }
    catch (const xFieldError& e)
    {
        EXPECT_EQ(e.get_ErrorCode(), 0x8050Du);
    }

    const smart_ptr<I_Field> text = CreateVarCharFieldInstance(asTable, String("Note"), 50, 0, nullptr);
    EXPECT_EQ(text->get_Type(), 20u);
    EXPECT_EQ(text->get_MaxLength(), 50u) << "\"maxlen\" is always passed";
    EXPECT_FALSE(text->get_IsMethod());
    try
    {
        // The first Note is still in the table, so the same call now fails with the duplicate-name
        // error 0x80501.
        CreateVarCharFieldInstance(asTable, String("Note"), 50, 0, nullptr);
        ADD_FAILURE() << "a second Note";
    }
    catch (const xFieldError& e)
    {
        EXPECT_EQ(e.get_ErrorCode(), 0x80501u) << "the checks of CreateFieldInstance apply";
    }
}

// The makers that set a field's shape directly give it what the creation properties
// give a field made through CreateFieldInstance.
TEST_F(FieldFactoriesTest, TheTypedMakersGiveTheShapeTheirCreationPropertiesWould)
{
    const smart_ptr<Table> table = MakeTable("T", 3);
    const smart_ptr<I_Table> asTable(table.get());
    const smart_ptr<Table> target = MakeTable("Target", 4);
    const smart_ptr<I_Table> asTarget(target.get());
    // Takes over the new property by putting it in a smart pointer, and returns the container as
    // const, the form that CreateFieldInstance takes.
    auto withProperty = [](I_Property* property)
    {
        const smart_ptr<PropertyContainer> properties(new PropertyContainer());
        properties->Add(smart_ptr<I_Property>(property));
        return smart_ptr<const I_PropertyContainer>(properties.get());
    };
    // A field without the blob interface counts as segment size 0, so the same comparison serves
    // the VarChar and ObjectPtr pairs, where both sides give 0.
    auto segmentSizeOf = [](const smart_ptr<I_Field>& field)
    {
        const I_FldBlob* blob = static_cast<const I_FldBlob*>(field->QueryInterface(IID_I_FldBlob));
        return blob ? blob->get_SegmentSize() : 0u;
    };
    // Names are left out because the two fields stand in the same table at once and must be called
    // differently.
    auto expectSameShape = [&](const smart_ptr<I_Field>& made, const smart_ptr<I_Field>& expected)
    {
        EXPECT_EQ(made->get_Type(), expected->get_Type());
        EXPECT_EQ(made->get_MaxLength(), expected->get_MaxLength());
        EXPECT_EQ(segmentSizeOf(made), segmentSizeOf(expected));
        EXPECT_EQ(made->get_Nullable(), expected->get_Nullable());
        EXPECT_EQ(made->get_Indexed(), expected->get_Indexed());
        EXPECT_EQ(made->get_IsMethod(), expected->get_IsMethod());
    };

    // The lengths lie below, at and above the limit of 2044: 504 stays 504, while 3000 is cut to
    // 2044. Both ways of making the field have to cut alike.
    for (const uint32_t length : {1u, 504u, 2044u, 3000u})
    {
        SCOPED_TRACE(length);
        const smart_ptr<I_Field> made = CreateVarCharFieldInstance(asTable, String("V"), length, 1, nullptr);
        const smart_ptr<I_Field> expected =
            CreateFieldInstance(asTable, String("W"), 20, 1, withProperty(new Prop_MaxLen(length)));
        expectSameShape(made, expected);
        EXPECT_EQ(made->get_MaxLength(), std::min(length, 2044u));
        // Both fields go before the next length, because the names V and W are used again.
        table->DropField(made);
        table->DropField(expected);
    }
    // Here the limit is a lower one: a size of 1 is raised to 128, 128 stays, and 5000 is taken as
    // it is.
    for (const uint32_t size : {1u, 128u, 256u, 5000u})
    {
        SCOPED_TRACE(size);
        const smart_ptr<I_Field> made = CreateTextFieldInstance(asTable, String("V"), size, 1, nullptr);
        const smart_ptr<I_Field> expected =
            CreateFieldInstance(asTable, String("W"), 24, 1, withProperty(new Prop_SegmentSize(size)));
        expectSameShape(made, expected);
        EXPECT_EQ(segmentSizeOf(made), std::max(size, 128u));
        table->DropField(made);
        table->DropField(expected);
    }
    for (const EOnDeletion rule : {kOnDelete_Restrict, kOnDelete_Cascade, kOnDelete_Default})
    {
        SCOPED_TRACE(rule);
        const smart_ptr<I_Field> made = CreateObjectPtrInstance(asTable, String("P"), asTarget, rule, 2);
        // Built by hand because the lambda above puts just one property in a container, and this
        // field needs both a target and a deletion rule.
        const smart_ptr<PropertyContainer> properties(new PropertyContainer());
        properties->Add(smart_ptr<I_Property>(new Prop_Target(asTarget)));
        properties->Add(smart_ptr<I_Property>(new Prop_OnDeletion(rule)));
        const smart_ptr<I_Field> expected =
            CreateFieldInstance(asTable, String("Q"), 30, 2, smart_ptr<const I_PropertyContainer>(properties.get()));
        expectSameShape(made, expected);
        const I_FldObjectPtr* pointer = static_cast<const I_FldObjectPtr*>(made->QueryInterface(IID_I_FldObjectPtr));
        const I_FldObjectPtr* other = static_cast<const I_FldObjectPtr*>(expected->QueryInterface(IID_I_FldObjectPtr));
        // Stops the test before either pointer is used if a field does not offer the ObjectPtr
        // interface.
        ASSERT_TRUE(pointer && other);
        EXPECT_EQ(pointer->get_Target().get(), asTarget.get());
        EXPECT_EQ(pointer->get_OnDelete(), other->get_OnDelete());
        // Comparing the two fields alone would pass if both ways changed the rule in the same
        // manner, so it is also compared with the value passed in.
        EXPECT_EQ(pointer->get_OnDelete(), rule) << "the rule is stored as given";
        table->DropField(made);
        table->DropField(expected);
    }
    // The shape is set directly here, without the general maker, so the name check needs a test of
    // its own.
    EXPECT_THROW(CreateTextFieldInstance(asTable, String("1 bad"), 256, 0, nullptr), xFieldError)
        << "the name is checked";
}

TEST_F(FieldFactoriesTest, RecordsAndStoragesByStorageKind)
{
    const smart_ptr<Table> table = MakeTable("T", 3);
    const smart_ptr<I_TableEx> ex(table.get());
    // Having a record and having a storage are separate matters: kind 5 has a join record but no
    // table storage, while 0 and 6 have neither and give null instead of an error.
    const struct
    {
        uint32_t kind;
        bool storage;
        const char* record;
    } cases[] = {{0, false, nullptr}, {1, true, "separate"}, {2, true, "solid"}, {5, false, "join"}, {6, false, nullptr}};
    for (const auto& c : cases)
    {
        const smart_ptr<I_TableStorage> storage = CreateTableStorage(ex, kTblDefault, kStorage_RAM, c.kind);
        EXPECT_EQ(bool(storage), c.storage) << c.kind;
        std::unique_ptr<I_Record> record(CreateRecord(c.kind, ex.get()));
        // Null is tested first because a dynamic_cast of a null pointer gives null too, and a
        // missing record would otherwise end up as "other".
        const std::string kind = !record                                  ? ""
                                 : dynamic_cast<Record_Join*>(record.get()) ? "join"
                                 : dynamic_cast<Record_Solid*>(record.get()) ? "solid"
                                 : dynamic_cast<Record_Separate*>(record.get()) ? "separate"
                                                                                 : "other";
        // The null of the table is turned into an empty text first, as a std::string must not be
        // compared with a null pointer.
        EXPECT_EQ(kind, c.record ? c.record : "") << c.kind;
    }
}

TEST_F(FieldFactoriesTest, TheTemporaryKeyFieldIsMadeOnceAndSilently)
{
    const smart_ptr<Table> table = MakeTable("T", 7);
    const smart_ptr<I_TableEx> ex(table.get());
    // A known mode is set so that the check further down can tell whether the lookups left the
    // global as they found it.
    gWarningsMode = 1;
    const int64_t before = Warnings();
    // Looking the field up must not create it; only Create_TMP_KEY_Field does that.
    EXPECT_FALSE(Get_TMPKey_Field(ex));
    const smart_ptr<I_FieldEx> first = Create_TMP_KEY_Field(ex);
    // The second call has to find the field of the first, not fail on the duplicate name or add
    // another.
    const smart_ptr<I_FieldEx> second = Create_TMP_KEY_Field(ex);
    EXPECT_EQ(Warnings(), before) << "the misses log nothing";
    EXPECT_EQ(gWarningsMode, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(Get_TMPKey_Field(ex).get(), first.get());
    // Only the key field is counted, although get_Field also finds RecID and OID on a table.
    EXPECT_EQ(table->get_FieldCount(), 1);
    EXPECT_TRUE(first->get_Name() == String("_TMP_KEY_FIELD_ZELKOVA2"));
    EXPECT_EQ(first->get_Type(), 9u);
    // The key field carries 0xFFFFFFFF as its join column, while the temporary pointer fields
    // tested below keep 0.
    EXPECT_EQ(first->get_JoinColumnIndex(), 0xFFFFFFFFu);
    // A null table gives null from both functions, not an exception.
    EXPECT_FALSE(Create_TMP_KEY_Field(nullptr));
    EXPECT_FALSE(Get_TMPKey_Field(nullptr));
}

TEST_F(FieldFactoriesTest, AUniquePointerFieldHandsItsUniquenessToItsTemporaryFieldPairedWithTheKeyField)
{
    // Runs once with a unique pointer field and once without, so that uniqueness is shown to be
    // handed over and not simply always set.
    for (const uint16_t flags : {uint16_t(0x04), uint16_t(0)})
    {
        // New tables in each pass: the temporary fields of the first pass would otherwise be found
        // again.
        const smart_ptr<FieldMakingTable> target(new FieldMakingTable(u"Target", 5));
        const smart_ptr<FieldMakingTable> table(new FieldMakingTable(u"Source", 7));
        const smart_ptr<PointerField> pointer(new PointerField(flags, table.get(), target.get()));
        const smart_ptr<I_FieldEx> pointerEx(static_cast<I_FieldEx*>(pointer.get()));

        // One call makes two fields: the key field in the target table and the pointer field in
        // the table that owns the ObjectPtr field.
        const smart_ptr<I_FieldEx> made = Create_TMPFields_For_ConvertRecIDs(pointerEx);
        ASSERT_TRUE(made) << flags;
        // The cast works because the table double makes FlagFields; with another class it would
        // throw std::bad_cast.
        const FlagField& temporary = dynamic_cast<const FlagField&>(*made);
        // The 7 is the ID of the source table and the 3 that of the pointer field.
        EXPECT_TRUE(temporary.get_Name() == String("_TMP_PTR_FIELD_ZELKOVA2_7_3"));
        EXPECT_EQ(temporary.get_Type(), 9u);
        // 0x0100 is set in both passes, and a unique pointer field adds its 0x04: 0x0100 | 0x04 =
        // 0x0104.
        EXPECT_EQ(temporary.get_Flags(), flags ? 0x0104 : 0x0100) << flags;
        // Says something only in the first pass, where the field started out with 0x04.
        EXPECT_FALSE(pointer->get_Unique()) << "the pointers are no longer unique";
        EXPECT_EQ(table->get_FieldEx(String("_TMP_PTR_FIELD_ZELKOVA2_7_3")).get(), made.get());

        // The key field was not returned by the call, so it is fetched from the target table by
        // its fixed name.
        const smart_ptr<I_FieldEx> key = Get_TMPKey_Field(smart_ptr<I_TableEx>(target.get()));
        ASSERT_TRUE(key);
        EXPECT_EQ(made->get_TmpKeyPartner().get(), key.get()) << "the partner is found again";
        // The key field gets no 0x04 in either pass, even when the pointer field was unique.
        EXPECT_EQ(dynamic_cast<const FlagField&>(*key).get_Flags(), 0x0100);
        EXPECT_EQ(key->get_JoinColumnIndex(), 0xFFFFFFFFu);
        EXPECT_EQ(made->get_JoinColumnIndex(), 0u);
    }
}

TEST_F(FieldFactoriesTest, TheTemporaryPointerFieldNeedsBothFieldsAndAnObjectPtrField)
{
    const smart_ptr<Table> table = MakeTable("T", 7);
    const smart_ptr<I_FieldEx> plain = table->CreateFieldEx(String("Other"), 8, 0, nullptr);
    // The key field sits in the same table as the plain field here; pairing the two does not
    // require separate tables.
    const smart_ptr<I_FieldEx> key = Create_TMP_KEY_Field(smart_ptr<I_TableEx>(table.get()));
    // Either field missing gives null, whichever of the two it is.
    EXPECT_FALSE(Create_TMP_PTR_Field(plain, nullptr));
    EXPECT_FALSE(Create_TMP_PTR_Field(nullptr, key));
    EXPECT_FALSE(Create_TMPFields_For_ConvertRecIDs(plain)) << "not an ObjectPtr field";
    // Create_TMP_PTR_Field itself accepts a field that is no ObjectPtr; the refusal above belongs
    // to Create_TMPFields_For_ConvertRecIDs. A caller that goes straight to this function has to
    // check the field's type first.
    const smart_ptr<I_FieldEx> pointers = Create_TMP_PTR_Field(plain, key);
    EXPECT_EQ(pointers->get_TmpKeyPartner().get(), key.get());
    EXPECT_EQ(pointers->get_JoinColumnIndex(), 0u) << "the attribute keeps its column meaning";
}

TEST_F(FieldFactoriesTest, ThePointerFieldNameCarriesTableAndFieldIds)
{
    const smart_ptr<Table> table = MakeTable("T", 7);
    table->CreateField(String("a"), 8, 0, nullptr);
    const smart_ptr<I_FieldEx> third = table->CreateFieldEx(String("c"), 8, 0, nullptr);
    // The ID is set by hand, so the expected name does not depend on how the table numbers its
    // fields: table 7 and field 3 give the ending _7_3.
    third->put_ID(3);
    EXPECT_TRUE(GetTmpPtrName(third) == String("_TMP_PTR_FIELD_ZELKOVA2_7_3"));
}

} // namespace
} // namespace qmx
