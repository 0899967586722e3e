/*
 * Resolves column references as the parser writes them into the nodes that read a field, a link, a
 * pointed field or a variable. The fixture builds three fake tables, puts two of them in scope and
 * hands the environment to Preprocess, which returns a new node instead of changing the
 * description. Tests then compare the returned node's field, link and tables by identity with the
 * fixture's objects, and its join index with the table's position in scope. Refusals go through
 * one helper that checks exception type, code and parameters. System variables and the warnings
 * mode are global, so they are set and put back around each test.
 */
#include "engine/expr/ENode_Field_Desc.h"

#include <cstdint>
#include <functional>
#include <string>

#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/ENode_Link.h"
#include "engine/expr/ENode_ParameterDef.h"
#include "engine/expr/ENode_Pointed_Field.h"
#include "engine/expr/ENode_TypeDef.h"
#include "engine/expr/Environment.h"
#include "engine/expr/NodeFactory.h"
#include "engine/expr/xInterruptError.h"
#include "engine/schema/links/Link_On_Values.h"
#include "engine/interfaces/I_Trigger.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/Variables.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/support/FakeDatabaseEx.h"
#include "tests/support/FakeFieldEx.h"
#include "tests/support/FakeLink.h"
#include "tests/support/FakeTableEx.h"
#include "tests/support/UnexpectedCall.h"
#include "tests/support/TriggerStubs.h"

namespace qmx
{
namespace
{

using test::FakeFieldEx;
using test::FakeTableEx;
using test::Narrow;

// Codes that the resolver's exceptions are expected to carry; ExpectError compares them with the
// code thrown.
constexpr uint32_t kErrIdentifierNotFound = 0x51500;
constexpr uint32_t kErrDuplicateColumn = 0x57502;
constexpr uint32_t kErrWrongTableName = 0x70507;
constexpr uint32_t kErrFieldNameNotUnique = 0x80501;
constexpr uint32_t kErrFieldNotFound = 0x8050B;
constexpr uint32_t kErrLinkNotFound = 0x81502;
constexpr uint32_t kErrAmbiguousIdentifier = 0x90510;
constexpr uint32_t kErrTriggerAlias = 0x91507;

// The events are bits and can be combined, as in the trigger case that fires on both insert and
// delete.
constexpr uint32_t kEventInsert = 1;
constexpr uint32_t kEventDelete = 2;

// An ObjectPtr field, which is itself the link it follows: table 1 the table it
// points to, table 2 its own.
class PointerField : public FakeFieldEx, public test::FakeLinkOf<I_Link>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    PointerField(const String& name, I_Table* own, const smart_ptr<I_Table>& target)
        : FakeFieldEx(name, kTypeObjectPtr, smart_ptr<I_Value>(internal::CreateValue(kTypeObjectPtr, 1, nullptr)), own),
          FakeLinkOf<I_Link>(u"ptr_link"), mOwn(own), mTarget(target)
    {
    }

    // Lists the field interfaces and the link interface, so that a smart pointer to a link can be
    // made from the field. The zero entry ends the list. The table is static and filled on the
    // first call, which works because the offsets are the same in every object of the class.
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Field, OffsetOf<I_Field>(this)},
                                               {IID_I_FieldEx, OffsetOf<I_FieldEx>(this)},
                                               {IID_I_Link, OffsetOf<I_Link>(this)},
                                               {0, 0}};
        return table;
    }

    // Any branch other than 1 or 2 gives no table.
    smart_ptr<I_Table> get_Table(uint32_t branch) const override
    {
        return branch == 1 ? mTarget : branch == 2 ? smart_ptr<I_Table>(mOwn) : nullptr;
    }
    using FakeFieldEx::get_Table;

private:
    I_Table* mOwn; // the table holds the field
    // Counted, unlike the owner: the target table does not hold this field, so no ownership cycle
    // arises.
    smart_ptr<I_Table> mTarget;
};

// A table whose links may be built over it: it is neither temporary nor static.
class LinkableTable : public FakeTableEx
{
public:
    using FakeTableEx::FakeTableEx;

    bool get_IsTemporary() const override { return false; }
    bool get_IsStatic() const override { return false; }
};

// A temporary value link from the key field of the referred table (table 1) to the
// pointer field of the referring table (table 2), registered with neither table:
// the referring table holds it.
smart_ptr<I_Link> ValueLink(const UChar* name, const smart_ptr<I_Field>& key, const smart_ptr<I_Field>& pointer)
{
    // The key field comes before the pointer field. Swapping them would reverse the link, and the
    // tests would find the referring table where they expect the target.
    return smart_ptr<I_Link>(new Link_On_Values(nullptr, 0, String(name), key, pointer, kOnDelete_Restrict,
                                                kOnUpdate_Restrict, false, true));
}

