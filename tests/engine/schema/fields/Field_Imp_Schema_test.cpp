// The catalogue side of the field base over the RAM table fixture: the items a field
// writes and reads back after reopening, the 503-character rule of method texts,
// the checks of a static field, renaming, and the flag setters with the field's own
// constraints.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/NamedProperties.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_Constraint.h"
#include "engine/interfaces/I_Record.h"
#include "engine/schema/constraints/Constraint_Imp.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/MakeNewField.h"
#include "engine/schema/fields/ZField_Numeric_imp.h"
#include "tests/support/FakeMethod.h"
#include "tests/support/FieldTestTable.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::FieldTestSchema;
using test::FieldTestTable;

constexpr uint32_t kTypeLong = 8;

// A key the table keeps for itself: it makes the field unique on its own.
class PrimaryKeyOf : public Constraint_Imp_1
{
public:
    // A named key at table level. The constraint that a field makes for its own Unique flag is
    // nameless and at field level, so the two can be told apart.
    explicit PrimaryKeyOf(I_FieldEx* field) : Constraint_Imp_1(String("PK_T1"), kConstraintLevel_Table, field, false) {}

    EConstraintKind get_Kind() const override { return kConstraint_PrimaryKey; }
    // The checks and owner hooks do nothing, so a test that appends this key sees just the effects
    // of its presence in the table.
    void Check_OnAddRecord() override {}
    void Check_OnUpdateRecord(uint32_t) override {}
    void Check_OnUpdateAllRecords(const BitSet&) override {}
    void Check_OnDeleteRecord(uint32_t) override {}
    void OnAddToOwner() override {}
    void OnDropFromOwner() override {}
};

// Gives each test a fresh table in RAM with a catalogue that counts its writes. Tests running
// several cases make a further table for each, so that items and constraints of one case do not
// leak into the next.
class FieldSchemaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before each test in the same process, and again for each round of a test that calls
        // SetUp itself, so both set-up calls have to bear repetition.
        test::InstallTestServices();
        internal::RegisterStandardValues();
        table = smart_ptr<FieldTestTable>(new FieldTestTable());
    }

    // A Long field of the numeric class with its files made.
    static smart_ptr<ZField_Numeric_imp> Create(FieldTestTable& owner, const char* name, uint16_t flags)
    {
        // MakeNewField picks the class by the type code; the cast relies on Long giving the
        // numeric class and would leave a null pointer otherwise.
        smart_ptr<ZField_Numeric_imp> field(dynamic_cast<ZField_Numeric_imp*>(MakeNewField(String(name), kTypeLong)));
        field->FinishCreate(smart_ptr<I_Table>(&owner), kTypeLong, flags, nullptr);
        // Comes after FinishCreate, since the flags decide which files there are: a nullable field
        // has a null file and an indexed one an index. No catalogue item or constraint is made
        // here; tests ask for those through WriteProperties and OnCreate_AddConstraints.
        Storage(*field).Create();
        return field;
    }

    static FldStorage& Storage(const Field_Imp& field) { return dynamic_cast<FldStorage&>(*field.get_Storage()); }

    std::string Item(const Field_Imp& field, SysItemKind kind, FieldTestSchema* schema = nullptr) const
    {
        bool found = false;
        FieldTestSchema& catalogue = schema ? *schema : table->get_TestSchema();
        const String text = catalogue.GetProperty(Storable(field), kind, &found);
        return found ? ToUtf8(text) : "<none>";
    }

    static smart_ptr<I_SchemaStorable> Storable(const Field_Imp& field)
    {
        // The catalogue takes a non-const storable even for reading, hence the const_cast.
        return smart_ptr<I_SchemaStorable>(
            const_cast<I_SchemaStorable*>(static_cast<const I_SchemaStorable*>(&field)));
    }

    // Cuts each character to one byte, so the result is UTF-8 for ASCII text alone, which is what
    // these tests use.
    static std::string ToUtf8(const String& text)
    {
        std::string bytes;
        for (int32_t i = 0; i < text.length(); ++i)
            bytes += static_cast<char>(text.c_str()[i]);
        return bytes;
    }

    uint32_t Writes() const { return table->get_TestSchema().get_WriteCount(); }

    smart_ptr<FieldTestTable> table;
};

