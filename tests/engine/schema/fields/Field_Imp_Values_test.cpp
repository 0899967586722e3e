// The value side of the field base over the RAM table fixture: how a value is handed
// out for change and its previous value kept, undo, index entries, the encryption
// key check before writing, and the small search helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "base/errors/xException.h"
#include "base/object/EncryptionKey.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/Range.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "base/values/Value_string.h"
#include "engine/index/I_Index.h"
#include "engine/interfaces/I_Record.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/Field_Imp.h"
#include "engine/storage/crypto/Encryptor.h"
#include "tests/support/FakeMethod.h"
#include "tests/support/FieldTestTable.h"
#include "tests/support/TestLocalizable.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::FakeMethod;
using test::FieldTestTable;

constexpr uint32_t kTypeLong = 8;
constexpr uint32_t kTypeString = 19;
constexpr uint32_t kTypeRecID = 28;
// SetBlank takes access 0 as if it were access 2: in the cases below, both leave mode 2 and keep
// the previous value.
constexpr EValueAccess kAccess0 = static_cast<EValueAccess>(0);
// A change under this access marks the field dirty and sets mode 1, but keeps no previous value.
constexpr EValueAccess kAccessPlain = kValueAccess_Completion;
// A change under this access sets mode 2 and keeps the value from before the first change, which
// undo and index removal rely on.
constexpr EValueAccess kAccessKeep = kValueAccess_ForChange;

// The field base of any type code with a reference count; it counts the searches
// that would reach the index.
class TestField : public Field_Imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit TestField(const char* name) : Field_Imp(String(name)) {}

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // The table is built once, from the first object that asks, and serves every later one. It
        // therefore holds offsets within an object, not addresses, and the pair of zeros ends it.
        static const INTERFACE_ITEM table[] = {{IID_I_Field, OffsetOf<I_Field>(this)},
                                               {IID_I_FieldEx, OffsetOf<I_FieldEx>(this)},
                                               {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                               {0, 0}};
        return table;
    }

    // Stands in for the index search: it ignores the value, the record set and the search mode,
    // and answers with the single record foundRecId. FindSingleValue ends up here, so a test can
    // tell from the counter whether it searched at all.
    smart_ptr<ArraySet> FindValueAsArraySet(smart_ptr<const I_Value>, smart_ptr<const BitSet>, uint32_t limit,
                                            ESearch) const override
    {
        ++searches;
        smart_ptr<ArraySet> found(new ArraySet(limit));
        found->Append(foundRecId);
        return found;
    }

    // Works only after FinishCreate has given the field a storage, since the pointer is
    // dereferenced unchecked. The reference cast throws if the storage is of another class.
    FldStorage& Storage() const { return dynamic_cast<FldStorage&>(*get_Storage()); }
    // As a field that the catalogue records as encrypted with a key of its own.
    void MarkAsEncryptionRoot() { put_EncryptionRoot(true); }
    // The count grows over the field's whole life, and Fill already reads once, so tests compare
    // it with a figure taken beforehand rather than with a fixed number.
    uint64_t Reads() { return static_cast<uint64_t>(get_Statistics()->Get(Field_Statistics::kReadValue)); }

    // Mutable because the search override that raises it is const.
    mutable uint32_t searches = 0;
    uint32_t foundRecId = 3;
};

// The table's RecID pseudo-field: a method whose value is an unsigned long and whose
// type code is its own.
class RecIDField : public TestField
{
public:
    RecIDField() : TestField("RecID") {}
    // Answers its own code whatever type the storage was made with. This code is what sets the
    // field apart from an ordinary method field in IsCustomerMethod, as both carry kFldMethod.
    uint32_t get_Type() const override { return kTypeRecID; }
};

class FieldValuesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Services and value classes must be in place before the table is made, since the table
        // and its fields work with strings and values from the start.
        test::InstallTestServices();
        internal::RegisterStandardValues();
        table = smart_ptr<FieldTestTable>(new FieldTestTable());
    }

    // Makes a field on the fixture's current table and joins it to that table's record.
    // FinishCreate must run first, because it makes the storage whose files Create then sets up.
    smart_ptr<TestField> Create(uint16_t flags, uint32_t type = kTypeLong, const char* name = "f")
    {
        smart_ptr<TestField> field(new TestField(name));
        smart_ptr<PropertyContainer> properties(new PropertyContainer());
        properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(10)));
        // The table is wrapped anew from its raw pointer. That is sound only because the reference
        // count lives in the object itself, so both pointers share one count.
        field->FinishCreate(smart_ptr<I_Table>(table.get()), type, flags, properties);
        field->Storage().Create();
        return field;
    }

    // Record r holds 10 x r; the field is clean on record `current`.
    static void Fill(FieldTestTable& owner, TestField& field, uint32_t count, uint32_t current)
    {
        // The record count goes up before the first write, so that each record written already
        // exists in the table. `owner` must be the table the field was created on.
        owner.put_RecordCount(count);
        for (uint32_t r = 1; r <= count; ++r)
        {
            // Plain access keeps no previous value, so after Fill the previous value still reads
            // as 0. The cases that expect 0 as previous depend on this.
            field.get_Value(kAccessPlain)->put_Long(static_cast<int32_t>(10 * r));
            field.WriteValue(r);
        }
        // Reading comes before cleaning, so the field ends with the stored value of `current`, not
        // dirty and in mode 0. With count 3 and current 2, the value is 20.
        field.ReadValue(current);
        field.put_IsDirty(false);
    }

    // Record 0 asks for the kept previous value without reading any record, so calling this does
    // not disturb the read count or the files.
    static int32_t Previous(TestField& field) { return field.LoadOldValue(0)->get_Long(); }

    smart_ptr<FieldTestTable> table;
};