// Answers what name resolution asks of a trigger: its name, its events, whether it runs for each
// row, and its table. Running it or erasing its tree is reported as an unexpected call, since
// resolving a name should do neither.
class FakeTrigger : public test::TriggerStubs<>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    FakeTrigger(bool forEachRow, uint32_t events, const smart_ptr<I_Table>& table)
        : mName("trg"), mForEachRow(forEachRow), mEvents(events), mTable(table)
    {
    }

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Trigger, OffsetOf<I_Trigger>(this)}, {0, 0}};
        return table;
    }

    const String& get_Name() const override { return mName; }
    bool get_ForEachRow() const override { return mForEachRow; }
    uint32_t get_TriggerTime() const override { return 1; }
    uint32_t get_TriggerEvents() const override { return mEvents; }
    smart_ptr<I_Table> get_TriggeringTable() const override { return mTable; }
    void EraseTree() override { test::UnexpectedCall("FakeTrigger::EraseTree"); }
    void Execute(uint32_t) override { test::UnexpectedCall("FakeTrigger::Execute"); }

private:
    String mName;
    bool mForEachRow;
    uint32_t mEvents;
    smart_ptr<I_Table> mTable;
};

// Two tables in scope, FROM t1, t2 AS x:
//   t1: a, b, owner (Long), qty (Long), cust_id (Long, the pointer field of the
//       value link "by_key" to t3), ptr (ObjectPtr to t3)
//   t2: a, c, and the link "owner" to t3
//   t3: name
class FieldDescTest : public test::ExprTest
{
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        // The tables and their columns come first because the pointer field and the value link
        // below look up columns in t1 and t3.
        mT1 = new LinkableTable(u"t1");
        mT2 = new LinkableTable(u"t2");
        mT3 = new LinkableTable(u"t3");
        for (const char* name : {"a", "b", "owner", "qty", "cust_id"})
            Field(mT1, name);
        Field(mT2, "a");
        Field(mT2, "c");
        Field(mT3, "name");
        mT1->AddField(new PointerField(String("ptr"), mT1.get(), mT3));
        mT1->AddLink(ValueLink(u"by_key", mT3->get_Field(String("name")), mT1->get_Field(String("cust_id"))));
        // Kept in the fixture so that a test can recognise the same link object in a resolved
        // node.
        mOwnerLink = new test::FakeLink(u"owner");
        mT2->AddLink(mOwnerLink);

        mDatabase = new test::FakeDatabaseEx;
        mEnvironment.reset(new Environment(mDatabase));
        // The order of these two calls fixes the join indexes that the tests expect: t1 is 1 and
        // t2, under its alias x, is 2. An empty alias leaves a table known by its own name.
        InScope(mT1, "");
        InScope(mT2, "x");

        mSavedWarningsMode = gWarningsMode;
        gWarningsMode = 0; // no warnings log is written by the tests
        // Cleared before the variable is added, so that the global list starts with nothing from
        // an earlier test.
        gSysVariables = nullptr;
        mLastError = new ENode_ParameterDef(String("@@LastErrorNumber"), nullptr, kParam_InOut);
        AddSysVariable(mLastError);
    }

    void TearDown() override
    {
        // The list is global and would otherwise carry this test's variable into the next one.
        gSysVariables = nullptr;
        gWarningsMode = mSavedWarningsMode;
    }

    static smart_ptr<I_FieldEx> Field(const smart_ptr<FakeTableEx>& table, const char* name)
    {
        // The field gets a plain pointer to its table, while the table holds the field by a
        // counted one.
        smart_ptr<I_FieldEx> field(new FakeFieldEx(
            String(name), kTypeLong, smart_ptr<I_Value>(internal::CreateValue(kTypeLong, 1, nullptr)), table.get()));
        table->AddField(field);
        return field;
    }

    void InScope(const smart_ptr<FakeTableEx>& table, const char* alias)
    {
        // Adds at the end of the scope; the position, counted from 1, is the join index of the
        // table's columns.
        mEnvironment->mTables->AddItem(
            smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_TableEx>(table.get()), String(alias))));
    }

    // The description itself is not the result: callers have to keep the returned node.
    smart_ptr<I_ENode> Resolve(const smart_ptr<ENode_Field_Desc>& desc) { return desc->Preprocess(mEnvironment.get()); }

    // The resolution as a field leaf (fails the test when it is something else).
    ENode_Field* Leaf(const smart_ptr<I_ENode>& node)
    {
        // Both casts matter. The node has to be a field leaf, and it must not be the description
        // that went in. The pointer returned is borrowed, so the caller's smart pointer must
        // outlive its use.
        ENode_Field* leaf = dynamic_cast<ENode_Field*>(node.get());
        EXPECT_NE(nullptr, leaf);
        EXPECT_EQ(nullptr, dynamic_cast<ENode_Field_Desc*>(node.get()));
        return leaf;
    }

    // Runs `call`, which must throw E with the code and the parameters given.
    template <class E>
    static void ExpectError(const std::function<void()>& call, uint32_t code, std::initializer_list<const char*> params)
    {
        try
        {
            call();
            // Records the failure without throwing, so it does not reach the handler below. An
            // exception of a type other than E is not caught here and fails the test by escaping.
            ADD_FAILURE() << "no exception";
        }
        catch (const E& e)
        {
            EXPECT_EQ(code, e.get_ErrorCode());
            // Parameters are numbered from 1. Those listed are compared in order; extra ones in
            // the exception go unnoticed.
            uint32_t index = 1;
            for (const char* param : params)
                EXPECT_EQ(param, Narrow(e.get_Param(index++))) << "parameter " << index - 1;
        }
    }

    smart_ptr<FakeTableEx> mT1;
    smart_ptr<FakeTableEx> mT2;
    smart_ptr<FakeTableEx> mT3;
    smart_ptr<I_Link> mOwnerLink;
    smart_ptr<test::FakeDatabaseEx> mDatabase;
    std::unique_ptr<Environment> mEnvironment;
    // Held so that a test can compare a resolved name with the parameter object behind this
    // variable.
    smart_ptr<ENode_ParameterDef> mLastError;
    int32_t mSavedWarningsMode = 0;
};

