/*
 * Exercises IndexStyle against a fake catalogue: which options it holds, which schema items it
 * writes and when. A test builds a style over SchemaDatabase, which supplies little more than a
 * schema and an opening flag, changes the style through its property calls, and then inspects the
 * items recorded for it by kind. Reopening a database is played out by copying one style's items
 * to a second style and calling ReadProperties on that one. The opening flag, the temporary flag
 * and a null schema each keep a style from storing, so a test that expects stored text needs all
 * three out of the way.
 */
#include "engine/database/IndexStyle.h"

#include "engine/interfaces/I_DatabaseEx.h"
#include "tests/engine/database/FakeSchemaObject.h"
#include "tests/support/TestServices.h"
#include "tests/support/UnexpectedCall.h"

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

// The database as its index styles see it: a schema parent with a catalogue (or
// none) and the opening flag.
class SchemaDatabase : public I_DatabaseEx, public I_SchemaStorable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit SchemaDatabase(smart_ptr<I_Schema> schema) : mSchema(std::move(schema)) {}

    // The two bases lie at different addresses inside the object, so each id is paired with the
    // offset of its own base; the {0, 0} row ends the list.
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_DatabaseEx, OffsetOf<I_DatabaseEx>(this)},
                                               {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                               {0, 0}};
        return table;
    }

    // The members that a style has no business calling report themselves by name, so a new
    // dependency on the database shows up as a named failure. UnexpectedCall must not return: many
    // of these functions have a result type but no return statement, and running off their end
    // would be undefined behaviour.
    FuncMap* get_FuncFactory() override { test::UnexpectedCall("SchemaDatabase::get_FuncFactory"); }
    smart_ptr<TableExArray> get_Tables() const override { test::UnexpectedCall("SchemaDatabase::get_Tables"); }
    void OnCreateIndex(const smart_ptr<I_Index>&) override { test::UnexpectedCall("SchemaDatabase::OnCreateIndex"); }
    void OnDropIndex(const smart_ptr<I_Index>&) override { test::UnexpectedCall("SchemaDatabase::OnDropIndex"); }
    void OnListIndex(const smart_ptr<I_FldStorage>&) override { test::UnexpectedCall("SchemaDatabase::OnListIndex"); }
    void OnMakeListedIndex(const I_FldStorage*, const smart_ptr<I_Index>&) override
    {
        test::UnexpectedCall("SchemaDatabase::OnMakeListedIndex");
    }
    void OnDropListedIndex(const I_FldStorage*) override
    {
        test::UnexpectedCall("SchemaDatabase::OnDropListedIndex");
    }
    void DestroyApplicationDomain() override { test::UnexpectedCall("SchemaDatabase::DestroyApplicationDomain"); }
    smart_ptr<I_DatabaseStorage> get_Storage() const override { test::UnexpectedCall("SchemaDatabase::get_Storage"); }
    HashMap* get_HashOfTables() override { test::UnexpectedCall("SchemaDatabase::get_HashOfTables"); }
    void put_LastInserted_RecID(uint32_t) override { test::UnexpectedCall("SchemaDatabase::put_LastInserted_RecID"); }
    void DumpTable(smart_ptr<I_TableEx>, smart_ptr<I_Location>, uint8_t, EDumpData, bool, OS_Type,
                   const char*) override
    {
        test::UnexpectedCall("SchemaDatabase::DumpTable");
    }
    void LoadDumpTable(smart_ptr<I_TableEx>, smart_ptr<I_Location>, uint8_t, const char*) override
    {
        test::UnexpectedCall("SchemaDatabase::LoadDumpTable");
    }
    void DumpEmbeddedFiles(smart_ptr<I_OStream>) override { test::UnexpectedCall("SchemaDatabase::DumpEmbeddedFiles"); }
    smart_ptr<I_TableEx> get_TableEx(uint32_t) const override { test::UnexpectedCall("SchemaDatabase::get_TableEx"); }
    smart_ptr<I_View> get_View(const String&) const override { test::UnexpectedCall("SchemaDatabase::get_View"); }
    smart_ptr<I_View> CreateView(const String&, const String&, smart_ptr<ColumnName_List>, smart_ptr<I_Node>) override
    {
        test::UnexpectedCall("SchemaDatabase::CreateView");
    }
    void AddView(smart_ptr<I_View>) override { test::UnexpectedCall("SchemaDatabase::AddView"); }
    void DropView(smart_ptr<I_View>) override { test::UnexpectedCall("SchemaDatabase::DropView"); }
    HashMap* get_HashOfViews() override { test::UnexpectedCall("SchemaDatabase::get_HashOfViews"); }
    smart_ptr<I_Trigger> CreateTrigger(const String&, smart_ptr<I_TableEx>, bool, const String&, bool, uint32_t,
                                       uint16_t) override
    {
        test::UnexpectedCall("SchemaDatabase::CreateTrigger");
    }
    smart_ptr<I_Trigger> CreateTrigger(const String&, smart_ptr<I_View>, bool, const String&, bool, uint32_t,
                                       uint16_t) override
    {
        test::UnexpectedCall("SchemaDatabase::CreateTrigger");
    }
    void DropTrigger(smart_ptr<I_Trigger>) override { test::UnexpectedCall("SchemaDatabase::DropTrigger"); }
    void put_CurrentSession_TriggersEnabled(bool) override
    {
        test::UnexpectedCall("SchemaDatabase::put_CurrentSession_TriggersEnabled");
    }
    smart_ptr<I_View> GetViewByID(int32_t) const override { test::UnexpectedCall("SchemaDatabase::GetViewByID"); }
    smart_ptr<I_StoredProcedure> CreateStoredProcedure(const String&, const String&, smart_ptr<I_Node>) override
    {
        test::UnexpectedCall("SchemaDatabase::CreateStoredProcedure");
    }
    void DropStoredProcedure(smart_ptr<I_StoredProcedure>) override
    {
        test::UnexpectedCall("SchemaDatabase::DropStoredProcedure");
    }
    HashMap* get_HashOfStoredProcedures() override { test::UnexpectedCall("SchemaDatabase::get_HashOfStoredProcedures"); }
    smart_ptr<I_Trigger> get_Trigger(const String&) const override
    {
        test::UnexpectedCall("SchemaDatabase::get_Trigger");
    }
    smart_ptr<I_StoredProcedure> get_StoredProcedure(const String&) const override
    {
        test::UnexpectedCall("SchemaDatabase::get_StoredProcedure");
    }
    // May be null, which is how the last test stands for a database without a catalogue.
    smart_ptr<I_Schema> get_Schema() const override { return mSchema; }
    bool get_DbOpening() const override { return mDbOpening; }
    bool get_IsStatic() const override { return false; }
    uint32_t get_SchemaObjectID() const override { return 0; }

    // Public so that a test can switch it in the middle of a scenario; get_DbOpening reports the
    // current value, so a style that asks after the switch sees it at once.
    bool mDbOpening = false;

