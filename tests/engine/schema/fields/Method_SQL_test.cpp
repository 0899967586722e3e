// Calculated fields over the RAM table fixture: methods made from a text (compiled by
// the SQL scanner, parser and tree parser) or from a tree bound to the table's
// fields, evaluation per record, compiling on demand, dependencies, the catalogue
// item of a new text, and the tree log.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/io/I_Location.h"
#include "base/io/NamedProperties.h"
#include "base/io/Property.h"
#include "base/io/PropertyContainer.h"
#include "base/values/I_Value.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/NodeFactory.h"
#include "engine/interfaces/I_Schema.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/Method_SQL.h"
#include "engine/schema/fields/ZField_Numeric_imp.h"
#include "engine/search/predicates/PredicateNodeFactory.h"
#include "tests/engine/schema/fields/FieldStorageFixture.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace
{

// Passed to FinishCreate as the type of each field the tests make; the values of those fields are
// then set with put_Long and read with get_Long.
constexpr uint32_t kLong = 8;

// Stored columns and calculated fields are made by the same NewField, differing only in the
// properties handed over. A field's current value serves as the buffer for both directions: Put
// fills it before WriteValue, and ReadValue fills it before Read looks at it.
class MethodSqlTest : public test::FieldStorageFixture
{
protected:
    void ReleaseFields() override { fields.clear(); }

    // Without properties the field is a plain stored column; with those of Text or Tree it is a
    // method. The returned reference stays good while later fields are added, because the vector
    // holds pointers and only these move when it grows.
    ZField_Numeric_imp& NewField(const char* name, const smart_ptr<PropertyContainer>& properties = nullptr,
                                 uint16_t flags = kFldNullable)
    {
        smart_ptr<ZField_Numeric_imp> field(new ZField_Numeric_imp(String(name)));
        field->FinishCreate(smart_ptr<I_Table>(table.get()), kLong, flags, properties);
        // The cast is to a reference, so a storage of another class throws std::bad_cast here
        // instead of failing later. The storage is asked for only after FinishCreate has been
        // given the table, type and flags.
        dynamic_cast<FldStorage&>(*field->get_Storage()).Create();
        fields.push_back(field);
        return *field;
    }

    // Fields a and b; record r holds the values of row r - 1.
    void TwoColumns(const std::vector<std::pair<const char*, const char*>>& rows)
    {
        ZField_Numeric_imp& a = NewField("a");
        ZField_Numeric_imp& b = NewField("b");
        // The records must exist before the loop writes to them by number. Ids start at 1, which
        // is why the loop runs to rows.size() inclusive and takes rows[r - 1].
        table->put_RecordCount(static_cast<uint32_t>(rows.size()));
        for (uint32_t r = 1; r <= rows.size(); ++r)
        {
            Put(a, rows[r - 1].first);
            a.WriteValue(r);
            Put(b, rows[r - 1].second);
            b.WriteValue(r);
        }
    }

    // A null pointer stands for NULL, and any other text must be a number, since std::stoi throws
    // otherwise. The same value is reused from record to record, so put_Long has to end an earlier
    // NULL: in the first test a is NULL in record 3 and 4 in record 4.
    static void Put(Field_Imp& field, const char* text)
    {
        if (text)
            field.get_Value()->put_Long(std::stoi(text));
        else
            field.get_Value()->put_IsNull(true);
    }

    // The field's value of record r as text, "NULL" for NULL.
    static std::string Read(Field_Imp& field, uint32_t r)
    {
        // For a method field this call makes the calculated result available in get_Value, so
        // stored and calculated fields are read alike. NULL is checked before the number is taken.
        field.ReadValue(r);
        const smart_ptr<I_Value> value = field.get_Value();
        return value->get_IsNull() ? "NULL" : std::to_string(value->get_Long());
    }

    static smart_ptr<PropertyContainer> Text(const char16_t* text)
    {
        smart_ptr<PropertyContainer> properties(new PropertyContainer());
        properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(text)));
        return properties;
    }

    // The property wraps the raw pointer in a smart pointer of its own, which keeps the tree alive
    // once the caller's temporary pointer is gone at the end of the statement.
    static smart_ptr<PropertyContainer> Tree(I_ENode* tree)
    {
        smart_ptr<PropertyContainer> properties(new PropertyContainer());
        properties->Add(smart_ptr<I_Property>(
            new PropertyIUnknown(String("METHOD_TREE"), smart_ptr<I_Unknown>(static_cast<I_Unknown*>(tree)))));
        return properties;
    }

    // The name is looked up in the table at once, so the field must have been made before the
    // leaf: TwoColumns comes before the trees over a and b.
    smart_ptr<I_ENode> Leaf(const char* name) const
    {
        return smart_ptr<I_ENode>(
            ENode_Field::Factory(nullptr, table->get_FieldEx(String(name)), kTriggerRef_None).get());
    }

    std::string Item(Field_Imp& field, SysItemKind kind)
    {
        bool found = false;
        const String text = table->get_TestSchema().GetProperty(
            smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(&field)), kind, &found);
        std::string bytes;
        for (int32_t i = 0; i < text.length(); ++i)
            bytes += static_cast<char>(text.c_str()[i]);
        return found ? bytes : "<none>";
    }

    std::vector<smart_ptr<ZField_Numeric_imp>> fields;
};