TEST_F(FieldSchemaTest, APersistentFieldComesBackWithItsFlagsAfterReopening)
{
    const smart_ptr<ZField_Numeric_imp> field = Create(*table, "Price", kFldNullable | kFldIndexed);
    field->WriteProperties();

    // Flags that are off are written as 0, and a missing default as an empty text, so after
    // reopening they can be told from items never written. The method text is left out altogether
    // for a field that is no method.
    const struct
    {
        SysItemKind kind;
        const char* expected;
    } items[] = {{kSysItem_FieldName, "Price"}, {kSysItem_FieldType, "8"},    {kSysItem_FieldID, "1"},
                 {kSysItem_FieldIndex, "1"},    {kSysItem_IsMethod, "0"},     {kSysItem_Nullable, "1"},
                 {kSysItem_Indexed, "1"},       {kSysItem_Unique, "0"},       {kSysItem_AutoInc, "0"},
                 {kSysItem_DefaultValue, ""},   {kSysItem_MethodText, "<none>"}};
    for (const auto& item : items)
        EXPECT_EQ(Item(*field, item.kind), item.expected) << "kind " << item.kind;

    // The reopened database makes a new field object from "Name" and "Type" and
    // gives it the stored items.
    const smart_ptr<FieldTestSchema> schema(&table->get_TestSchema());
    // Shares the first table's catalogue, so what the first field wrote is what this one can read.
    const smart_ptr<FieldTestTable> reopened(new FieldTestTable(schema));
    smart_ptr<ZField_Numeric_imp> read(dynamic_cast<ZField_Numeric_imp*>(MakeNewField(String("Price"), kTypeLong)));
    read->put_ParentObject(static_cast<I_SchemaStorable*>(reopened.get()));
    // As the table marks a field it makes from its item: none was declared.
    read->put_IsStatic(false);
    // Items are filed under the object that wrote them. The new field has none until those of the
    // old one are handed over, so this must come before ReadProperties.
    schema->MoveItems(Storable(*field).get(), Storable(*read).get());
    read->ReadProperties();
    // The files are made once the flags have been read; made earlier, they would lack the index
    // that the stored Indexed item calls for.
    Storage(*read).Create();

    EXPECT_TRUE(read->get_Nullable());
    EXPECT_TRUE(read->get_Indexed());
    EXPECT_FALSE(read->get_Unique());
    EXPECT_FALSE(read->get_IsMethod());
    EXPECT_EQ(read->get_ID(), 1);
    EXPECT_EQ(read->get_ColumnIndex(), 1);
    // Asked for in lower case: the look-up ignores case, and reading the properties must have
    // entered the field in the new table's record.
    EXPECT_EQ(reopened->get_Record()->get_Field(String("price")).get(), static_cast<I_FieldEx*>(read.get()));
    EXPECT_TRUE(read->get_Storage()->get_IndexFile(false));
}

TEST_F(FieldSchemaTest, AFieldOfATemporaryTableWritesNoItem)
{
    table->put_IsTemporary(true);
    const smart_ptr<ZField_Numeric_imp> field = Create(*table, "Price", kFldNullable);
    field->WriteProperties();
    field->put_ColumnIndex(4);
    // The setter still changes the field and its storage; being temporary holds back the catalogue
    // writes alone.
    field->put_Unique(true);

    EXPECT_EQ(Writes(), 0u);
    EXPECT_TRUE(field->get_Unique());
}