private:
    smart_ptr<I_Schema> mSchema;
};

// GoogleTest builds a new fixture object for each test, so items stored by one test are never seen
// by another.
class IndexStyleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first so that the services are in place before the engine objects below are
        // constructed.
        test::InstallTestServices();
        mSchema = new test::FakeSchema;
        // The database and the fixture share one catalogue: the style writes through I_Schema,
        // while the fixture keeps the concrete type to reach Text, Kinds, CopyItems and Clear.
        mDatabase = new SchemaDatabase(mSchema);
    }

    // The defaults give a style that may be stored, with id 7. The database is passed as a raw
    // pointer, and the fixture's mDatabase keeps it alive for the whole test.
    smart_ptr<IndexStyle> MakeStyle(bool temporary = false, uint32_t id = 7)
    {
        return smart_ptr<IndexStyle>(new IndexStyle(mDatabase.get(), String(u"Words"), temporary, id));
    }

    std::u16string Stored(const smart_ptr<IndexStyle>& style, int32_t kind) const
    {
        return mSchema->Text(static_cast<I_SchemaStorable*>(style.get()), kind);
    }
    // Lists the kinds stored for the style as decimal numbers, each followed by a space, hence the
    // trailing blank in "128 129 ". An empty result means that nothing is stored for it.
    std::u16string Kinds(const smart_ptr<IndexStyle>& style) const
    {
        return mSchema->Kinds(static_cast<I_SchemaStorable*>(style.get()));
    }

    smart_ptr<test::FakeSchema> mSchema;
    smart_ptr<SchemaDatabase> mDatabase;
};