TEST_F(MethodSqlTest, ATreeOverTheTablesFieldsIsEvaluatedPerRecord)
{
    TwoColumns({{"1", "2"}, {"5", "3"}, {nullptr, "3"}, {"4", "4"}});
    ZField_Numeric_imp& sum = NewField("sum", Tree(make_enode(kENode_Plus, Leaf("a"), Leaf("b"))));
    ZField_Numeric_imp& greater = NewField("greater", Tree(make_enode_pred_cmp(Leaf("a"), kPred_Greater, Leaf("b"))));
    EXPECT_TRUE(sum.get_IsMethod());

    // A comparison reads as the number 1 or 0, and a NULL operand makes both results NULL. Record
    // 2 gives 5 + 3 = 8 and 5 > 3 = 1; record 4 gives 8 but 4 > 4 = 0, which shows that the
    // comparison is strict.
    const struct
    {
        uint32_t recId;
        const char* sum;
        const char* greater;
    } rows[] = {{1, "3", "0"}, {2, "8", "1"}, {3, "NULL", "NULL"}, {4, "8", "0"}};
    for (const auto& row : rows)
    {
        EXPECT_EQ(row.sum, Read(sum, row.recId)) << row.recId;
        EXPECT_EQ(row.greater, Read(greater, row.recId)) << row.recId;
    }

    const smart_ptr<I_Method> method = sum.get_Method();
    ASSERT_TRUE(method);
    EXPECT_TRUE(method->DependOn(smart_ptr<const I_Field>(table->get_FieldEx(String("a")).get())));
    // The leaves of sum are a and b, so another calculated field of the same table is no
    // dependency.
    EXPECT_FALSE(method->DependOn(smart_ptr<const I_Field>(&greater)));
}

TEST_F(MethodSqlTest, ATextCompilesWhenItParsesAndOtherwiseEveryReadIsNull)
{
    table->put_RecordCount(2);
    // TRUE counts as 1 and FALSE as 0, so the second text is (1 + 0) * 3 = 3. The third shows that
    // minus groups from the left: (1 - 1) - 1 = -1, where grouping from the right would give 1. A
    // text that fails to parse, the empty one included, still leaves the field a method with a
    // method object.
    const struct
    {
        const char16_t* text;
        bool correct;
        const char* value;
    } cases[] = {
        {u"TRUE + TRUE", true, "2"},
        {u"(TRUE + FALSE) * (TRUE + TRUE + TRUE)", true, "3"},
        {u"TRUE - TRUE - TRUE", true, "-1"},
        {u"TRUE +", false, "NULL"},
        {u"TRUE TRUE", false, "NULL"},
        {u")", false, "NULL"},
        {u"", false, "NULL"},
    };
    int number = 0;
    for (const auto& c : cases)
    {
        const std::string name = "m" + std::to_string(++number);
        ZField_Numeric_imp& field = NewField(name.c_str(), Text(c.text));
        ASSERT_TRUE(field.get_IsMethod());
        const smart_ptr<I_Method> method = field.get_Method();
        ASSERT_TRUE(method);
        // The message identifies a case by the length of its text, for example 11 for "TRUE +
        // TRUE", as a char16_t string does not print as readable text.
        EXPECT_EQ(c.correct, method->get_IsCorrect()) << std::u16string(c.text).size();
        EXPECT_EQ(c.value, Read(field, 1)) << std::u16string(c.text).size();
        EXPECT_EQ(c.value, Read(field, 2)) << std::u16string(c.text).size();
    }
}

