/*
 * Checks the leaf of an expression tree that reads and assigns one table field, using fake fields,
 * tables and triggers in place of a database. Most tests put a value into record 4 of a field,
 * wrap the field in a leaf through the factory and compare what the leaf returns. Depending on its
 * setup, a leaf reads the record it is asked for, its own positioned record, the field's current
 * value or the value from before a change. Leaves over one field share that field's state, so the
 * order of steps matters: a record is loaded before a change starts, and is_null() is asked after
 * an accessor has read.
 */
#include "engine/expr/ENode_Field.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "base/values/DateTimeEncoding.h"
#include "base/values/I_Value.h"
#include "base/values/I_ValueBinary.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "base/values/Value_string.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_StringField.h"
#include "engine/expr/ENode_TypeField.h"
#include "engine/expr/Environment.h"
#include "engine/interfaces/I_Trigger.h"
#include "engine/diagnostics/EngineErrors.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/support/FakeFieldEx.h"
#include "tests/support/FakeTable.h"
#include "tests/support/TestLocalizable.h"
#include "tests/support/UnexpectedCall.h"
#include "tests/support/TriggerStubs.h"

namespace qmx
{
namespace
{

using test::FakeFieldEx;
using test::Narrow;

// Asking a field for its value with this access is what starts a change: the field turns dirty and
// its former value stays readable as the previous one, even before anything new is written.
constexpr EValueAccess kAccessForChange = kValueAccess_ForChange;

// The range is half open: `last` points one past the final unit, so a buffer and buffer + 2 give
// two characters.
std::string NarrowUnits(const UChar* first, const UChar* last)
{
    return Narrow(String(first, last));
}

// Supplies the name, time and events that the assignment check reads. The time and event values
// are passed in raw, so one class covers each row of the trigger test, including a trigger with no
// time set.
class FakeTrigger : public test::TriggerStubs<>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    FakeTrigger(uint32_t time, uint32_t events) : mName("trg"), mTime(time), mEvents(events) {}

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // The zero entry ends the table. One static table can serve every instance because it
        // stores an offset within the object, not an address.
        static const INTERFACE_ITEM table[] = {{IID_I_Trigger, OffsetOf<I_Trigger>(this)}, {0, 0}};
        return table;
    }

    const String& get_Name() const override { return mName; }
    bool get_ForEachRow() const override { return true; }
    uint32_t get_TriggerTime() const override { return mTime; }
    uint32_t get_TriggerEvents() const override { return mEvents; }
    smart_ptr<I_Table> get_TriggeringTable() const override { return nullptr; }
    // The tests only let a leaf inspect the trigger while preprocessing an assignment, so erasing
    // or executing it would mean the check went too far.
    void EraseTree() override { test::UnexpectedCall("FakeTrigger::EraseTree"); }
    void Execute(uint32_t) override { test::UnexpectedCall("FakeTrigger::Execute"); }

private:
    String mName;
    uint32_t mTime;
    uint32_t mEvents;
};

// A column reference stand-in: resolves to the node it was given.
class ColumnRef : public ENode_Field
{
public:
    // The base gets neither a field nor a reference, so the only answer this node has of its own
    // is `resolved`. That may be null, which models a column that could not be found.
    explicit ColumnRef(const smart_ptr<I_ENode>& resolved)
        : ENode_Field(nullptr, nullptr, kTriggerRef_None), mResolved(resolved)
    {
    }
    smart_ptr<I_ENode> Preprocess(Environment*) override { return mResolved; }

private:
    smart_ptr<I_ENode> mResolved;
};

// Each test gets a fresh fixture and so its own table. The helpers build fields on that table and
// leaves on those fields; state left in a field by one test can't reach the next.
class ENodeFieldTest : public test::ExprTest
{
protected:
    // A nullable field of the type with its value class (strings of 20 characters).
    smart_ptr<FakeFieldEx> MakeField(uint32_t type, const char* name = "f")
    {
        const int32_t chars = 20;
        const uint32_t bytes = 8;
        // The extra argument travels as an untyped pointer, so the type code decides what it must
        // point to: a signed character count for strings, an unsigned byte count for binaries,
        // null for the rest. Both counts are declared at function scope so that they are still
        // alive when CreateValue reads them.
        const void* first = nullptr;
        if (type == kTypeString || type == kTypeVarChar)
            first = &chars;
        else if (type == kTypeFixedBinary || type == kTypeVarBinary)
            first = &bytes;
        smart_ptr<I_Value> value(internal::CreateValue(type, 1, first));
        return smart_ptr<FakeFieldEx>(new FakeFieldEx(String(name), type, value, mTable.get()));
    }