// Ids 1 and 901 lead to the same base, so five queries cover four interfaces. Comparing with
// static_cast also checks the offsets, because each base has its own address, and the literal ids
// make a renumbered interface fail here.
TEST_F(IndexStyleTest, AnswersItsFourInterfaces)
{
    const smart_ptr<IndexStyle> style = MakeStyle();
    EXPECT_EQ(static_cast<I_IndexStyle*>(style.get()), style->QueryInterface(1));
    EXPECT_EQ(static_cast<I_IndexStyle*>(style.get()), style->QueryInterface(901));
    EXPECT_EQ(static_cast<I_SchemaStorable*>(style.get()), style->QueryInterface(1952));
    EXPECT_EQ(static_cast<I_PropertyContainer*>(style.get()), style->QueryInterface(1602));
    EXPECT_EQ(static_cast<I_ForeignPlugin*>(style.get()), style->QueryInterface(608));
    EXPECT_EQ(7u, style->get_ID());
    EXPECT_EQ(String(u"Words"), style->get_Name());
    EXPECT_FALSE(style->get_IsTemporary());
    EXPECT_EQ(nullptr, style->CreateElementInstance(kSysItem_IndexStyle, 1));
}

// WriteProperties is needed for the id and the name, since Add stores the two options and nothing
// else. Add needs no later write call: the length is in the catalogue as soon as it returns.
TEST_F(IndexStyleTest, AnAddedLengthIsStoredAtOnceAndReadBackAsOneProperty)
{
    const smart_ptr<IndexStyle> style = MakeStyle();
    style->WriteProperties();
    style->Add(smart_ptr<I_Property>(new Prop_IgnoreLength(3)));
    EXPECT_EQ(u"7", Stored(style, kSysItem_IndexStyleID));
    EXPECT_EQ(u"Words", Stored(style, kSysItem_IndexStyleName));
    EXPECT_EQ(u"3", Stored(style, kSysItem_IgnoreLength));
    // The words were never set, yet their item exists with empty text, because a change of one
    // option writes both.
    EXPECT_EQ(u"", Stored(style, kSysItem_IgnoreWords));

    // The database reopened: a new style reads what the old one stored.
    mDatabase->mDbOpening = true;
    // Built with id 0, so the 7 expected below can only have come from the catalogue.
    const smart_ptr<IndexStyle> reread = MakeStyle(false, 0);
    mSchema->CopyItems(static_cast<I_SchemaStorable*>(style.get()), static_cast<I_SchemaStorable*>(reread.get()));
    reread->ReadProperties();
    EXPECT_EQ(7u, reread->get_ID());
    // Two option items were stored but one property comes back: the empty word list is read as
    // "not set". The lower-case name in the next line shows that the lookup ignores case.
    ASSERT_EQ(1u, reread->get_Count());
    EXPECT_EQ(3, reread->get_Property(u"ignorelength")->get_Long());

    // Options read while opening are not written back.
    mSchema->Clear();
    reread->Add(smart_ptr<I_Property>(new Prop_IgnoreWords(String(u"a the"))));
    EXPECT_EQ(u"", Kinds(reread));
}

// "bywords" lives only in memory. After both additions the catalogue holds kinds 128 and 129,
// which are the length and the word list, and no third item for it.
TEST_F(IndexStyleTest, ByWordsIsHeldButNeverStored)
{
    const smart_ptr<IndexStyle> style = MakeStyle();
    style->Add(smart_ptr<I_Property>(new PropertyBoolean(String(u"bywords"), true)));
    style->Add(smart_ptr<I_Property>(new Prop_IgnoreWords(String(u"a the"))));
    EXPECT_TRUE(style->get_Property(u"BYWORDS")->get_Boolean());
    EXPECT_EQ(u"128 129 ", Kinds(style));
    // A length that is not held is stored as "0". Reading takes that zero as absent, which is why
    // the reread style below counts one property and not two.
    EXPECT_EQ(u"0", Stored(style, kSysItem_IgnoreLength));
    EXPECT_EQ(u"a the", Stored(style, kSysItem_IgnoreWords));

    const smart_ptr<IndexStyle> reread = MakeStyle();
    mSchema->CopyItems(static_cast<I_SchemaStorable*>(style.get()), static_cast<I_SchemaStorable*>(reread.get()));
    reread->ReadProperties();
    ASSERT_EQ(1u, reread->get_Count());
    EXPECT_EQ(nullptr, reread->get_Property(u"bywords"));
    EXPECT_EQ(String(u"a the"), reread->get_Property(u"IgnoreWords")->get_String());
}