TEST_F(FieldSchemaTest, TheDefaultValueIsACopyAndANullOneWritesAnEmptyItem)
{
    const smart_ptr<ZField_Numeric_imp> field = Create(*table, "Price", kFldNullable);
    smart_ptr<I_Value> given = field->get_Value()->Clone(false);
    given->put_Long(42);
    field->put_DefaultValue(given);
    // Changes the caller's object after the call. The default must stay 42, which it would not if
    // the field had kept a reference to this value.
    given->put_Long(7);
    ASSERT_TRUE(field->get_DefaultValue());
    EXPECT_EQ(field->get_DefaultValue()->get_Long(), 42);
    EXPECT_EQ(Item(*field, kSysItem_DefaultValue), "42");

    // Clearing the default empties the item and does not remove it. An empty item is read back as
    // no default, as the next test shows.
    field->put_DefaultValue(nullptr);
    EXPECT_FALSE(field->get_DefaultValue());
    EXPECT_EQ(Item(*field, kSysItem_DefaultValue), "");
}

TEST_F(FieldSchemaTest, AMissingOrEmptyDefaultItemLeavesNoDefault)
{
    const smart_ptr<ZField_Numeric_imp> field = Create(*table, "Price", kFldNullable);
    field->ReadDefaultValueProperty();
    EXPECT_FALSE(field->get_DefaultValue());

    table->get_TestSchema().SetProperty(Storable(*field), kSysItem_DefaultValue, u"");
    field->ReadDefaultValueProperty();
    EXPECT_FALSE(field->get_DefaultValue());

    // The item holds text, which is turned into a value of the field's own type: "15" becomes the
    // Long 15.
    table->get_TestSchema().SetProperty(Storable(*field), kSysItem_DefaultValue, u"15");
    field->ReadDefaultValueProperty();
    ASSERT_TRUE(field->get_DefaultValue());
    EXPECT_EQ(field->get_DefaultValue()->get_Type(), kTypeLong);
    EXPECT_EQ(field->get_DefaultValue()->get_Long(), 15);
}

TEST_F(FieldSchemaTest, PutMaxLengthRemakesTheValuesAndWritesTheItemOnlyForAStoredTable)
{
    for (const bool temporary : {true, false})
    {
        SCOPED_TRACE(temporary ? "temporary" : "stored");
        // Replaces the fixture's table, because Writes() and Item() look at that one by default
        // and must see this round alone.
        table = smart_ptr<FieldTestTable>(new FieldTestTable());
        table->put_IsTemporary(temporary);
        const smart_ptr<ZField_Numeric_imp> field = Create(*table, "Price", 0);
        field->get_Value(kValueAccess_ForChange)->put_Long(9);
        // Taken after the field is made, so that the difference below counts the writes of
        // put_MaxLength and nothing earlier.
        const uint32_t before = Writes();

        field->put_MaxLength(12);

        // The previous value is remade empty from the current one.
        EXPECT_EQ(field->get_Value()->get_Long(), 9);
        EXPECT_EQ(Writes() - before, temporary ? 0u : 1u);
        EXPECT_EQ(Item(*field, kSysItem_MaxLength), temporary ? "<none>" : "12");
    }
}

TEST_F(FieldSchemaTest, MethodTextsUpTo503CharactersStayInTheItemsValue)
{
    // The two lengths lie on either side of the limit. At 503 the whole text is in the item's
    // value and the text column is empty; at 504 it is the other way round. The text is not split
    // between them.
    for (const int32_t length : {503, 504})
    {
        SCOPED_TRACE(length);
        const smart_ptr<FieldTestTable> owner(new FieldTestTable());
        const smart_ptr<ZField_Numeric_imp> field = Create(*owner, "Total", kFldMethod);
        const String text(length, u'x', length);
        Storage(*field).put_Method(smart_ptr<I_Method>(new test::FakeMethod(text)));
        field->WriteProperties();

        FieldTestSchema& schema = owner->get_TestSchema();
        const String value = schema.GetProperty(Storable(*field), kSysItem_MethodText, nullptr);
        const String column = schema.GetPropertyText(Storable(*field), kSysItem_MethodText, nullptr);
        EXPECT_EQ(value.length(), length == 503 ? 503 : 0);
        EXPECT_EQ(column.length(), length == 503 ? 0 : 504);
        EXPECT_EQ(Item(*field, kSysItem_IsMethod, &schema), "1");

        // The reader has to find the text in whichever of the two places it lies, so the property
        // must equal the full text for both lengths.
        uint16_t flags = 0;
        smart_ptr<I_PropertyContainer> properties;
        field->CollectProperties(flags, properties);
        ASSERT_TRUE(properties);
        const smart_ptr<I_Property> method = properties->get_Property(String("METHOD_TEXT"));
        ASSERT_TRUE(method);
        EXPECT_TRUE(method->get_String() == text);
        EXPECT_TRUE(field->get_MethodText() == text);
        EXPECT_NO_THROW(field->Check_AllFlags_Presented_In_Schema());
    }
}