// Each case starts from a new field that stands clean on record 1 with value 10, runs one step and
// checks four results together: dirty flag, mode, current value and kept previous value. A step
// that changes nothing must leave all four at false, 0, "10" and 0.
TEST_F(FieldValuesTest, HandingOutAValueKeepsThePreviousOneOnlyUnderAccess2)
{
    using Step = std::function<void(TestField&)>;
    const struct
    {
        const char* what;
        uint16_t flags;
        Step step;
        bool dirty;
        // 0 after no tracked change, 1 after a change without a previous value, 2 once a previous
        // value is kept. OnDeleteRecord is the odd one: it makes the value NULL, yet leaves mode 0
        // and the field clean.
        uint32_t mode;
        // The value as text; a NULL reads as an empty string, whereas a blanked non-nullable Long
        // reads as "0".
        const char* value;
        // 0 where no previous value was kept, because the previous value then still has its
        // initial content.
        int32_t previous;
    } cases[] = {
        {"two changes under access 2 keep the first previous value", kFldNullable,
         [](TestField& f) {
             f.get_Value(kAccessKeep)->put_Long(11);
             // The second request must not keep 11 over the 10 already kept, or an undo would go
             // back only one step instead of to the stored value.
             f.get_Value(kAccessKeep)->put_Long(12);
         },
         true, 2, "12", 10},
        {"plain access leaves the previous value", kFldNullable,
         [](TestField& f) { f.get_Value(kAccessPlain)->put_Long(11); }, true, 1, "11", 0},
        {"put_IsNull with the value's own flag changes nothing", kFldNullable,
         [](TestField& f) { f.put_IsNull(false, kAccessKeep); }, false, 0, "10", 0},
        {"put_IsNull under access 2", kFldNullable, [](TestField& f) { f.put_IsNull(true, kAccessKeep); }, true, 2,
         "", 10},
        {"SetBlank with access 0 acts as access 2", kFldNullable, [](TestField& f) { f.SetBlank(kAccess0); },
         true, 2, "", 10},
        {"SetBlank with plain access", kFldNullable, [](TestField& f) { f.SetBlank(kAccessPlain); }, true, 1, "",
         0},
        {"SetBlank of a non-nullable value puts its empty form", 0, [](TestField& f) { f.SetBlank(kAccess0); },
         true, 2, "0", 10},
        {"put_Value", kFldNullable,
         [](TestField& f) {
             // The change is made on a clone, so the field still holds 10 when put_Value is called
             // and can keep it as the previous value.
             smart_ptr<I_Value> v = f.get_Value()->Clone(false);
             v->put_Long(7);
             f.put_Value(v);
         },
         true, 2, "7", 10},
        {"AssignDefault without a default changes nothing", kFldNullable, [](TestField& f) { f.AssignDefault(); },
         false, 0, "10", 0},
        {"OnDeleteRecord makes the value NULL", kFldNullable, [](TestField& f) { f.OnDeleteRecord(1); }, false, 0,
         "", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const smart_ptr<FieldTestTable> owner(new FieldTestTable());
        // Create builds on the fixture's table member, so that is pointed at the new table first.
        // Every case thus has a table with this one field.
        table = owner;
        const smart_ptr<TestField> field = Create(c.flags);
        Fill(*owner, *field, 1, 1);

        c.step(*field);

        EXPECT_EQ(field->get_IsDirty(), c.dirty);
        EXPECT_EQ(field->get_ValueMode(), c.mode);
        const String text = field->get_Value()->get_String(-1);
        // Each UTF-16 unit is narrowed to a char, which loses nothing because the expected texts
        // are digits or empty.
        EXPECT_EQ(std::string(text.c_str(), text.c_str() + text.length()), c.value);
        EXPECT_EQ(Previous(*field), c.previous);
    }
}

// A default set in the schema takes effect once ReadDefaultValueProperty has run; from then on
// SetBlank puts 99 instead of NULL, even though the field is nullable.
TEST_F(FieldValuesTest, SetBlankAndAssignDefaultPutTheDefaultValue)
{
    const smart_ptr<TestField> field = Create(kFldNullable);
    const smart_ptr<TestField> other = Create(kFldNullable, kTypeLong, "g");
    Fill(*table, *field, 1, 1);
    smart_ptr<I_Value> defaultValue = field->get_Value()->Clone(false);
    defaultValue->put_Long(99);
    other->get_Value(kAccessPlain)->put_Long(5);

    // The catalogue gives the field its default value, as on opening.
    table->get_TestSchema().SetProperty(
        smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(field.get())), kSysItem_DefaultValue, u"99");
    field->ReadDefaultValueProperty();
    field->SetBlank(kAccessPlain);
    EXPECT_EQ(field->get_Value()->get_Long(), 99);

    // Moves the value off 99 first, so that the 99 seen after AssignDefault cannot be left over
    // from SetBlank.
    field->Assign(*other);
    EXPECT_EQ(field->get_Value()->get_Long(), 5);
    field->AssignDefault();
    EXPECT_EQ(field->get_Value()->get_Long(), 99);
}

// The comparison is exact: "abc" and "ABC" count as different even though they differ only in
// case, so a change of case alone is still seen as a change.
TEST_F(FieldValuesTest, ANewValueDiffersWhenItsBytesDiffer)
{
    const struct
    {
        const char16_t* before;
        const char16_t* after;
        bool differs;
    } cases[] = {{u"abc", u"ABC", true}, {u"abc", u"abc", false}, {u"abc", u"abcd", true}};
    const smart_ptr<TestField> field = Create(0, kTypeString);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.after, c.after + std::char_traits<char16_t>::length(c.after)).c_str());
        field->get_Value(kAccessPlain)->put_String(String(c.before));
        // Cleaning here makes `before` the starting value. The next request under access 2 then
        // keeps it as the previous value that CheckIfNewValueDiffer compares with.
        field->put_IsDirty(false);
        field->get_Value(kAccessKeep)->put_String(String(c.after));
        EXPECT_EQ(field->CheckIfNewValueDiffer(), c.differs);
        // One field serves all cases, so it is cleaned again to let the next case keep its own
        // previous value.
        field->put_IsDirty(false);
    }
}