// Runs one change per row on a fresh style that holds a length of 5. A removal rewrites both
// options even when the name matches nothing, while a null property is ignored and writes nothing.
TEST_F(IndexStyleTest, EachOptionChangeRewritesBothOptions)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(IndexStyle&);
        // The kinds expected after the change alone; empty when the change must not write.
        std::u16string kinds;
    };
    const Case cases[] = {
        {"remove of an absent name", [](IndexStyle& s) { s.Remove(u"Nothing"); }, u"128 129 "},
        {"remove of an absent String name", [](IndexStyle& s) { s.Remove(String(u"Nothing")); }, u"128 129 "},
        {"clear", [](IndexStyle& s) { s.Clear(); }, u"128 129 "},
        {"remove of a property", [](IndexStyle& s) { s.Remove(s.get_Property(u"IgnoreLength")); }, u"128 129 "},
        {"remove of null", [](IndexStyle& s) { s.Remove(smart_ptr<I_Property>()); }, u""},
        {"add of null", [](IndexStyle& s) { s.Add(smart_ptr<I_Property>()); }, u""},
    };
    for (const Case& c : cases)
    {
        const smart_ptr<IndexStyle> style = MakeStyle();
        style->Add(smart_ptr<I_Property>(new Prop_IgnoreLength(5)));
        // Drops what the Add above stored, so that the kinds seen afterwards come from the change
        // under test.
        mSchema->Clear();
        c.change(*style);
        EXPECT_EQ(c.kinds, Kinds(style)) << c.what;
        // In the rows that write, the word list was never set and must be stored as empty text.
        // The null rows store no item at all, so there is no text to compare.
        if (!c.kinds.empty())
        {
            EXPECT_EQ(u"", Stored(style, kSysItem_IgnoreWords)) << c.what;
        }
    }
}

// Both cases must still work in memory: the name, id and options can be read back although nothing
// reaches a catalogue.
TEST_F(IndexStyleTest, ATemporaryStyleOrOneWithoutSchemaWritesNothing)
{
    const smart_ptr<IndexStyle> temporary = MakeStyle(true, 0);
    temporary->put_Name(String(u"Other"));
    temporary->Add(smart_ptr<I_Property>(new Prop_IgnoreLength(3)));
    // Even the explicit write is suppressed for a temporary style, not just the writes that follow
    // a change.
    temporary->WriteProperties();
    EXPECT_EQ(String(u"Other"), temporary->get_Name());
    EXPECT_EQ(1u, temporary->get_Count());
    EXPECT_EQ(u"", Kinds(temporary));

    // The counterpart to the temporary style: the same put_Name on an ordinary style is stored at
    // once, without WriteProperties. The empty result above is therefore due to the temporary flag
    // and not to the setter.
    const smart_ptr<IndexStyle> stored = MakeStyle();
    stored->put_Name(String(u"Renamed"));
    EXPECT_EQ(u"Renamed", Stored(stored, kSysItem_IndexStyleName));

    // This database has no schema, so Add has nowhere to write and ReadProperties nothing to read.
    // The read must leave the id 2 and the held length as they are instead of clearing them.
    const smart_ptr<SchemaDatabase> closed(new SchemaDatabase(nullptr));
    const smart_ptr<IndexStyle> loose(new IndexStyle(closed.get(), String(u"Loose"), false, 2));
    loose->Add(smart_ptr<I_Property>(new Prop_IgnoreLength(3)));
    loose->ReadProperties();
    EXPECT_EQ(2u, loose->get_ID());
    EXPECT_EQ(1u, loose->get_Count());
}

} // namespace
} // namespace qmx