// --- Construction ---------------------------------------------------------------------

TEST_F(FieldDescTest, EveryFactoryFormKeepsWhatItWasGiven)
{
    // Two names are in the path, but the pointer qualifier is expected to be the first one, "x".
    smart_ptr<PathNames> path(new PathNames(10, false));
    path->AddItem("x");
    path->AddItem("y");
    const std::string t = "t", c = "c";
    // In the cases a flag after a single column name selects NEW or OLD, while the flag after a
    // path leaves the referencing at none. A table qualifier changes the node type from
    // kNode_Field to kNode_Other.
    struct Case
    {
        smart_ptr<ENode_Field_Desc> desc;
        const char* table;
        const char* name;
        const char* pointer;
        uint32_t number;
        ETriggerReferencing referencing;
        I_ENode::Type type;
    } cases[] = {
        {make_field(3u), "", "", "", 3, kTriggerRef_None, I_ENode::kNode_Field},
        {make_field(c), "", "c", "", 0, kTriggerRef_None, I_ENode::kNode_Field},
        {make_field(c, true), "", "c", "", 0, kTriggerRef_New, I_ENode::kNode_Field},
        {make_field(c, false), "", "c", "", 0, kTriggerRef_Old, I_ENode::kNode_Field},
        {make_field(t, c), "t", "c", "", 0, kTriggerRef_None, I_ENode::kNode_Other},
        {make_field("t", "c"), "t", "c", "", 0, kTriggerRef_None, I_ENode::kNode_Other},
        {make_field(c, path, true), "", "c", "x", 0, kTriggerRef_None, I_ENode::kNode_Field},
        {make_field(t, c, path), "t", "c", "x", 0, kTriggerRef_None, I_ENode::kNode_Other},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(std::string(k.table) + "|" + k.name + "|" + k.pointer);
        EXPECT_EQ(k.table, k.desc->get_TableQualifier());
        EXPECT_EQ(k.name, k.desc->get_FieldName());
        EXPECT_EQ(k.pointer, k.desc->get_PointerQualifier());
        EXPECT_EQ(k.number, k.desc->get_ColumnNumber());
        EXPECT_EQ(k.referencing, k.desc->get_Referencing());
        EXPECT_EQ(k.type, k.desc->get_Type());
        // No field is known until Preprocess has run.
        EXPECT_EQ(nullptr, k.desc->get_Field());
    }
}

// --- Column resolution ------------------------------------------------------------------

TEST_F(FieldDescTest, QualifiedAndUnqualifiedNamesFindTheirColumnAndJoinIndex)
{
    // The upper-case entries show that table names, aliases and columns are matched without regard
    // to case. The unqualified ones use b and c, which exist in just one of the two tables; a is
    // in both and needs a qualifier.
    struct Case
    {
        std::string table;
        std::string name;
        FakeTableEx* owner;
        uint32_t joinIndex;
    } cases[] = {
        {"t1", "a", mT1.get(), 1}, {"x", "a", mT2.get(), 2}, {"T1", "A", mT1.get(), 1},
        {"X", "c", mT2.get(), 2},  {"", "b", mT1.get(), 1},  {"", "c", mT2.get(), 2},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.table + "." + k.name);
        // An empty table name selects the unqualified form; passing it on as a qualifier would
        // test something else.
        const smart_ptr<ENode_Field_Desc> desc = k.table.empty() ? make_field(k.name) : make_field(k.table, k.name);
        const smart_ptr<I_ENode> node = Resolve(desc);
        ENode_Field* leaf = Leaf(node);
        ASSERT_NE(nullptr, leaf);
        // Identity is compared, not the name, because t1 and t2 both have a column called a.
        EXPECT_EQ(smart_ptr<I_FieldEx>(k.owner->get_FieldEx(toString(k.name))).get(), leaf->get_Field());
        EXPECT_EQ(k.joinIndex, leaf->get_JoinColumnIndex());
        EXPECT_EQ(static_cast<I_Table*>(k.owner), leaf->get_BaseTable().get());
    }
}