TEST_F(FieldSchemaTest, TheFlagsReadBackAreTheStoredOnesAsTheClassCorrectsThem)
{
    constexpr uint32_t kTypeULong = 9;
    // Each case stores raw items and names the flags left after correction. Unique alone gains
    // kFldIndexed, because uniqueness is kept by an index; AutoInc is dropped for a Long and kept
    // for an Unsigned Long.
    const struct
    {
        const char* what;
        uint32_t type;
        std::vector<std::pair<SysItemKind, int32_t>> stored;
        uint16_t corrected;
    } cases[] = {
        {"nullable and indexed", kTypeLong, {{kSysItem_Nullable, 1}, {kSysItem_Indexed, 1}}, kFldNullable | kFldIndexed},
        {"unique without its indexed item", kTypeLong, {{kSysItem_Unique, 1}}, kFldUnique | kFldIndexed},
        {"identity of a Long, which never has it", kTypeLong, {{kSysItem_AutoInc, 1}}, 0},
        {"identity of an Unsigned Long", kTypeULong, {{kSysItem_AutoInc, 1}, {kSysItem_Nullable, 1}},
         kFldIdentity | kFldNullable},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        table = smart_ptr<FieldTestTable>(new FieldTestTable());
        Field_Imp* field = MakeNewField(String("f"), c.type);
        // Holds the object for the length of the round, while the raw pointer gives access to the
        // Field_Imp methods called below.
        const smart_ptr<I_FieldEx> held(field);
        // Made with flags 0, so a flag in the result can have come from the stored items alone.
        field->FinishCreate(smart_ptr<I_Table>(table.get()), c.type, 0, nullptr);
        for (const auto& [kind, value] : c.stored)
            table->get_TestSchema().SetProperty(Storable(*field), kind, value);
        uint16_t flags = 0;
        smart_ptr<I_PropertyContainer> properties;
        field->CollectProperties(flags, properties);
        EXPECT_EQ(field->CorrectFlags(flags, nullptr), c.corrected);
        // Without a method there is no text to pass on, so no property container is made.
        EXPECT_FALSE(properties);
    }
}