TEST_F(FieldValuesTest, ReadingCountsEveryRead)
{
    const smart_ptr<TestField> field = Create(0);
    Fill(*table, *field, 2, 1);
    // Taken after Fill, whose closing ReadValue has already been counted.
    const uint64_t before = field->Reads();

    // One call counts as two reads and leaves record 2's value, 20, as the previous value.
    field->ReadPrevValue(2);
    EXPECT_EQ(field->Reads(), before + 2);
    EXPECT_EQ(Previous(*field), 20);

    // A clean field with record 0 gives its previous value as it is.
    EXPECT_EQ(field->LoadOldValue(0)->get_Long(), 20);
    EXPECT_EQ(field->Reads(), before + 2);
    // A clean field with a record reads the stored value.
    EXPECT_EQ(field->LoadOldValue(1)->get_Long(), 10);
    EXPECT_EQ(field->Reads(), before + 3);
    // A record that does not exist is not read.
    EXPECT_EQ(field->LoadOldValue(5)->get_Long(), 10);
    EXPECT_EQ(field->Reads(), before + 3);
}

// The master is made at the field's first read or write, of the shape the field had
// when it was made: a key constraint that clears the storage's nullable flag before
// then (as one read from the catalogue does) leaves the NULL bits read as before.
TEST_F(FieldValuesTest, TheMasterMadeAtFirstUseKeepsTheShapeOfItsField)
{
    for (const bool nullable : {false, true})
    {
        SCOPED_TRACE(nullable ? "nullable" : "not nullable");
        const smart_ptr<TestField> field = Create(nullable ? kFldNullable : 0);
        table->put_RecordCount(2);
        field->Storage().SetRecordCount(2);
        // The flag is cleared after Create but before the first read or write, when the master
        // does not exist yet. If the master took its shape from the storage's flags at that
        // moment, the nullable case would read record 2 as not NULL.
        field->Storage().ClearFlags(kFldNullable);

        field->get_Value(kAccessPlain)->put_Long(7);
        field->WriteValue(1);
        // On the field made without kFldNullable this request does not produce a NULL, so record 2
        // reads back as not NULL.
        field->put_IsNull(true, kAccessPlain);
        field->WriteValue(2);
        field->ReadValue(1);
        EXPECT_EQ(field->get_Value()->get_Long(), 7);
        field->ReadValue(2);
        EXPECT_EQ(field->get_IsNull(), nullable);
        const smart_ptr<BitSet> nulls = field->FindNulls(smart_ptr<const BitSet>(), static_cast<ESearch>(0));
        // The set is tested before it is used, so a search that gives no set counts as no NULLs
        // found.
        EXPECT_EQ(nulls && nulls->Include(2), nullable);
    }
}

// Undoing an update puts the kept previous value back into the record; undoing an insert shortens
// the files instead, as the record had no earlier value. A method field has no files, so there is
// nothing to do for it.
TEST_F(FieldValuesTest, UndoCutsTheFilesOrWritesThePreviousValueBack)
{
    const smart_ptr<TestField> field = Create(kFldNullable);
    Fill(*table, *field, 3, 2);

    // The field stands on record 2, so access 2 keeps 20, and UndoUpdate writes that back over the
    // 77 just stored.
    field->get_Value(kAccessKeep)->put_Long(77);
    field->WriteValue(2);
    field->UndoUpdate(2);
    EXPECT_EQ(field->get_ValueMode(), 2u);
    field->ReadValue(2);
    EXPECT_EQ(field->get_Value()->get_Long(), 20);

    // The table gave up its third record.
    table->get_TestStorage().put_PhysicalRecordCount(2);
    field->UndoInsert(3);
    EXPECT_EQ(field->get_ValueMode(), 1u);
    // Two records of 4 bytes remain, which makes 8; their two NULL bits fit in one byte.
    EXPECT_EQ(field->Storage().get_File()->get_Length(), 8u);
    EXPECT_EQ(field->Storage().get_NullFile()->get_DataLength(), 1u);

    const smart_ptr<TestField> method = Create(kFldMethod, kTypeLong, "m");
    method->UndoInsert(3);
    // The call leaves the mode at 0 and must not make a column file for a field that computes its
    // value.
    EXPECT_EQ(method->get_ValueMode(), 0u);
    EXPECT_FALSE(method->Storage().get_File());
}