TEST_F(FieldDescTest, ANameOutsideAsciiIsSearchedAsTheUtf8TheParserGave)
{
    // Two UTF-16 units here correspond to the six bytes in the references below. Widening those
    // bytes one by one would give six units and find nothing.
    const smart_ptr<I_FieldEx> field(new FakeFieldEx(String(u"\u540D\u524D"), kTypeLong,
                                                     smart_ptr<I_Value>(internal::CreateValue(kTypeLong, 1, nullptr)),
                                                     mT1.get()));
    mT1->AddField(field);
    // Covers both the unqualified and the qualified search, each of which has to convert the name.
    for (const smart_ptr<ENode_Field_Desc>& desc :
         {make_field(std::string("\xE5\x90\x8D\xE5\x89\x8D")),
          make_field(std::string("t1"), std::string("\xE5\x90\x8D\xE5\x89\x8D"))})
    {
        const smart_ptr<I_ENode> node = Resolve(desc);
        ENode_Field* leaf = Leaf(node);
        ASSERT_NE(nullptr, leaf);
        EXPECT_EQ(field.get(), leaf->get_Field());
    }
}

// The names the nodes keep as written become Strings as the UTF-8 conversion makes
// them; the empty one (no qualifier, no correlation name) is an empty text, not a
// string without one.
TEST_F(FieldDescTest, NamesBecomeTheStringsTheUtf8ConversionMakes)
{
    for (const std::string& text : {std::string(), std::string("k"), std::string("\xE5\x90\x8D")})
    {
        const String made = toString(text);
        const String converted(text.c_str(), static_cast<int32_t>(text.size()), "UTF-8");
        // Compares the units themselves, so a difference that a looser comparison of names would
        // forgive still shows.
        EXPECT_TRUE(made.sameUnits(converted)) << text;
        ASSERT_NE(nullptr, made.c_str()) << text;
        // The text has to be closed by a zero at its length, also when that length is 0.
        EXPECT_EQ(u'\0', made.c_str()[made.length()]) << text;
    }
}

TEST_F(FieldDescTest, NamesThatAreNotOneColumnAreRefused)
{
    const std::string a = "a", t1 = "t1", t2 = "t2", owner = "owner", zz = "zz";
    // Both t1 and x have a column a, and the search does not settle for the first one.
    ExpectError<xFieldError>([&] { Resolve(make_field(a)); }, kErrFieldNameNotUnique, {"a"});
    // The alias hides the table's own name.
    ExpectError<xTableError>([&] { Resolve(make_field(t2, a)); }, kErrWrongTableName, {"t2"});
    // Here owner is a column of t1 and also a link of t2. Neither kind takes precedence, so the
    // name is refused.
    ExpectError<xMethodError>([&] { Resolve(make_field(owner)); }, kErrAmbiguousIdentifier, {"owner", "t1", "owner"});
    ExpectError<xDBError>([&] { Resolve(make_field(zz)); }, kErrIdentifierNotFound, {"zz"});
    // The table is found but lacks the column, which gives the same error as an unqualified name
    // found nowhere.
    ExpectError<xDBError>([&] { Resolve(make_field(t1, zz)); }, kErrIdentifierNotFound, {"zz"});
}

TEST_F(FieldDescTest, OneTableListedTwiceMakesItsColumnsAmbiguous)
{
    // The same table enters the scope under two names. Its column is one object, yet there are two
    // positions it could be read from, so the bare name cannot be decided.
    InScope(mT3, "again");
    InScope(mT3, "");
    const std::string name = "name";
    ExpectError<xFieldError>([&] { Resolve(make_field(name)); }, kErrFieldNameNotUnique, {"name"});
}

// The scope of a correlated subquery: t1 and x (t2) are the enclosing query's, then
// its own t2 and t3 AS x. A name or qualifier its own tables answer to is theirs,
// though the enclosing tables have it too (flat, a and owner would be ambiguous and x
// would be t2); only the rest reads the enclosing query's current record.
TEST_F(FieldDescTest, ACorrelatedSubqueryFindsItsOwnTablesBeforeTheEnclosingOnes)
{
    // The first two entries, t1 and x, become the enclosing query's tables. The two added next are
    // the subquery's own and take positions 3 and 4; the numbering does not restart.
    mEnvironment->mOuterTableCount = 2;
    InScope(mT2, "");
    InScope(mT3, "x");
    struct Case
    {
        std::string table;
        std::string name;
        FakeTableEx* owner;
        uint32_t joinIndex;
        // True for columns found among the first two entries: the subquery reads them from the
        // record the enclosing query stands on.
        bool readsCurrent;
    } cases[] = {
        {"", "a", mT2.get(), 3, false},  {"x", "name", mT3.get(), 4, false}, {"", "c", mT2.get(), 3, false},
        {"", "b", mT1.get(), 1, true},   {"t1", "a", mT1.get(), 1, true},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.table + "." + k.name);
        const smart_ptr<ENode_Field_Desc> desc = k.table.empty() ? make_field(k.name) : make_field(k.table, k.name);
        const smart_ptr<I_ENode> node = Resolve(desc);
        ENode_Field* leaf = Leaf(node);
        ASSERT_NE(nullptr, leaf);
        EXPECT_EQ(smart_ptr<I_FieldEx>(k.owner->get_FieldEx(toString(k.name))).get(), leaf->get_Field());
        EXPECT_EQ(k.joinIndex, leaf->get_JoinColumnIndex());
        EXPECT_EQ(k.readsCurrent, leaf->get_ReadsCurrentRecord());
    }
    // The own t2's link, not the enclosing t1's column.
    const smart_ptr<I_ENode> owner = Resolve(make_field(std::string("owner")));
    // In the fixture's flat scope this name is ambiguous. Here t1 belongs to the enclosing query,
    // so the subquery's own link is found first and the column of t1 is not considered.
    ENode_Link* link = dynamic_cast<ENode_Link*>(owner.get());
    ASSERT_NE(nullptr, link);
    EXPECT_EQ(mOwnerLink.get(), link->get_Link().get());
    // Two of its own tables with the column stay ambiguous.
    InScope(mT2, "again");
    // Now t2 stands at positions 3 and 5, both the subquery's own, so precedence over the
    // enclosing tables no longer helps.
    ExpectError<xFieldError>([&] { Resolve(make_field(std::string("a"))); }, kErrFieldNameNotUnique, {"a"});
}