TEST_F(FieldSchemaTest, AStaticFieldIsCheckedAgainstItsStoredItems)
{
    // Each case spoils one stored item. A differing flag is refused with the flag's name as second
    // parameter, a differing type with the field's own type name. Indexed is the exception: error
    // 0 means that the stored item is simply taken over.
    const struct
    {
        const char* what;
        SysItemKind kind;
        int32_t stored;
        uint32_t error;
        const char* parameter;
    } cases[] = {
        {"Nullable differs", kSysItem_Nullable, 1, 0x8050F, "Nullable"},
        {"Unique differs", kSysItem_Unique, 1, 0x8050F, "Unique"},
        {"AutoInc differs", kSysItem_AutoInc, 1, 0x8050F, "Identity"},
        {"IsMethod differs", kSysItem_IsMethod, 1, 0x8050F, "IsMethod"},
        {"Type differs", kSysItem_FieldType, 9, 0x8050A, "Long"},
        {"Indexed differs", kSysItem_Indexed, 1, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const smart_ptr<FieldTestTable> owner(new FieldTestTable());
        const smart_ptr<ZField_Numeric_imp> field = Create(*owner, "Price", 0);
        // A static field has its flags declared in code, which is what makes ReadProperties
        // compare them with the stored items.
        field->put_IsStatic(true);
        field->WriteProperties();
        // Overwrites one item after a complete and matching set was written, so the field differs
        // from its catalogue in this point alone.
        owner->get_TestSchema().SetProperty(Storable(*field), c.kind, c.stored);
        try
        {
            field->ReadProperties();
            // Reached when nothing was thrown, so a case that names an error fails here.
            EXPECT_EQ(c.error, 0u);
            EXPECT_TRUE(field->get_Indexed());
            // Reading takes over the flag but builds no index; the false argument keeps this check
            // from building one.
            EXPECT_FALSE(field->get_Storage()->get_IndexFile(false));
        }
        catch (const xFieldError& e)
        {
            EXPECT_EQ(e.get_ErrorCode(), c.error);
            EXPECT_EQ(ToUtf8(e.get_Param(1)), "Price");
            EXPECT_EQ(ToUtf8(e.get_Param(2)), c.parameter);
        }
    }
}

TEST_F(FieldSchemaTest, PutNameChecksTheNameAndWritesOnlyARealChange)
{
    const smart_ptr<ZField_Numeric_imp> field = Create(*table, "Price", 0);
    const smart_ptr<ZField_Numeric_imp> other = Create(*table, "Other", 0);
    // An empty name and names starting with a digit or a blank are malformed. "oTHER" is well
    // formed but clashes with the field Other, since names are compared without case.
    const struct
    {
        const char* name;
        uint32_t error;
    } refused[] = {{"", 0x80502}, {"1abc", 0x80502}, {" abc", 0x80502}, {"oTHER", 0x80501}};
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.name);
        try
        {
            field->put_Name(String(c.name));
            ADD_FAILURE() << "accepted";
        }
        catch (const xFieldError& e)
        {
            EXPECT_EQ(e.get_ErrorCode(), c.error);
        }
        EXPECT_EQ(ToUtf8(field->get_Name()), "Price");
    }

    // Differs from the present name in case alone, so it counts as no change: the old spelling
    // stays and nothing is written.
    field->put_Name(String("PRICE"));
    EXPECT_EQ(ToUtf8(field->get_Name()), "Price");
    EXPECT_EQ(Writes(), 0u);

    field->put_Name(String("Cost"));
    EXPECT_EQ(ToUtf8(field->get_Name()), "Cost");
    EXPECT_EQ(Item(*field, kSysItem_FieldName), "Cost");
    // The record's look-up has to follow the new name, and the old one must no longer lead to the
    // field.
    EXPECT_EQ(table->get_Record()->get_Field(String("cost")).get(), static_cast<I_FieldEx*>(field.get()));
    EXPECT_FALSE(table->get_Record()->get_Field(String("Price")));
}

TEST_F(FieldSchemaTest, RenamingACloneChangesOnlyItsTablesLookUp)
{
    const smart_ptr<ZField_Numeric_imp> field = Create(*table, "Price", 0);
    // Shares the catalogue with the source table, so Writes() would also notice an item written on
    // behalf of the clone.
    const smart_ptr<FieldTestTable> result(new FieldTestTable(smart_ptr<FieldTestSchema>(&table->get_TestSchema())));
    smart_ptr<ZField_Numeric_imp> clone(dynamic_cast<ZField_Numeric_imp*>(MakeNewField(String("Price"), kTypeLong)));
    // A clone gets its type and storage from the source field, so InitCloned takes the place of
    // FinishCreate and no files are made.
    clone->InitCloned(smart_ptr<const I_Field>(field.get()), smart_ptr<I_Table>(result.get()));

    clone->put_Name(String("Cost"));

    EXPECT_EQ(result->get_Record()->get_Field(String("Cost")).get(), static_cast<I_FieldEx*>(clone.get()));
    EXPECT_FALSE(result->get_Record()->get_Field(String("Price")));
    EXPECT_EQ(ToUtf8(field->get_Name()), "Price");
    EXPECT_EQ(Writes(), 0u);
}