// AddToIndex pairs the field's current value with the record number passed in; it does not look up
// what the record stores. Record 2 stores 20, yet the pair tried here is 10 with record 2, which
// collides with the pair of record 1.
TEST_F(FieldValuesTest, AUniqueIndexRefusesASecondRecordWithTheSameValue)
{
    const smart_ptr<TestField> field = Create(kFldUnique);
    Fill(*table, *field, 2, 1);
    const smart_ptr<I_Index> index = field->get_Storage()->get_IndexFile(false);
    ASSERT_TRUE(index);
    field->AddToIndex(1);

    field->get_Value(kAccessPlain)->put_Long(10);
    try
    {
        field->AddToIndex(2);
        ADD_FAILURE() << "accepted";
    }
    catch (const xException& e)
    {
        EXPECT_EQ(e.get_ErrorCode(), 0x83504u);
    }
    // The refused pair must leave no trace: only the one of record 1 is there.
    EXPECT_EQ(index->get_RecordCount(), 1u);
}

// The second argument of DeleteFromIndex selects the value: true takes the kept previous value,
// false the current one. An update removes the old pair with true and then adds the new one.
TEST_F(FieldValuesTest, DeleteFromIndexRemovesThePairOfTheValueAsked)
{
    const smart_ptr<TestField> field = Create(kFldIndexed);
    Fill(*table, *field, 1, 1);
    const smart_ptr<I_Index> index = field->get_Storage()->get_IndexFile(false);
    field->AddToIndex(1);

    // Access 2 is needed here, because the 10 it keeps is the only way DeleteFromIndex can find
    // the old pair after the value has become 11.
    field->get_Value(kAccessKeep)->put_Long(11);
    field->DeleteFromIndex(1, true);
    // A clone has the field's value type and is a separate object, so setting it to 10 or 11 does
    // not alter the field.
    smart_ptr<I_Value> probe = field->get_Value()->Clone(false);
    probe->put_Long(10);
    EXPECT_FALSE(index->ValueExists(probe, nullptr));
    field->AddToIndex(1);
    probe->put_Long(11);
    EXPECT_TRUE(index->ValueExists(probe, nullptr));
    field->DeleteFromIndex(1, false);
    EXPECT_FALSE(index->ValueExists(probe, nullptr));
    EXPECT_EQ(index->get_RecordCount(), 0u);
}

TEST_F(FieldValuesTest, AnIndexedMethodFieldComputesItsValueForTheIndex)
{
    const smart_ptr<TestField> field = Create(kFldMethod | kFldIndexed, kTypeLong, "m");
    const smart_ptr<FakeMethod> method(new FakeMethod(String("x * 2")));
    // The expression must be attached before the field is added to the index, since the value to
    // index comes from evaluating it.
    field->Storage().put_Method(method);
    table->put_RecordCount(1);
    const smart_ptr<I_Index> index = field->get_Storage()->get_IndexFile(false);
    smart_ptr<I_Value> probe = field->get_Value()->Clone(false);

    method->result = 42;
    field->AddToIndex(1);
    probe->put_Long(42);
    EXPECT_TRUE(index->ValueExists(probe, nullptr));
    EXPECT_FALSE(method->evaluatedOnPrevious);

    // To find the old pair, the expression is evaluated on the previous values of the fields it
    // reads. That switch must be off again afterwards, or the next evaluation would still compute
    // from old values.
    field->DeleteFromIndex(1, true);
    EXPECT_TRUE(method->evaluatedOnPrevious);
    EXPECT_FALSE(method->get_UsingPrevious());
    EXPECT_FALSE(index->ValueExists(probe, nullptr));

    // An evaluation that fails passes on, the previous values no longer in use;
    // LoadOldValue swallows it.
    method->failEvaluate = true;
    EXPECT_THROW(field->DeleteFromIndex(1, true), xInternalError);
    // The switch is also turned back when the evaluation throws, so a failure does not affect
    // later evaluations.
    EXPECT_FALSE(method->get_UsingPrevious());
    EXPECT_NO_THROW(field->LoadOldValue(1));
    EXPECT_FALSE(method->get_UsingPrevious());
}