TEST_F(FieldDescTest, WithNothingInScopeAQualifierNamesATableOfTheDatabase)
{
    smart_ptr<TableExArray> tables(new TableExArray(3, true));
    tables->AddItem(smart_ptr<I_TableEx>(mT1.get()));
    tables->AddItem(smart_ptr<I_TableEx>(mT2.get()));
    mDatabase->put_Tables(tables);
    // This environment knows the database but has no table in scope, so a qualifier has to be
    // looked up among the database's tables.
    Environment bare{smart_ptr<I_DatabaseEx>(mDatabase.get())};

    const smart_ptr<I_ENode> node = make_field(std::string("T2"), std::string("c"))->Preprocess(&bare);
    ENode_Field* leaf = Leaf(node);
    ASSERT_NE(nullptr, leaf);
    EXPECT_EQ(smart_ptr<I_FieldEx>(mT2->get_FieldEx(String("c"))).get(), leaf->get_Field());
    // Zero because the table has no position in a scope; positions start at 1.
    EXPECT_EQ(0u, leaf->get_JoinColumnIndex());
    // The alias x exists only in the fixture's environment, and no table of the database has that
    // name.
    ExpectError<xTableError>([&] { make_field(std::string("x"), std::string("c"))->Preprocess(&bare); },
                             kErrWrongTableName, {"x"});
}

TEST_F(FieldDescTest, NamesThatNoTableHasResolveToParametersAndVariables)
{
    smart_ptr<ENode_TypeDef> type(new ENode_TypeDef);
    type->mType = static_cast<int32_t>(kTypeLong);
    const smart_ptr<ENode_ParameterDef> declared(new ENode_ParameterDef("v", type, kParam_InOut));
    // Preprocessing the declaration prepares the parameter object that references resolve to, so
    // it comes before the declaration is put in the environment.
    declared->Preprocess(nullptr);
    // Needed for the later comparisons: with a null parameter, a resolution that returned nothing
    // would look correct.
    ASSERT_NE(nullptr, declared->get_Param().get());
    mEnvironment->mDeclaredParams = new Environment::ParameterList(2, true);
    mEnvironment->mDeclaredParams->AddItem(declared);

    // A reference resolves to the variable's parameter object itself, so every use of the name
    // shares one value.
    EXPECT_EQ(mLastError->get_Param().get(), Resolve(make_field(std::string("@@LastErrorNumber"))).get());
    EXPECT_EQ(declared->get_Param().get(), Resolve(make_field(std::string("v"))).get());
    // A qualified name that its table lacks falls back to the variables too.
    EXPECT_EQ(declared->get_Param().get(), Resolve(make_field(std::string("t1"), std::string("v"))).get());
}

TEST_F(FieldDescTest, TheLeafCarriesTheRollupIndexAndResolvesAgainElsewhere)
{
    const smart_ptr<ENode_Field_Desc> desc = make_field(std::string("c"));
    // Set on the description before it is resolved, since the leaf takes the index over at that
    // moment.
    desc->put_RollupIndex(2);
    const smart_ptr<I_ENode> first = Resolve(desc);
    ENode_Field* leaf = Leaf(first);
    ASSERT_NE(nullptr, leaf);
    EXPECT_EQ(2u, leaf->get_RollupIndex());
    // This 2 is the position of x in scope; that it equals the rollup index is a coincidence of
    // the setup.
    EXPECT_EQ(2u, leaf->get_JoinColumnIndex());

    // In another scope the same leaf resolves to another table's column.
    Environment other{smart_ptr<I_DatabaseEx>(mDatabase.get())};
    const smart_ptr<FakeTableEx> t4(new FakeTableEx(u"t4"));
    const smart_ptr<I_FieldEx> c4 = Field(t4, "c");
    other.mTables->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_TableEx>(t4.get()))));
    // The resolved leaf is preprocessed, not the original description, so a leaf must keep enough
    // of its reference to be searched again.
    const smart_ptr<I_ENode> again = first->Preprocess(&other);
    ENode_Field* second = Leaf(again);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(c4.get(), second->get_Field());
    // In the new scope t4 stands first, so the index has to be worked out again and not carried
    // over from x.
    EXPECT_EQ(1u, second->get_JoinColumnIndex());
}