    // Passes no column reference, so the leaf is bound straight to the field and its Preprocess
    // has nothing to resolve. `referencing` stands for the NEW or OLD alias of a trigger body.
    static smart_ptr<ENode_Field> Leaf(const smart_ptr<FakeFieldEx>& field,
                                       ETriggerReferencing referencing = kTriggerRef_None)
    {
        return ENode_Field::Factory(nullptr, field, referencing);
    }

    // A field whose record 4 holds the value that `set` gives it, and whose current
    // value is NULL.
    smart_ptr<FakeFieldEx> FieldWithRecord4(uint32_t type, const std::function<void(I_Value&)>& set)
    {
        smart_ptr<FakeFieldEx> field = MakeField(type);
        // Works on a clone so that `set` fills only the stored record. Tests can then tell a read
        // of record 4 from a read of the current value, because the two differ.
        smart_ptr<I_Value> stored = field->get_Value()->Clone(false);
        set(*stored);
        field->put_Stored(4, *stored);
        return field;
    }

    void SetUp() override
    {
        // The base fixture is set up first, and the table must exist before a test calls
        // MakeField, which hands it to the new field.
        ExprTest::SetUp();
        mTable = new test::FakeTable(u"T");
    }

    smart_ptr<test::FakeTable> mTable;
};

// --- Typed accessors -------------------------------------------------------------