TEST_F(FieldSchemaTest, PutIDAndColumnIndexWriteTheirItems)
{
    const smart_ptr<ZField_Numeric_imp> field = Create(*table, "Price", kFldIndexed);
    field->put_ID(7);
    field->put_ColumnIndex(3);

    EXPECT_EQ(Item(*field, kSysItem_FieldID), "7");
    EXPECT_EQ(Item(*field, kSysItem_FieldIndex), "3");
    // The index name is built from the field ID, so it has to follow put_ID from 1 to 7.
    EXPECT_EQ(ToUtf8(field->get_Storage()->get_IndexFile(false)->get_Name()), "index_7");
}

// The field's state after a flag setter, and what the catalogue says.
struct FlagState
{
    bool nullable;
    bool indexed;
    bool unique;
    const char* nullableItem;
    const char* indexedItem;
    const char* uniqueItem;
    // How many constraints the table has after the step, a primary key appended by the step
    // included.
    uint16_t constraints;
};

TEST_F(FieldSchemaTest, FlagSettersGoThroughTheFieldsOwnConstraints)
{
    using Step = void (*)(ZField_Numeric_imp&, FieldTestTable&);
    // The steps capture nothing, so the lambdas convert to the plain function pointer Step and fit
    // into the table of cases.
    const struct
    {
        const char* what;
        uint16_t flags;
        Step step;
        FlagState after;
    } cases[] = {
        {"unique on a plain field makes it indexed too", 0,
         [](ZField_Numeric_imp& f, FieldTestTable&) { f.put_Unique(true); },
         {false, true, true, "<none>", "1", "1", 1}},
        {"dropping uniqueness keeps a non-unique index", 0,
         [](ZField_Numeric_imp& f, FieldTestTable&) {
             // Makes the constraint and writes both Unique and Indexed as 1. Dropping the flag
             // then removes the constraint and sets Unique to 0, while the index and its item
             // stay, hence the count of 0 beside an indexed field.
             f.put_Unique(true);
             f.put_Unique(false);
         },
         {false, true, false, "<none>", "1", "0", 0}},
        {"indexed through an index constraint", 0, [](ZField_Numeric_imp& f, FieldTestTable&) { f.put_Indexed(true); },
         {false, true, false, "<none>", "1", "<none>", 1}},
        {"the index constraint dropped again", 0,
         [](ZField_Numeric_imp& f, FieldTestTable&) {
             // Here the index belongs to an index constraint, so dropping the flag takes the
             // constraint, the index and the Indexed item's 1 away together.
             f.put_Indexed(true);
             f.put_Indexed(false);
         },
         {false, false, false, "<none>", "0", "<none>", 0}},
        {"nullable", 0, [](ZField_Numeric_imp& f, FieldTestTable&) { f.put_Nullable(true); },
         {true, false, false, "1", "<none>", "<none>", 0}},
        {"not nullable", kFldNullable, [](ZField_Numeric_imp& f, FieldTestTable&) { f.put_Nullable(false); },
         {false, false, false, "0", "<none>", "<none>", 0}},
        {"a primary-key field is never made nullable", 0,
         [](ZField_Numeric_imp& f, FieldTestTable& t) {
             // The key must be in the table before the setter runs, since its presence is what
             // stops the change. Flag, item and null file all stay as they were.
             t.AppendConstraint(smart_ptr<I_Constraint>(new PrimaryKeyOf(&f)));
             f.put_Nullable(true);
         },
         {false, false, false, "<none>", "<none>", "<none>", 1}},
        // The primary key made the field unique itself; dropping the Unique flag finds
        // no constraint of its own and the field stays unique, as the catalogue says.
        {"a field unique through its primary key stays unique", 0,
         [](ZField_Numeric_imp& f, FieldTestTable& t) {
             t.AppendConstraint(smart_ptr<I_Constraint>(new PrimaryKeyOf(&f)));
             // Changes the storage and writes the items without adding a constraint, so the count
             // of 1 expected below is the primary key alone.
             f.put_StorageUnique(true);
             f.put_Unique(false);
         },
         {false, true, true, "<none>", "1", "1", 1}},
        // The unique index becomes a non-unique one: the field stays indexed.
        {"the storage drops uniqueness and stays indexed", kFldUnique,
         [](ZField_Numeric_imp& f, FieldTestTable&) { f.put_StorageUnique(false); },
         {false, true, false, "<none>", "1", "0", 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const smart_ptr<FieldTestTable> owner(new FieldTestTable());
        const smart_ptr<ZField_Numeric_imp> field = Create(*owner, "Price", c.flags);
        owner->put_RecordCount(2);
        for (uint32_t r = 1; r <= 2; ++r)
        {
            // The two records get the different values 1 and 2, so a step that needs a unique
            // index can build one over them.
            field->get_Value()->put_Long(static_cast<int32_t>(r));
            field->WriteValue(r);
        }
        c.step(*field, *owner);

        FieldTestSchema& schema = owner->get_TestSchema();
        EXPECT_EQ(field->get_Nullable(), c.after.nullable);
        EXPECT_EQ(field->get_Indexed(), c.after.indexed);
        EXPECT_EQ(field->get_Unique(), c.after.unique);
        // A field has its null file exactly while it is nullable, so the setter must make or drop
        // the file along with the flag.
        EXPECT_EQ(static_cast<bool>(Storage(*field).get_NullFile()), c.after.nullable);
        const smart_ptr<I_Index> index = field->get_Storage()->get_IndexFile(false);
        EXPECT_EQ(static_cast<bool>(index), c.after.indexed);
        if (index)
        {
            EXPECT_EQ(index->get_IsUnique(), c.after.unique);
        }
        EXPECT_EQ(Item(*field, kSysItem_Nullable, &schema), c.after.nullableItem);
        EXPECT_EQ(Item(*field, kSysItem_Indexed, &schema), c.after.indexedItem);
        EXPECT_EQ(Item(*field, kSysItem_Unique, &schema), c.after.uniqueItem);
        EXPECT_EQ(owner->get_ConstraintCount(), c.after.constraints);
    }
}

TEST_F(FieldSchemaTest, AUniqueFlagMakesAUniqueConstraintOverTheField)
{
    const smart_ptr<ZField_Numeric_imp> field = Create(*table, "Price", 0);
    field->put_Unique(true);

    ASSERT_EQ(table->get_ConstraintCount(), 1);
    // Positions count from 1, and the cast makes the argument a uint16_t to ask for the constraint
    // by position.
    const smart_ptr<I_Constraint> constraint = table->get_Constraint(uint16_t(1));
    EXPECT_EQ(constraint->get_Kind(), kConstraint_Unique);
    EXPECT_EQ(constraint->get_Level(), kConstraintLevel_Field);
    EXPECT_TRUE(constraint->get_Name().isEmpty());
    EXPECT_TRUE(constraint->get_DependOn(smart_ptr<const I_FieldEx>(field.get())));
    EXPECT_EQ(FindConstraint(smart_ptr<I_TableEx>(table.get()), kConstraint_Unique,
                             smart_ptr<const I_FieldEx>(field.get()))
                  .get(),
              constraint.get());
    // The field is indexed as well now, but through its unique constraint; no index constraint is
    // added beside it.
    EXPECT_FALSE(FindConstraint(smart_ptr<I_TableEx>(table.get()), kConstraint_Index,
                                smart_ptr<const I_FieldEx>(field.get())));
}

TEST_F(FieldSchemaTest, UniquenessOverDuplicateValuesIsRefusedAndChangesNothing)
{
    // An indexed field keeps its own index constraint and a non-unique index over
    // every record.
    for (const uint16_t flags : {uint16_t(0), uint16_t(kFldIndexed)})
    {
        SCOPED_TRACE(flags);
        // Called again by hand to give the second round a new table, because the records and
        // constraints of the first would spoil its counts.
        SetUp();
        const bool indexed = flags != 0;
        const smart_ptr<ZField_Numeric_imp> field = Create(*table, "Price", flags);
        // Adds the index constraint for the indexed round and none for the plain one, which is the
        // state that the refusal must leave behind.
        field->OnCreate_AddConstraints(smart_ptr<I_Table>(table.get()));
        table->put_RecordCount(2);
        for (uint32_t r = 1; r <= 2; ++r)
        {
            // Both records hold 5, so a unique index over them cannot be built.
            field->get_Value()->put_Long(5);
            field->WriteValue(r);
            if (indexed)
            {
                // Writing a value does not enter the record in the index, so this is done
                // separately; the count of 2 at the end relies on it.
                field->AddToIndex(r);
            }
        }
        // Taken after the set-up, so even an item written by the refused call and then set back
        // would raise the count.
        const uint32_t writes = Writes();

        try
        {
            field->put_Unique(true);
            ADD_FAILURE() << "accepted";
        }
        catch (const xException& e)
        {
            EXPECT_EQ(e.get_ErrorCode(), 0x23503u);
        }
        EXPECT_FALSE(field->get_Unique());
        EXPECT_EQ(field->get_Indexed(), indexed);
        EXPECT_EQ(Storage(*field).get_Flags(), flags);
        EXPECT_EQ(table->get_ConstraintCount(), indexed ? 1 : 0);
        EXPECT_EQ(Writes(), writes);
        // After the refusal the indexed field must have its non-unique index with both records
        // again, and the plain field must not be left with an index made for the attempt.
        const smart_ptr<I_Index> index = Storage(*field).get_IndexFile(false);
        ASSERT_EQ(bool(index), indexed);
        if (indexed)
        {
            EXPECT_FALSE(index->get_IsUnique());
            EXPECT_EQ(index->get_RecordCount(), 2u);
        }
    }
}

TEST_F(FieldSchemaTest, NewFieldsMakeTheConstraintTheirFlagsCallFor)
{
    const struct
    {
        uint16_t flags;
        // A negative kind means that the flags call for no constraint.
        int32_t kind;
    } cases[] = {{kFldUnique, kConstraint_Unique}, {kFldIndexed, kConstraint_Index}, {kFldNullable, -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        const smart_ptr<FieldTestTable> owner(new FieldTestTable());
        const smart_ptr<ZField_Numeric_imp> field = Create(*owner, "Price", c.flags);
        // Making the field adds no constraint by itself; this call does, choosing the kind by the
        // field's flags.
        field->OnCreate_AddConstraints(smart_ptr<I_Table>(owner.get()));
        ASSERT_EQ(owner->get_ConstraintCount(), c.kind < 0 ? 0 : 1);
        if (c.kind >= 0)
        {
            EXPECT_EQ(owner->get_Constraint(uint16_t(1))->get_Kind(), c.kind);
        }
    }
}

TEST_F(FieldSchemaTest, PropertiesOfALikeFieldCarryTheMethodText)
{
    const smart_ptr<ZField_Numeric_imp> plain = Create(*table, "Price", 0);
    EXPECT_FALSE(plain->get_Properties()->get_Property(String("METHOD_TEXT")));
    EXPECT_TRUE(plain->get_MethodText().isEmpty());
    // The field is no method, so the text is ignored without an error.
    plain->put_MethodText(String("Price * 2"));
    EXPECT_TRUE(plain->get_MethodText().isEmpty());

    const smart_ptr<ZField_Numeric_imp> method = Create(*table, "Total", kFldMethod);
    // Gives the method field a method to begin with, so that put_MethodText has an object whose
    // text it replaces; the properties must then show the new text.
    Storage(*method).put_Method(smart_ptr<I_Method>(new test::FakeMethod(String("Price * 2"))));
    method->put_MethodText(String("Price * 3"));
    const smart_ptr<I_Property> text = method->get_Properties()->get_Property(String("METHOD_TEXT"));
    ASSERT_TRUE(text);
    EXPECT_EQ(ToUtf8(text->get_String()), "Price * 3");
}

} // namespace
} // namespace qmx