TEST_F(FieldDescTest, TheSearchOfTheTablesIsSilentAndRestoresTheWarningsMode)
{
    // Warnings are switched on so that a change during the search can be seen: the fake tables
    // record the mode at lookup, which has to be 0, and afterwards it has to be 1 again.
    gWarningsMode = 1;
    Resolve(make_field(std::string("b")));
    EXPECT_EQ(0, mT1->get_WarningsModeAtLookup());
    EXPECT_EQ(0, mT2->get_WarningsModeAtLookup());
    EXPECT_EQ(1, gWarningsMode);

    // The name a is ambiguous, so the search ends by an exception and the mode must be put back on
    // that way out too.
    EXPECT_THROW(Resolve(make_field(std::string("a"))), xFieldError);
    EXPECT_EQ(1, gWarningsMode) << "restored when the search throws";
}

// --- Pointer paths ------------------------------------------------------------------------

TEST_F(FieldDescTest, PointerPathsOverPointerFieldsAndLinksGivePointedFields)
{
    // A path of one step: follow the pointer, then read the column name of the table reached, t3.
    const smart_ptr<PathNames> path(new PathNames(1, false));
    path->AddItem("name");
    const smart_ptr<I_FieldEx> target = mT3->get_FieldEx(String("name"));
    struct Case
    {
        smart_ptr<ENode_Field_Desc> desc;
        // A null link marks the case that has to be refused.
        I_Link* link;
        I_Table* source;
        uint32_t joinIndex;
    } cases[] = {
        {make_field(std::string("ptr"), path, true), smart_ptr<I_Link>(mT1->get_FieldEx(String("ptr"))).get(),
         mT1.get(), 1},
        {make_field(std::string("t1"), std::string("ptr"), path),
         smart_ptr<I_Link>(mT1->get_FieldEx(String("ptr"))).get(), mT1.get(), 1},
        {make_field(std::string("cust_id"), path, true), mT1->get_Link(String("by_key")).get(), mT1.get(), 1},
        {make_field(std::string("x"), std::string("owner"), path), nullptr, nullptr, 0},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.desc->get_TableQualifier() + "." + k.desc->get_FieldName());
        if (!k.link) // t2 has no column "owner": a qualified link name is not searched
        {
            EXPECT_THROW(Resolve(k.desc), xDBError);
            continue;
        }
        const smart_ptr<I_ENode> node = Resolve(k.desc);
        ENode_Pointed_Field* pointed = dynamic_cast<ENode_Pointed_Field*>(node.get());
        ASSERT_NE(nullptr, pointed);
        EXPECT_EQ(k.link, pointed->get_Link().get());
        EXPECT_EQ(static_cast<I_Table*>(mT3.get()), pointed->get_TargetTable().get());
        EXPECT_EQ(k.source, pointed->get_SourceTable().get());
        // The inner leaf is the column at the end of the path, in the target table, while the
        // source table and the join index describe where the pointer is read.
        EXPECT_EQ(target.get(), pointed->get_Leaf()->get_Field());
        EXPECT_EQ(k.joinIndex, pointed->get_JoinColumnIndex());
    }
}

TEST_F(FieldDescTest, ALinkNameGivesALinkNodeOrWithAPathAPointedField)
{
    mOwnerLink = nullptr;
    const smart_ptr<FakeTableEx> t5(new LinkableTable(u"t5"));
    Field(t5, "name");
    // The key lies in t5 and the pointer field in t2, so following the link from t2 leads to t5.
    const smart_ptr<I_Link> link = ValueLink(u"lnk", t5->get_Field(String("name")), mT2->get_Field(String("a")));
    mT2->AddLink(link);

    // Without a path the name stands for the link itself, so the result is a link node and not a
    // field.
    const smart_ptr<I_ENode> alone = Resolve(make_field(std::string("lnk")));
    ENode_Link* linkNode = dynamic_cast<ENode_Link*>(alone.get());
    ASSERT_NE(nullptr, linkNode);
    EXPECT_EQ(link.get(), linkNode->get_Link().get());

    const smart_ptr<PathNames> path(new PathNames(1, false));
    path->AddItem("name");
    const smart_ptr<I_ENode> node = Resolve(make_field(std::string("lnk"), path, true));
    ENode_Pointed_Field* pointed = dynamic_cast<ENode_Pointed_Field*>(node.get());
    ASSERT_NE(nullptr, pointed);
    EXPECT_EQ(link.get(), pointed->get_Link().get());
    EXPECT_EQ(static_cast<I_Table*>(t5.get()), pointed->get_TargetTable().get());
    // Zero here, where a pointer column gives its table's position: the path was entered through
    // the link's name and not through a column in scope.
    EXPECT_EQ(0u, pointed->get_JoinColumnIndex());
}