TEST_F(MethodSqlTest, DependOnAndDirtinessNeverCompile)
{
    ZField_Numeric_imp& a = NewField("a");
    const smart_ptr<Method_SQL> method(new Method_SQL());
    method->put_Table(table.get());
    // The qualified name calls the base class's version directly. It leaves the text uncompiled,
    // which the missing tree below confirms.
    method->Method_Imp::put_Text(u"TRUE + TRUE");
    EXPECT_FALSE(method->DependOn(smart_ptr<const I_Field>(&a)));
    EXPECT_FALSE(method->get_IsDirty());
    EXPECT_FALSE(method->get_Tree());
    // This question is the one that compiles, so it must come after the checks that expect no
    // tree.
    EXPECT_TRUE(method->get_IsCorrect());
    EXPECT_TRUE(method->get_Tree());

    // A tree that reads a is dirty with a; forgetting it answers false again.
    const smart_ptr<Method_SQL> tree(new Method_SQL(Leaf("a"), u""));
    EXPECT_TRUE(tree->DependOn(smart_ptr<const I_Field>(&a)));
    a.put_IsDirty(true);
    EXPECT_TRUE(tree->get_IsDirty());
    tree->ForgetCompiledCode();
    EXPECT_FALSE(tree->DependOn(smart_ptr<const I_Field>(&a)));
    EXPECT_FALSE(tree->get_IsDirty());
}

TEST_F(MethodSqlTest, ANewTextIsCompiledAndWrittenToTheFieldsCatalogueItem)
{
    table->put_RecordCount(1);
    ZField_Numeric_imp& field = NewField("m", Text(u"TRUE"));
    EXPECT_EQ("1", Read(field, 1));
    // Setting the text has to replace the compiled code as well as the catalogue item, or the read
    // below would still give 1.
    field.put_MethodText(String(u"TRUE + TRUE + TRUE"));
    EXPECT_EQ("TRUE + TRUE + TRUE", Item(field, kSysItem_MethodText));
    EXPECT_EQ("3", Read(field, 1));

    // A tree method compiles a new text against its field's table.
    ZField_Numeric_imp& tree = NewField("t", Tree(Leaf("m").get()));
    // The leaf reads m, whose text now yields 3, so the new text of m reaches t through the tree.
    EXPECT_EQ("3", Read(tree, 1));
    tree.put_MethodText(String(u"TRUE + TRUE"));
    EXPECT_EQ("2", Read(tree, 1));

    // On a temporary table a new text no longer goes to the catalogue, so the item keeps the
    // earlier text.
    table->put_IsTemporary(true);
    field.put_MethodText(String(u"FALSE"));
    EXPECT_EQ("TRUE + TRUE + TRUE", Item(field, kSysItem_MethodText));
}

TEST_F(MethodSqlTest, TheTreeLogTakesOneEntryPerCompiledTextOnlyWhileSwitchedOn)
{
    const test::ScratchFolder folder("zk_treelog_");
    ASSERT_TRUE(folder.ok());
    // The application location is shared by the whole process, so it is kept here and put back
    // below. No ASSERT stands between the change and the restoration, since one that failed would
    // leave the test with the scratch folder still set.
    const smart_ptr<I_Disk_Location> previous = I_Disk_Location::GetAppLocation();
    I_Disk_Location::SetAppLocation(smart_ptr<I_Location>(CreateDiskLocation((folder.get_Path() + "/").c_str())));
    const std::string path = folder.get_Path() + "/QMX_TreeParser.txt";
    const std::string dashes(47, '-');

    EXPECT_FALSE(gProduceTreeParserLog);
    table->put_RecordCount(1);
    NewField("quiet", Text(u"TRUE + TRUE"));
    EXPECT_EQ("", test::ReadUtf16TextFile(path));

    gProduceTreeParserLog = true;
    NewField("first", Text(u"TRUE + TRUE"));
    NewField("second", Text(u"FALSE"));
    gProduceTreeParserLog = false;
    const std::string log = test::ReadUtf16TextFile(path);
    // Made after the switch is off; the last expectation rereads the file to show that this text
    // added nothing.
    NewField("third", Text(u"TRUE"));
    I_Disk_Location::SetAppLocation(smart_ptr<I_Location>(previous.get()));

    const size_t second = log.find("FALSE\n");
    ASSERT_EQ(0u, log.find("TRUE + TRUE\n")) << log;
    ASSERT_NE(std::string::npos, second) << log;
    // The separator after the second text must end the file: its position plus 47 dashes and one
    // newline equals the size.
    EXPECT_EQ(log.size(), log.find(dashes + "\n", second) + dashes.size() + 1) << log;
    EXPECT_NE(std::string::npos, log.rfind(dashes + "\n", second)) << log;
    // The search moves on by one character, so a run of 48 dashes would count twice. A count of 2
    // therefore means two separators of exactly 47 dashes.
    EXPECT_EQ(2u, [&] {
        size_t count = 0;
        for (size_t at = log.find(dashes); at != std::string::npos; at = log.find(dashes, at + 1))
            ++count;
        return count;
    }()) << log;
    EXPECT_EQ(log, test::ReadUtf16TextFile(path));
}

} // namespace
} // namespace qmx