// The key check comes before anything changes: a refused write raises 0x61502, counts no write and
// leaves the field in mode 2 with its 99 still pending. Once the ciphers are given, the same
// pending value can be written.
TEST_F(FieldValuesTest, AnEncryptedFieldWithoutAVerifiedKeyWritesNothing)
{
    const smart_ptr<TestField> field = Create(0);
    table->put_RecordCount(1);
    // An encryption root whose key was not given holds no ciphers.
    field->MarkAsEncryptionRoot();
    const uint64_t writes = static_cast<uint64_t>(field->get_Statistics()->Get(Field_Statistics::kWriteValue));

    field->get_Value(kAccessKeep)->put_Long(99);
    // There are two forms of WriteValue, with and without a value passed in, and each has to
    // refuse.
    for (int form = 0; form < 2; ++form)
    {
        try
        {
            if (form == 0)
                field->WriteValue(1);
            else
                field->WriteValue(1, field->get_Value());
            ADD_FAILURE() << "written, form " << form;
        }
        catch (const xException& e)
        {
            EXPECT_EQ(e.get_ErrorCode(), 0x61502u);
        }
    }
    EXPECT_EQ(field->get_ValueMode(), 2u);
    EXPECT_EQ(static_cast<uint64_t>(field->get_Statistics()->Get(Field_Statistics::kWriteValue)), writes);

    // The length 6 covers the characters only, without the terminating zero.
    const smart_ptr<EncryptionKey> key(new EncryptionKey(reinterpret_cast<const uint8_t*>("secret"), 6));
    // Both ciphers come from the same key, one for each direction, so that ReadValue can turn back
    // what WriteValue stored.
    field->KeepEncryptionAttributes(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt),
                                    CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt));
    field->WriteValue(1);
    // Reading replaces the current value with the record's content, so the 99 checked next has
    // gone through both ciphers.
    field->ReadValue(1);
    EXPECT_EQ(field->get_Value()->get_Long(), 99) << "given its pair, the root writes";
}

// Only a pattern with a single % at its end, a non-empty text before it and no other wildcard is
// converted. "abc%" becomes "abc" and the value takes the localizable passed in; in all other
// cases both the text and the localizable stay as they were.
TEST_F(FieldValuesTest, APlainPrefixPatternBecomesAStartsWithSearch)
{
    const smart_ptr<test::TestLocalizable> localizable(new test::TestLocalizable());
    const struct
    {
        const char16_t* pattern;
        bool optimised;
        const char16_t* after;
    } cases[] = {{u"abc%", true, u"abc"},  {u"a_c%", false, u"a_c%"},   {u"a%c", false, u"a%c"},
                 {u"abc%%", false, u"abc%%"}, {u"abc", false, u"abc"}, {u"%", false, u"%"}};
    for (const auto& c : cases)
    {
        const std::u16string pattern(c.pattern);
        SCOPED_TRACE(std::string(pattern.begin(), pattern.end()));
        int32_t maxChars = 20;
        const smart_ptr<I_Value> value(internal::CreateValue(kTypeString, 0, &maxChars, nullptr));
        value->put_String(String(c.pattern));
        // Taken before the call, because a pattern that is not converted must still have this same
        // localizable afterwards.
        const I_Localizable* before = dynamic_cast<Value_string&>(*value).get_Localizable();

        EXPECT_EQ(CanBe_Optimized_To_StartWith(*value, localizable.get()), c.optimised);

        const String text = value->get_String(-1);
        EXPECT_EQ(std::u16string(text.c_str(), text.c_str() + text.length()), std::u16string(c.after));
        EXPECT_EQ(dynamic_cast<Value_string&>(*value).get_Localizable(),
                  c.optimised ? static_cast<I_Localizable*>(localizable.get()) : before);
    }
}