TEST_F(FieldDescTest, PointerPathsThatLeadNowhereAreRefused)
{
    const smart_ptr<PathNames> name(new PathNames(1, false));
    name->AddItem("name");
    const smart_ptr<PathNames> missing(new PathNames(1, false));
    missing->AddItem("nope");
    // The column qty exists but no link starts from it, so there is nothing to follow.
    ExpectError<xLinkError>([&] { Resolve(make_field(std::string("qty"), name, true)); }, kErrLinkNotFound, {"->"});
    // The pointer can be followed, but t3 has no column of that name, so the error names the
    // missing field and not the link.
    ExpectError<xFieldError>([&] { Resolve(make_field(std::string("ptr"), missing, true)); }, kErrFieldNotFound,
                             {"nope"});
    // The same refusal when the way to t3 is a value link instead of a pointer field.
    ExpectError<xFieldError>([&] { Resolve(make_field(std::string("cust_id"), missing, true)); }, kErrFieldNotFound,
                             {"nope"});
}

// --- Trigger aliases -----------------------------------------------------------------------

TEST_F(FieldDescTest, NewAndOldAreCheckedAgainstTheTrigger)
{
    // An insert has no OLD row, a delete has no NEW row, and a statement trigger has neither. With
    // both events set, NEW is refused because one of the events lacks it.
    struct Case
    {
        bool forEachRow;
        uint32_t events;
        bool isNew;
        const char* alias; // null: resolves
        const char* reason;
    } cases[] = {
        {true, kEventInsert, false, "OLD", "on insert"},
        {true, kEventDelete, true, "NEW", "on delete"},
        {false, kEventInsert, true, "NEW or OLD", "for each statement"},
        {false, kEventDelete, false, "NEW or OLD", "for each statement"},
        {true, kEventInsert, true, nullptr, nullptr},
        {true, kEventDelete, false, nullptr, nullptr},
        {true, kEventInsert | kEventDelete, true, "NEW", "on delete"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(std::to_string(k.events) + (k.isNew ? " NEW" : " OLD") + (k.forEachRow ? " row" : " stmt"));
        // Lives for one pass of the loop, on t2. The environment keeps a plain pointer to it, so
        // each pass has to set its own.
        FakeTrigger trigger(k.forEachRow, k.events, mT2);
        mEnvironment->mTrigger = &trigger;
        const smart_ptr<ENode_Field_Desc> desc = make_field(std::string("c"), k.isNew);
        if (k.alias)
        {
            ExpectError<xTriggerError>([&] { Resolve(desc); }, kErrTriggerAlias, {"trg", k.alias, k.reason});
            continue;
        }
        const smart_ptr<I_ENode> node = Resolve(desc);
        ENode_Field* leaf = Leaf(node);
        ASSERT_NE(nullptr, leaf);
        // The column is searched in the trigger's table, and its join index is 0 since it is read
        // from the row being changed and not from a table in scope.
        EXPECT_EQ(smart_ptr<I_FieldEx>(mT2->get_FieldEx(String("c"))).get(), leaf->get_Field());
        EXPECT_EQ(desc->get_Referencing(), leaf->get_Referencing());
        EXPECT_EQ(0u, leaf->get_JoinColumnIndex());
    }
    // The last trigger no longer exists after the loop, so the environment must not go on pointing
    // at it.
    mEnvironment->mTrigger = nullptr;
}

// --- Column lists --------------------------------------------------------------------------

class ColumnListTest : public FieldDescTest
{
protected:
    static smart_ptr<ENodeArray> List(std::initializer_list<smart_ptr<ENode_Field_Desc>> items)
    {
        smart_ptr<ENodeArray> list(new ENodeArray(4, true));
        // Each item is stored under its base type, because the list's entries are replaced by
        // leaves of another class when it is resolved.
        for (const smart_ptr<ENode_Field_Desc>& item : items)
            list->AddItem(smart_ptr<I_ENode>(item.get()));
        return list;
    }
};

TEST_F(ColumnListTest, AnInsertListBecomesLeavesAndTheFieldsItUses)
{
    // The order b, a is the reverse of the table's, so the checks show that the list's own order
    // is kept.
    const smart_ptr<ENodeArray> list = List({make_field(std::string("b")), make_field(std::string("a"))});
    const smart_ptr<I_ENode::FieldExArray> used =
        Preprocess_ArrayOfFieldDesc(list, smart_ptr<I_Table>(mT1.get()), true);
    ASSERT_NE(nullptr, used.get());
    ASSERT_EQ(2u, used->get_Count());
    const char* names[] = {"b", "a"};
    for (uint32_t i = 1; i <= 2; ++i)
    {
        const I_FieldEx* field = mT1->get_FieldEx(String(names[i - 1])).get();
        EXPECT_EQ(field, used->get_ItemAt(i).get());
        // The entries of the list itself have been replaced, so the statement goes on with the
        // same array. The list keeps the leaf alive while it is checked.
        ENode_Field* leaf = Leaf(list->get_ItemAt(i));
        ASSERT_NE(nullptr, leaf);
        EXPECT_EQ(field, leaf->get_Field());
    }
    // Without the duplicate check no list of fields is returned, so callers passing false have to
    // expect a null result.
    EXPECT_EQ(
        nullptr,
        Preprocess_ArrayOfFieldDesc(List({make_field(std::string("a"))}), smart_ptr<I_Table>(mT1.get()), false).get());
}

TEST_F(ColumnListTest, AColumnNamedTwiceIsRefusedBeforeAnythingIsWritten)
{
    // The third item repeats the first in another case. It is the same column, and the error gives
    // the name as "a".
    const smart_ptr<ENodeArray> list =
        List({make_field(std::string("a")), make_field(std::string("b")), make_field(std::string("A"))});
    ExpectError<xInterruptError>([&] { Preprocess_ArrayOfFieldDesc(list, smart_ptr<I_Table>(mT1.get()), true); },
                                 kErrDuplicateColumn, {"a"});
    // The refusal must leave no mark on the fields, or a later statement could take a column as
    // changed.
    for (const char* name : {"a", "b"})
        EXPECT_FALSE(mT1->get_FieldEx(String(name))->get_IsDirty()) << name;
    // Unchecked, the same list is resolved.
    EXPECT_NO_THROW(Preprocess_ArrayOfFieldDesc(List({make_field(std::string("a")), make_field(std::string("a"))}),
                                                smart_ptr<I_Table>(mT1.get()), false));
}

TEST_F(ColumnListTest, ItemsThatAreNoColumnOfTheListsTableAreRefused)
{
    // The column c exists in t2, but the search is confined to the list's own table, t1.
    ExpectError<xDBError>(
        [&] { Preprocess_ArrayOfFieldDesc(List({make_field(std::string("c"))}), smart_ptr<I_Table>(mT1.get()), true); },
        kErrIdentifierNotFound, {"c"});

    // The environment form: a variable or a link is neither placed nor let through.
    mT2->AddLink(new test::FakeLink(u"solo"));
    // Both names resolve in an ordinary expression, one to a variable and one to a link, but
    // neither is a column that could be written.
    for (const char* name : {"@@LastErrorNumber", "solo"})
    {
        const smart_ptr<ENodeArray> list = List({make_field(std::string(name))});
        ExpectError<xDBError>([&] { Preprocess_ArrayOfFieldDesc(list, mEnvironment.get(), true); },
                              kErrIdentifierNotFound, {name});
    }

    // A qualified column goes through the same form, which shows that the refusals above are due
    // to the kind of item and not to the use of an environment.
    const smart_ptr<ENodeArray> list = List({make_field(std::string("x"), std::string("c"))});
    const smart_ptr<I_ENode::FieldExArray> used = Preprocess_ArrayOfFieldDesc(list, mEnvironment.get(), true);
    ASSERT_EQ(1u, used->get_Count());
    EXPECT_EQ(mT2->get_FieldEx(String("c")).get(), used->get_ItemAt(1).get());
}

TEST_F(ColumnListTest, PreprocessLiteIgnoresQualifierAndPath)
{
    const smart_ptr<PathNames> path(new PathNames(1, false));
    path->AddItem("name");
    const smart_ptr<ENode_Field_Desc> desc = make_field(std::string("elsewhere"), std::string("b"), path);
    // Searches the given table by the column name alone: there is no table called elsewhere, and b
    // is no pointer, so using either the qualifier or the path would fail.
    const smart_ptr<I_ENode> node = desc->PreprocessLite(smart_ptr<I_Table>(mT1.get()));
    ENode_Field* leaf = Leaf(node);
    ASSERT_NE(nullptr, leaf);
    EXPECT_EQ(mT1->get_FieldEx(String("b")).get(), leaf->get_Field());
    // No scope takes part in this search, so there is no position to report.
    EXPECT_EQ(0u, leaf->get_JoinColumnIndex());
}

// --- Dumps ---------------------------------------------------------------------------------

TEST_F(FieldDescTest, DumpsShowTheReferenceAsWritten)
{
    const smart_ptr<PathNames> path(new PathNames(2, false));
    path->AddItem("x");
    const smart_ptr<ENode_Field_Desc> rollup = make_field(std::string("c"));
    // Set after construction, since none of the factory forms used here takes the index; that is
    // why this description is built outside the table.
    rollup->put_RollupIndex(2);
    struct Case
    {
        smart_ptr<ENode_Field_Desc> desc;
        const char* text;
    } cases[] = {
        {make_field(std::string("t"), std::string("c"), path), "t.c->x\n"},
        {make_field(std::string("c"), path, true), "c->x\n"},
        {rollup, "c mRollupIndex = 2\n"},
        {make_field(std::string("c"), true), "c\nTriggerReferencing - NEW\n"},
        {make_field(std::string("c"), false), "c\nTriggerReferencing - OLD\n"},
        {make_field(3u), "3\n"},
        {make_field(std::string("t"), std::string("c")), "t.c\n"},
    };
    // The descriptions are dumped unresolved, so qualifier, path and column number appear as they
    // were given, and each dump ends with a line break.
    for (const Case& k : cases)
        EXPECT_EQ(k.text, DumpOf(*k.desc));
}

} // namespace
} // namespace qmx