TEST_F(ENodeFieldTest, NumberAccessorsReadTheRawValueByClass)
{
    // The two encodings are kept apart because the DateTime row needs the time alone: reading the
    // combined stamp as a 32-bit number keeps its low half, which is the encoded time.
    const DateEncoded date = EncodeDate(2024, 3, 1);
    const TimeEncoded time = EncodeTime(12, 30, 15, 250);
    const DateTimeEncoded stamp = EncodeDateTime(date, time);
    // One stored value is read through three accessors, and the three may disagree. Narrowing
    // keeps the low bits, so 4294967295 reads as -1 and 2^63 as 0; fractions are cut toward zero,
    // so -2.5 gives -2. An unsigned 64-bit value passes through a signed one, which makes 2^63
    // negative even as a double. Strings are parsed by each accessor in its own way: "010" is 10
    // as a long, 8 as a 64-bit number because of the octal prefix, and 10.0 as a double.
    struct Case
    {
        const char* label;
        uint32_t type;
        std::function<void(I_Value&)> set;
        int32_t longVal;
        int64_t llongVal;
        double doubleVal;
    };
    const Case cases[] = {
        {"Long -7", kTypeLong, [](I_Value& v) { v.put_Long(-7); }, -7, -7, -7.0},
        {"ULong max", kTypeULong, [](I_Value& v) { v.put_ULong(4294967295u); }, -1, 4294967295LL, 4294967295.0},
        {"ULLong 2^63", kTypeULLong, [](I_Value& v) { v.put_ULLong(1ULL << 63); }, 0, INT64_MIN,
         -9223372036854775808.0},
        {"Float -2.5", kTypeFloat, [](I_Value& v) { v.put_Float(-2.5f); }, -2, -2, -2.5},
        {"Double 3.75", kTypeDouble, [](I_Value& v) { v.put_Double(3.75); }, 3, 3, 3.75},
        {"Short -2", kTypeShort, [](I_Value& v) { v.put_Short(-2); }, -2, -2, -2.0},
        {"UShort max", kTypeUShort, [](I_Value& v) { v.put_UShort(65535); }, 65535, 65535, 65535.0},
        {"Byte 200", kTypeByte, [](I_Value& v) { v.put_Byte(200); }, 200, 200, 200.0},
        {"Boolean", kTypeBoolean, [](I_Value& v) { v.put_Boolean(true); }, 1, 1, 1.0},
        {"Medium -5", kTypeMedium, [](I_Value& v) { v.put_Medium(-5); }, -5, -5, -5.0},
        // A nullable date value keeps its null flag through the raw put.
        {"Date", kTypeDate, [&](I_Value& v) { v.put_Long(date), v.put_IsNull(false); }, date, date, double(date)},
        {"DateTime", kTypeDateTime, [&](I_Value& v) { v.put_LLong(stamp), v.put_IsNull(false); }, int32_t(time), stamp,
         double(stamp)},
        {"String 0x10", kTypeString, [](I_Value& v) { v.put_String(String("0x10")); }, 0, 16, 16.0},
        {"String 010", kTypeString, [](I_Value& v) { v.put_String(String("010")); }, 10, 8, 10.0},
        {"String letters", kTypeString, [](I_Value& v) { v.put_String(String("abc")); }, 0, 0, 0.0},
        {"VarChar blanks", kTypeVarChar, [](I_Value& v) { v.put_String(String(u"  42x")); }, 42, 42, 42.0},
        {"Text", kTypeText, [](I_Value& v) { v.put_String(String(u"7.5")); }, 7, 7, 7.5},
        {"VarBinary", kTypeVarBinary,
         [](I_Value& v)
         {
             // Only the first two of the three bytes are stored, so the result must be 12; 129
             // would mean that the length was ignored.
             static const uint8_t bytes[] = {'1', '2', '9'};
             static_cast<I_ValueBinary*>(v.QueryInterface(IID_I_ValueBinary))->put_Data(bytes, 2);
         },
         12, 12, 12.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const smart_ptr<FakeFieldEx> field = FieldWithRecord4(c.type, c.set);
        const smart_ptr<ENode_Field> leaf = Leaf(field);
        ASSERT_TRUE(leaf);
        // A record id other than 0 makes the leaf fetch that record, so the field's NULL current
        // value does not show up here.
        EXPECT_EQ(c.longVal, leaf->long_val(4));
        EXPECT_EQ(c.llongVal, leaf->llong_val(4));
        EXPECT_EQ(c.doubleVal, leaf->double_val(4));
        EXPECT_FALSE(leaf->is_null());
    }
}

TEST_F(ENodeFieldTest, NullValueGivesZeroTheNullFlagAndAnEmptyText)
{
    const smart_ptr<FakeFieldEx> field = FieldWithRecord4(kTypeDouble, [](I_Value& v) { v.put_IsNull(true); });
    const smart_ptr<ENode_Field> leaf = Leaf(field);
    EXPECT_EQ(0.0, leaf->double_val(4));
    EXPECT_TRUE(leaf->is_null());
    // Starts with non-zero units, so that the check of buffer[0] proves a terminator was written.
    // The returned pointer marks the end of the text, which for NULL is the start of the buffer.
    UChar buffer[8] = {u'x', u'x'};
    EXPECT_EQ(buffer, leaf->str_val(4, buffer, 8));
    EXPECT_EQ(0, buffer[0]);
    // The form that returns a new string tells NULL apart from an empty text by giving no string
    // at all.
    EXPECT_EQ(nullptr, leaf->str_val(4, -1));
}

TEST_F(ENodeFieldTest, FactoryPicksTheClassAndResultTypeByTypeCode)
{
    // The class and the result type are checked separately because they don't map one to one: a
    // date and a medium integer share a class but differ in result type, while VarChar and
    // FixedBinary share the string class and only VarChar reports a string.
    struct Case
    {
        uint32_t type;
        I_ENode::ResultType result;
        std::type_index cls;
    };
    const Case cases[] = {
        {kTypeBoolean, I_ENode::kResult_Int, typeid(ENode_TypeField<bool>)},
        {kTypeMedium, I_ENode::kResult_Int, typeid(ENode_TypeField<int32_t>)},
        {kTypeUMedium, I_ENode::kResult_Int, typeid(ENode_TypeField<uint32_t>)},
        {kTypeDate, I_ENode::kResult_Date, typeid(ENode_TypeField<int32_t>)},
        {kTypeTime, I_ENode::kResult_Time, typeid(ENode_TypeField<uint32_t>)},
        {kTypeDateTime, I_ENode::kResult_DateTime, typeid(ENode_TypeField<int64_t>)},
        {kTypeRecID, I_ENode::kResult_Int, typeid(ENode_TypeField<uint32_t>)},
        {kTypeOID, I_ENode::kResult_Int, typeid(ENode_ULLongField)},
        {kTypeObjectPtr, I_ENode::kResult_Int, typeid(ENode_TypeField<uint32_t>)},
        {kTypeVarChar, I_ENode::kResult_String, typeid(ENode_StringField)},
        {kTypeFixedBinary, I_ENode::kResult_Unknown, typeid(ENode_StringField)},
        {kTypeText, I_ENode::kResult_String, typeid(ENode_TextField)},
        {kTypeBLOB, I_ENode::kResult_Unknown, typeid(ENode_Field)},
        {kTypePicture, I_ENode::kResult_Unknown, typeid(ENode_Field)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        const smart_ptr<FakeFieldEx> field = MakeField(c.type);
        const smart_ptr<ENode_Field> leaf = Leaf(field);
        ASSERT_TRUE(leaf);
        // typeid applied to a reference to a polymorphic object yields its dynamic class, which is
        // what the factory chose; the static type would be ENode_Field in each row.
        const ENode_Field& node = *leaf;
        EXPECT_EQ(c.cls, std::type_index(typeid(node)));
        EXPECT_EQ(c.result, leaf->get_ResultType());
        EXPECT_EQ(I_ENode::kNode_Field, leaf->get_Type());
        EXPECT_EQ(c.type == kTypeText ? I_ENode::kLength_Variable : I_ENode::kLength_Fixed, leaf->GetLengthType());
    }
    // Without a field there is nothing to wrap, and the factory answers with null instead of
    // throwing.
    EXPECT_FALSE(ENode_Field::Factory(nullptr, nullptr, kTriggerRef_None));
}

TEST_F(ENodeFieldTest, BlobLeafReadsOnlyAsText)
{
    const smart_ptr<FakeFieldEx> field = FieldWithRecord4(kTypeBLOB, [](I_Value& v) { v.put_ULong(77); });
    const smart_ptr<ENode_Field> leaf = Leaf(field);
    EXPECT_EQ(I_ENode::kResult_Unknown, leaf->get_ResultType());
    // The plain base class has no numeric reading, so it gives 0 and reports NULL although record
    // 4 holds 77. The text form below does reach the stored value.
    EXPECT_EQ(0, leaf->long_val(4));
    EXPECT_TRUE(leaf->is_null());
    const std::unique_ptr<String> text(leaf->str_val(4, -1));
    ASSERT_TRUE(text);
    EXPECT_EQ("77", Narrow(*text));
}

TEST_F(ENodeFieldTest, OldAliasOnATypeWithoutSubclassIsRefused)
{
    // The refusal comes from the factory, before any read. It takes both conditions, OLD and a
    // type served by the plain base class, as the two accepted leaves after the handler show.
    try
    {
        Leaf(MakeField(kTypeBLOB), kTriggerRef_Old);
        ADD_FAILURE() << "no exception";
    }
    catch (const xFeatureError& error)
    {
        EXPECT_EQ(0xA000u, error.get_ErrorCode());
        EXPECT_EQ("Using OLD alias against BLOB field", Narrow(error.get_Param(1)));
    }
    EXPECT_TRUE(Leaf(MakeField(kTypeBLOB), kTriggerRef_New));
    EXPECT_TRUE(Leaf(MakeField(kTypeLong), kTriggerRef_Old));
}

// --- What is read ----------------------------------------------------------------

TEST_F(ENodeFieldTest, PositionedLeafKeepsItsRecordForRecIdZero)
{
    const smart_ptr<FakeFieldEx> field = FieldWithRecord4(kTypeLong, [](I_Value& v) { v.put_Long(55); });
    // Gives the current value a number other than record 4's 55, so each read below reveals its
    // source.
    field->get_Value()->put_Long(99);

    const smart_ptr<ENode_Field> positioned = Leaf(field);
    // Positioning reads the record at once into a buffer of the leaf's own. The field's current
    // value stays 99, and later reads with id 0 are served from that buffer.
    positioned->put_CurrentRecID(4);
    EXPECT_EQ(1u, field->get_ReadCount());
    EXPECT_EQ(55, positioned->long_val(0));
    EXPECT_EQ(55, positioned->long_val(0));
    EXPECT_EQ(1u, field->get_ReadCount()) << "RecID 0 of a positioned leaf reads nothing";

    EXPECT_EQ(99, Leaf(field)->long_val(0)) << "an unpositioned leaf reads the current value";
    EXPECT_EQ(55, Leaf(field)->long_val(4));
}

TEST_F(ENodeFieldTest, PreviousValuesAreReadDuringAChange)
{
    const smart_ptr<FakeFieldEx> field = FieldWithRecord4(kTypeLong, [](I_Value& v) { v.put_Long(10); });
    // Makes record 4 the current value before the change starts, so that 10 is what gets kept as
    // the previous value when 20 is written.
    field->ReadValue(4);
    field->get_Value(kAccessForChange)->put_Long(20);

    const smart_ptr<ENode_Field> leaf = Leaf(field);
    EXPECT_EQ(20, leaf->long_val(0));
    leaf->UsePrevValues(true);
    EXPECT_EQ(10, leaf->long_val(0));
    // An OLD leaf reads the previous value without UsePrevValues being called on it.
    EXPECT_EQ(10, Leaf(field, kTriggerRef_Old)->long_val(0));
}

TEST_F(ENodeFieldTest, TextLengthIsThatOfTheTextTheLeafReads)
{
    const smart_ptr<FakeFieldEx> field =
        FieldWithRecord4(kTypeText, [](I_Value& v) { v.put_String(String(u"hello world")); });
    const smart_ptr<ENode_Field> leaf = Leaf(field);
    // The length depends on the same choice of source as the text: 11 for "hello world" in record
    // 4, 2 for the changed current value "hi", and 11 again once previous values are used.
    EXPECT_EQ(11, leaf->max_length(4));

    field->ReadValue(4);
    field->get_Value(kAccessForChange)->put_String(String(u"hi"));
    EXPECT_EQ(2, leaf->max_length(0));
    leaf->UsePrevValues(true);
    EXPECT_EQ(11, leaf->max_length(0));
}

TEST_F(ENodeFieldTest, JoinRowMakesTheFieldReadItsColumnOrBecomeNull)
{
    const smart_ptr<FakeFieldEx> field = FieldWithRecord4(kTypeLong, [](I_Value& v) { v.put_Long(44); });
    const smart_ptr<ENode_Field> leaf = Leaf(field);
    // The index counts from 1, so 2 selects the second slot of a join row: record 4 in {9, 4}.
    leaf->put_JoinColumnIndex(2);

    const uint32_t matched[] = {9, 4};
    leaf->Set_JoinMixedFields_Values(matched);
    EXPECT_EQ(4u, leaf->get_CurrentRecID());
    // Unlike positioning by record id, a join row loads the field itself, so other leaves on this
    // field see the new record too.
    EXPECT_EQ(44, field->get_Value()->get_Long());
    EXPECT_EQ(44, leaf->long_val(0));

    // A zero in the leaf's slot means that the join found no partner row. The field becomes NULL
    // instead of keeping 44 from the row before.
    const uint32_t outer[] = {9, 0};
    leaf->Set_JoinMixedFields_Values(outer);
    EXPECT_TRUE(field->get_IsNull());
    EXPECT_EQ(0, leaf->long_val(0));
    EXPECT_TRUE(leaf->is_null());

    // A leaf that follows no join column has no slot of the row to read.
    const smart_ptr<ENode_Field> unjoined = Leaf(field);
    // The field is still NULL from the unmatched row. An unchanged read count and a field that
    // stays NULL together show that the unjoined leaf left it alone.
    const uint32_t reads = field->get_ReadCount();
    unjoined->Set_JoinMixedFields_Values(matched);
    EXPECT_EQ(reads, field->get_ReadCount());
    EXPECT_TRUE(field->get_IsNull());
}

// --- Text forms ------------------------------------------------------------------

TEST_F(ENodeFieldTest, BufferTextHoldsAtMostTheLimitLessOneCharacters)
{
    // Longer than the 65534 characters that a buffer can receive, so the cap shows even when the
    // limit is larger or is -1.
    const smart_ptr<FakeFieldEx> text =
        FieldWithRecord4(kTypeText, [](I_Value& v) { v.put_String(String(70001, UChar(u'x'), 70000)); });
    const smart_ptr<FakeFieldEx> number = FieldWithRecord4(kTypeLong, [](I_Value& v) { v.put_Long(12345); });
    // The limit counts the terminator: 5 leaves room for 4 characters, 1 for the terminator alone,
    // and 0 allows no write at all. -1 sets no limit of the caller's own, but the cap still holds.
    // 65536 and 131072 have all low 16 bits clear, so a limit cut to 16 bits would turn into 0 and
    // fail these rows.
    struct Case
    {
        const smart_ptr<FakeFieldEx>& field;
        int32_t limit;
        int32_t written; // -1: nothing at all
    };
    const Case cases[] = {
        {text, 5, 4},         {text, 1, 0},          {text, 0, -1},  {text, -1, 65534}, {text, 65535, 65534},
        {text, 65536, 65534}, {text, 131072, 65534}, {number, 3, 2}, {number, 6, 5},    {number, -1, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.limit);
        // The filler exposes stray writes: the unit just after the terminator must still be '#'.
        // The size exceeds the longest text plus terminator in the table.
        std::vector<UChar> buffer(70002, u'#');
        UChar* end = Leaf(c.field)->str_val(4, buffer.data(), c.limit);
        if (c.written < 0)
        {
            EXPECT_EQ(buffer.data(), end);
            EXPECT_EQ(u'#', buffer[0]);
            continue;
        }
        ASSERT_EQ(c.written, end - buffer.data());
        EXPECT_EQ(0, buffer[c.written]);
        EXPECT_EQ(u'#', buffer[c.written + 1]);
    }
    std::vector<UChar> buffer(8, u'#');
    Leaf(number)->str_val(4, buffer.data(), 3);
    EXPECT_EQ("12", NarrowUnits(buffer.data(), buffer.data() + 2));
}

TEST_F(ENodeFieldTest, NewTextHoldsAtMostTheLimit)
{
    const smart_ptr<FakeFieldEx> number = FieldWithRecord4(kTypeLong, [](I_Value& v) { v.put_Long(12345); });
    const smart_ptr<FakeFieldEx> string =
        FieldWithRecord4(kTypeString, [](I_Value& v) { v.put_String(String("abcdef")); });
    // Here the limit counts characters only, since the string carries its own length: 2 gives
    // "12", where the buffer form needs a limit of 3 for the same text. -1 returns the whole text.
    struct Case
    {
        const smart_ptr<FakeFieldEx>& field;
        int32_t limit;
        const char* expected;
    };
    const Case cases[] = {{number, 2, "12"}, {number, -1, "12345"}, {string, 3, "abc"}, {string, -1, "abcdef"}};
    for (const Case& c : cases)
    {
        // The caller owns the returned string, so it is held in a unique_ptr and released after
        // each row.
        const std::unique_ptr<String> text(Leaf(c.field)->str_val(4, c.limit));
        ASSERT_TRUE(text);
        EXPECT_EQ(c.expected, Narrow(*text));
    }
}

TEST_F(ENodeFieldTest, StringLeafCollatesWithItsValuesLocale)
{
    const smart_ptr<test::TestLocalizable> locale(new test::TestLocalizable());
    // Built by hand because MakeField offers no way to choose the locale, and the test must know
    // which collator to expect. Binary values use the same leaf class but have no collator.
    smart_ptr<I_Value> text(new Value_string_null(20, locale));
    const smart_ptr<FakeFieldEx> field(new FakeFieldEx(String("name"), kTypeString, text));
    EXPECT_EQ(locale->get_Collator(), Leaf(field)->DefineUsedCollator());
    EXPECT_EQ(nullptr, Leaf(MakeField(kTypeVarBinary))->DefineUsedCollator());
}

// --- Assignment ------------------------------------------------------------------

TEST_F(ENodeFieldTest, AssignChangesTheFieldOrThePositionedBuffer)
{
    const smart_ptr<FakeFieldEx> field = FieldWithRecord4(kTypeLong, [](I_Value& v) { v.put_Long(33); });
    field->get_Value()->put_Long(5);

    const smart_ptr<ENode_Field> positioned = Leaf(field);
    positioned->put_CurrentRecID(4);
    // A positioned leaf writes to its own buffer: it then reads 42 while the field keeps 5 and
    // stays clean.
    positioned->Assign(smart_ptr<I_ENode>(new ENode_Int(42)));
    EXPECT_EQ(42, positioned->long_val(0));
    EXPECT_EQ(5, field->get_Value()->get_Long());
    EXPECT_FALSE(field->get_IsDirty());

    const smart_ptr<ENode_Field> leaf = Leaf(field);
    // Without a position the assignment goes to the field as a tracked change: the value turns 42,
    // the field dirty, and 5 is kept as the previous value.
    leaf->Assign(smart_ptr<I_ENode>(new ENode_Int(42)));
    EXPECT_EQ(42, field->get_Value()->get_Long());
    EXPECT_TRUE(field->get_IsDirty());
    ASSERT_TRUE(field->get_PreviousValue());
    EXPECT_EQ(5, field->get_PreviousValue()->get_Long());

    // A bare node has no value to offer, and assigning it sets the field to NULL.
    leaf->Assign(smart_ptr<I_ENode>(new ENode(I_ENode::kNode_Other)));
    EXPECT_TRUE(field->get_IsNull());
}

TEST_F(ENodeFieldTest, AssignmentInsideATriggerBody)
{
    // Assignment is allowed only for NEW in a BEFORE trigger whose events leave out delete. Events
    // combine as bits, so 3 is insert plus delete and is refused for its delete part. A reference
    // without an alias is reported as OLD. Times other than BEFORE are refused with a different
    // code, and having no trigger at all raises another class of error.
    struct Case
    {
        const char* label;
        bool hasTrigger;
        uint32_t time;
        uint32_t events;
        ETriggerReferencing referencing;
        const char* errorClass; // null: allowed
        uint32_t code;
        std::vector<std::string> params;
    };
    const Case cases[] = {
        {"BEFORE DELETE NEW", true, 1, 2, kTriggerRef_New, "trigger", 0x91507, {"trg", "NEW", "on delete"}},
        {"BEFORE INSERT+DELETE NEW", true, 1, 3, kTriggerRef_New, "trigger", 0x91507, {"trg", "NEW", "on delete"}},
        {"BEFORE UPDATE NEW", true, 1, 4, kTriggerRef_New, nullptr, 0, {}},
        {"BEFORE UPDATE OLD", true, 1, 4, kTriggerRef_Old, "trigger", 0x91507, {"trg", "OLD", "assignment"}},
        {"BEFORE UPDATE plain", true, 1, 4, kTriggerRef_None, "trigger", 0x91507, {"trg", "OLD", "assignment"}},
        {"AFTER", true, 2, 4, kTriggerRef_New, "trigger", 0x91504, {"trg", "AFTER"}},
        {"INSTEAD OF", true, 3, 4, kTriggerRef_New, "trigger", 0x91504, {"trg", "INSTEAD OF"}},
        {"no time", true, 0, 4, kTriggerRef_New, "trigger", 0x91504, {"trg", "NONE"}},
        {"no trigger",
         false,
         0,
         0,
         kTriggerRef_New,
         "feature",
         0xA000,
         {"Assign expression to field outside trigger body"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const smart_ptr<FakeTrigger> trigger(new FakeTrigger(c.time, c.events));
        // The braces matter: with parentheses this line would declare a function. The trigger is
        // declared earlier, so it outlives the environment that points to it.
        Environment environment{smart_ptr<I_DatabaseEx>()};
        if (c.hasTrigger)
            environment.mTrigger = trigger.get();
        const smart_ptr<FakeFieldEx> field = MakeField(kTypeLong);
        const smart_ptr<ENode_Field> leaf = Leaf(field, c.referencing);

        const char* caught = nullptr;
        const xException* error = nullptr;
        try
        {
            leaf->PreprocessForAssign(&environment);
        }
        catch (const xTriggerError& e)
        {
            caught = "trigger";
            // The caught object ends with its handler, so a copy is kept for the checks below.
            // Each handler copies the concrete class, which avoids slicing it down to xException.
            error = new xTriggerError(e);
        }
        catch (const xFeatureError& e)
        {
            caught = "feature";
            error = new xFeatureError(e);
        }
        const std::unique_ptr<const xException> owned(error);
        if (!c.errorClass)
        {
            EXPECT_EQ(nullptr, caught);
            continue;
        }
        ASSERT_NE(nullptr, caught);
        EXPECT_STREQ(c.errorClass, caught);
        EXPECT_EQ(c.code, error->get_ErrorCode());
        // Error parameters are numbered from 1, the expected list from 0.
        for (size_t i = 0; i < c.params.size(); ++i)
            EXPECT_EQ(c.params[i], Narrow(error->get_Param(static_cast<uint32_t>(i + 1))));
    }
}

// --- Tree-wide answers -----------------------------------------------------------

TEST_F(ENodeFieldTest, AnswersAboutTheFieldItReads)
{
    const smart_ptr<FakeFieldEx> field = MakeField(kTypeString, "price");
    // Differs from the 20 characters that MakeField gives the value, so the length of 30 found
    // below must come from the field's own setting.
    field->put_MaxLengthValue(30);
    const smart_ptr<FakeFieldEx> other = MakeField(kTypeString, "other");
    const smart_ptr<ENode_Field> leaf = Leaf(field);

    EXPECT_EQ(static_cast<I_Table*>(mTable.get()), leaf->get_BaseTable().get());
    EXPECT_TRUE(leaf->DependOn(smart_ptr<const I_Field>(field.get())));
    EXPECT_FALSE(leaf->DependOn(smart_ptr<const I_Field>(other.get())));

    smart_ptr<I_ENode::FieldArray> fields(new I_ENode::FieldArray(2, true));
    fields->AddItem(smart_ptr<I_Field>(other.get()));
    // The array holds only the other field at this point; the answer turns true once the leaf's
    // own field is added.
    EXPECT_FALSE(leaf->DependOnAny(fields));
    fields->AddItem(smart_ptr<I_Field>(field.get()));
    EXPECT_TRUE(leaf->DependOnAny(fields));

    smart_ptr<I_ENode::FieldExArray> used(new I_ENode::FieldExArray(2, true));
    leaf->AddParticipatedFields(used);
    // The second call must not add the field again, because several leaves of a tree may read the
    // same field. Items are numbered from 1.
    leaf->AddParticipatedFields(used);
    ASSERT_EQ(1u, used->get_Count());
    EXPECT_EQ(static_cast<I_FieldEx*>(field.get()), used->get_ItemAt(1).get());

    uint16_t flags = 0;
    int32_t length = 0;
    EXPECT_EQ(kTypeString, leaf->DefineFieldParameters(flags, length));
    EXPECT_EQ(1, flags);
    EXPECT_EQ(30, length);

    EXPECT_FALSE(leaf->get_IsDirty());
    // The returned value is ignored on purpose: asking for it with change access is enough to make
    // the field dirty, and the leaf reports the field's state as its own.
    field->get_Value(kAccessForChange);
    EXPECT_TRUE(leaf->get_IsDirty());

    EXPECT_EQ("ENode_Field( price )\n", DumpOf(*leaf));
}

TEST_F(ENodeFieldTest, PreprocessResolvesTheColumnReferenceAgain)
{
    const smart_ptr<I_ENode> resolved(new ENode_Int(1));
    const smart_ptr<FakeFieldEx> field = MakeField(kTypeLong);
    const smart_ptr<ENode_Field> leaf =
        ENode_Field::Factory(smart_ptr<ENode_Field>(new ColumnRef(resolved)), field, kTriggerRef_None);
    // The leaf passes the call on to the reference it was made from and returns that result, not
    // itself. A leaf made without a reference returns null.
    EXPECT_EQ(resolved, leaf->Preprocess(nullptr));
    EXPECT_FALSE(Leaf(MakeField(kTypeLong))->Preprocess(nullptr));

    // An unresolved reference reads as NULL.
    ColumnRef unresolved(nullptr);
    EXPECT_EQ(0, unresolved.long_val(1));
    EXPECT_TRUE(unresolved.is_null());
    EXPECT_EQ(I_ENode::kResult_Unknown, unresolved.get_ResultType());
}

} // namespace
} // namespace qmx