// A value longer than the field can hold cannot be stored in any record, so the answer 0, meaning
// no record, is given without a search.
TEST_F(FieldValuesTest, FindSingleValueSkipsTheSearchForAValueTooLongForTheField)
{
    const smart_ptr<TestField> field = Create(kFldIndexed);
    // Room for exactly the 30 characters put below, so the value itself holds the full text and it
    // is the field that is too short.
    int32_t maxChars = 30;
    const smart_ptr<I_Value> tooLong(internal::CreateValue(kTypeString, 0, &maxChars, nullptr));
    tooLong->put_String(String(u"123456789012345678901234567890"));
    EXPECT_EQ(field->FindSingleValue(tooLong, nullptr, kSearch_Indexed), 0u);
    EXPECT_EQ(field->searches, 0u);

    smart_ptr<I_Value> fits = field->get_Value()->Clone(false);
    fits->put_Long(5);
    // The 3 is foundRecId, handed over by the search override above.
    EXPECT_EQ(field->FindSingleValue(fits, nullptr, kSearch_Indexed), 3u);
    EXPECT_EQ(field->searches, 1u);
}

TEST_F(FieldValuesTest, CustomerMethodsBrothersAndRangeTypes)
{
    const smart_ptr<TestField> plain = Create(0);
    const smart_ptr<TestField> method = Create(kFldMethod, kTypeLong, "m");
    const smart_ptr<RecIDField> recId(new RecIDField());
    // The pseudo-field is a method too, so its type code has to tell it from a customer's method.
    recId->FinishCreate(smart_ptr<I_Table>(table.get()), kTypeRecID, kFldMethod, nullptr);
    const smart_ptr<FakeMethod> expression(new FakeMethod(String("f + 1")));
    method->Storage().put_Method(expression);

    EXPECT_FALSE(IsCustomerMethod(nullptr));
    EXPECT_FALSE(IsCustomerMethod(plain.get()));
    EXPECT_TRUE(IsCustomerMethod(method.get()));
    EXPECT_FALSE(IsCustomerMethod(recId.get()));

    // A customer method is dirty when a field its expression reads is.
    EXPECT_FALSE(method->get_IsDirty());
    // The method field holds no change of its own; it passes the question on to its expression.
    expression->dirty = true;
    EXPECT_TRUE(method->get_IsDirty());

    const smart_ptr<FieldTestTable> other(new FieldTestTable());
    smart_ptr<TestField> clone(new TestField("f"));
    // A clone on another table is still a brother of its original, while two separate fields of
    // the same table are not.
    clone->InitCloned(smart_ptr<const I_Field>(plain.get()), smart_ptr<I_Table>(other.get()));
    EXPECT_TRUE(AreBrothers(plain.get(), clone.get()));
    EXPECT_FALSE(AreBrothers(plain.get(), method.get()));

    // A value of type 4, so the range does not match the field's type 8. CastRangeType then makes
    // a new range of type 8, whereas one that already has the type comes back as the same object.
    smart_ptr<I_Value> low(internal::CreateValue(4, 0));
    low->put_Long(3);
    const smart_ptr<Range> shortRange(new Range(true, low, nullptr, false));
    const smart_ptr<Range> cast = plain->CastRangeType(shortRange);
    EXPECT_EQ(cast->get_Type(), kTypeLong);
    EXPECT_NE(cast.get(), shortRange.get());
    EXPECT_EQ(plain->CastRangeType(cast).get(), cast.get());
}

} // namespace
} // namespace qmx
