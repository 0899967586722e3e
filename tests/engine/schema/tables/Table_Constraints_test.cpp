// A table's constraints over RAM tables: the array kept in kind order, the names
// given and refused, the catalogue items of persistent constraints, primary and
// unique keys over existing and new records, the links that refer to a key, the
// maps that tell an update which constraints it concerns, and a key over two fields.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/Array.h"
#include "base/sets/BitSet.h"
#include "engine/schema/constraints/ConstraintArray.h"
#include "engine/schema/constraints/Constraint_Keys.h"
#include "engine/schema/fields/FieldFlags.h"
#include "tests/engine/schema/tables/TableFixture.h"
#include "tests/support/FakeLink.h"
#include "tests/support/SchemaStubs.h"

namespace qmx
{
namespace test
{
namespace
{

// A catalogue that keeps the properties written per object and the items made and
// dropped; items planted by the test answer GetPropertyAsLong.
class ConstraintSchema : public SchemaStubs<I_Schema>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Schema, OffsetOf<I_Schema>(this)}, {0, 0}};
        return table;
    }

    // Numbers are kept as text, so this reads the text back and parses it; a value stored by the
    // int32_t SetProperty returns as the same number. The caller tells a missing value from a
    // stored 0 through found.
    int32_t GetPropertyAsLong(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found) override
    {
        return GetProperty(object, kind, found).parseInt();
    }
    String GetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found) override
    {
        // The lookup key is the object's address together with the kind, so one object can hold
        // one value per kind. The found pointer is optional and is checked before it is written.
        const auto item = mWritten.find({object.get(), kind});
        if (found)
            *found = item != mWritten.end();
        return item != mWritten.end() ? String(item->second.c_str()) : String();
    }
    // The number becomes text and goes through the overload for raw text, so the four ways of
    // writing share one map. That is why the tests compare a level with u"1" and not with 1.
    void SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, int32_t value) override
    {
        SetProperty(object, kind, String().setInt(value));
    }
    void SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const UChar* text) override
    {
        // The text is copied into the map, and a second write for the same object and kind
        // replaces the first. A rename therefore leaves just the new name to be seen by Written.
        mWritten[{object.get(), kind}] = text;
    }
    void SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const String& text) override
    {
        SetProperty(object, kind, text.c_str());
    }
    String GetPropertyText(smart_ptr<I_SchemaStorable>, SysItemKind, bool*) override
    {
        UnexpectedCall("ConstraintSchema::GetPropertyText");
    }
    void SetPropertyText(smart_ptr<I_SchemaStorable>, SysItemKind, const String&) override
    {
        UnexpectedCall("ConstraintSchema::SetPropertyText");
    }
    uint32_t CreateElement(smart_ptr<I_SchemaStorable> object, uint32_t, SysItemKind kind) override
    {
        mMade.push_back({object.get(), kind});
        // Item ids start at 101, because the entry is pushed before the size is read: the first
        // item gives 100 + 1. They stay clear of the planted items 7, 8 and 9.
        return static_cast<uint32_t>(100 + mMade.size());
    }
    // The drop is only noted. What was written for the object stays in mWritten, so a test can
    // still read it afterwards.
    void DropElement(smart_ptr<I_SchemaStorable> object) override { mDropped.push_back(object.get()); }
    // Planted items hold numbers only: no text in their values or text columns.
    String GetProperty(uint32_t, SysItemKind, bool* found) override
    {
        if (found)
            *found = false;
        return String();
    }
    String GetPropertyText(uint32_t item, SysItemKind kind, bool* found) override
    {
        return GetProperty(item, kind, found);
    }
    int32_t GetPropertyAsLong(uint32_t item, SysItemKind kind, bool* found) override
    {
        // An item that was not planted answers 0 with found set to false, and 0 is also a planted
        // kind. Item 8 has no level, for example, so reading its level gives 0 and false.
        const auto value = mPlanted.find({item, kind});
        if (found)
            *found = value != mPlanted.end();
        return value != mPlanted.end() ? value->second : 0;
    }

    // "<none>" when nothing was written.
    std::u16string Written(const I_Constraint& constraint, SysItemKind kind) const
    {
        // The cast crosses from the constraint interface to the storable one, since the map is
        // keyed by the I_SchemaStorable address. Comparing the I_Constraint address instead could
        // miss the entry, as two bases of one object may lie at different addresses.
        const auto item = mWritten.find({dynamic_cast<const I_SchemaStorable*>(&constraint), kind});
        return item != mWritten.end() ? item->second : u"<none>";
    }

    // The keys are bare addresses and hold no reference. A test must keep its constraint alive
    // while it looks it up, or a later object at the same address could be taken for it.
    std::map<std::pair<const I_SchemaStorable*, int32_t>, std::u16string> mWritten;
    std::vector<std::pair<const I_SchemaStorable*, int32_t>> mMade;
    std::vector<const I_SchemaStorable*> mDropped;
    // Keyed by item id and then kind, with the number as value. CreateConstraintInstance reads its
    // stored constraint from here.
    std::map<std::pair<uint32_t, int32_t>, int32_t> mPlanted;
};

// The link of a foreign key referring to a key: it answers the key's questions as
// the test sets and notes them.
class ReferringLink : public FakeLink
{
public:
    explicit ReferringLink(const UChar* name) : FakeLink(name, kLinkKind_OnValues) {}

    // The question is noted before the answer is given, so refused questions appear in mAsked too.
    // The table and the direction are ignored; just the record id is kept, as in "update 5".
    bool IsUpdateAllowedFor(smart_ptr<const I_Table>, uint32_t recId, ERecursionDirection) const override
    {
        mAsked.push_back("update " + std::to_string(recId));
        return mAllowUpdate;
    }
    bool IsDeletionAllowedFor(smart_ptr<const I_Table>, uint32_t recId, ERecursionDirection) const override
    {
        mAsked.push_back("delete " + std::to_string(recId));
        return mAllowDeletion;
    }

    bool mAllowUpdate = true;
    bool mAllowDeletion = true;
    // Mutable because the two questions are const methods and still have to note that they were
    // asked.
    mutable std::vector<std::string> mAsked;
};

// A constraint whose taking effect fails with an error that is not a constraint's.
class FailingConstraint : public Constraint_Imp_1
{
public:
    explicit FailingConstraint(I_FieldEx* field) : Constraint_Imp_1(String(u"X"), kConstraintLevel_Table, field, true)
    {
    }

    EConstraintKind get_Kind() const override { return kConstraint_Check; }
    void Check_OnAddRecord() override {}
    void Check_OnUpdateRecord(uint32_t) override {}
    void Check_OnUpdateAllRecords(const BitSet&) override {}
    void Check_OnDeleteRecord(uint32_t) override {}
    // This is the only step that fails; the checks do nothing. An error seen while the constraint
    // is added therefore comes from its taking effect, and the code 0x99000 lets the test
    // recognise it.
    void OnAddToOwner() override { throw xInternalError(0x99000, "FailingConstraint"); }
    void OnDropFromOwner() override {}
};

// A constraint of a kind the system does not know.
class StrangeConstraint : public FailingConstraint
{
public:
    using FailingConstraint::FailingConstraint;
    EConstraintKind get_Kind() const override { return static_cast<EConstraintKind>(7); }
};

// An owner of constraints that is neither a table nor a field.
class LoneOwner : public I_Constrainable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Constrainable, OffsetOf<I_Constrainable>(this)}, {0, 0}};
        return table;
    }
    uint16_t get_ConstraintCount() const override { return 0; }
    smart_ptr<I_Constraint> get_Constraint(uint16_t) const override { return nullptr; }
    smart_ptr<I_Constraint> get_Constraint(const String&) const override { return nullptr; }
    void Block_ConstraintsArray(bool) override { UnexpectedCall("LoneOwner::Block_ConstraintsArray"); }
    void AddConstraint(smart_ptr<I_Constraint>) override { UnexpectedCall("LoneOwner::AddConstraint"); }
    void AppendConstraint(smart_ptr<I_Constraint>) override { UnexpectedCall("LoneOwner::AppendConstraint"); }
    void DropConstraint(const String&) override { UnexpectedCall("LoneOwner::DropConstraint"); }
    void DropConstraint(smart_ptr<I_Constraint>) override { UnexpectedCall("LoneOwner::DropConstraint"); }
    void Refresh() override { UnexpectedCall("LoneOwner::Refresh"); }
};

// Sets are counted objects (their iterators hold them): never on the stack.
smart_ptr<BitSet> Members(uint32_t maxValue, std::initializer_list<uint32_t> ids)
{
    // The set is created for ids up to maxValue, so the callers pass the number of records, fields
    // or constraints in question. An empty list gives an empty set, not a null pointer.
    smart_ptr<BitSet> set(new BitSet(maxValue));
    for (const uint32_t id : ids)
        set->Append(id);
    return set;
}

std::u16string U(const String& text)
{
    return std::u16string(text.c_str());
}

class TableConstraintsTest : public TableFixture
{
protected:
    // A constraint of the kind over the field, made by the table.
    static smart_ptr<I_Constraint> Make(Table& table, const char16_t* name, EConstraintKind kind,
                                        const smart_ptr<I_FieldEx>& field, bool temporary = false)
    {
        // The properties take an I_Field, while the tests hold I_FieldEx pointers, so a second
        // counted pointer to the same field is made through the base interface.
        const smart_ptr<I_Field> plain(field.get());
        const smart_ptr<PropertyContainer> properties(new PropertyContainer());
        // The property has to match the kind, as it carries the field the constraint is over.
        // Every kind other than primary and unique gets the property of an index, so this helper
        // suits just those three kinds.
        if (kind == kConstraint_PrimaryKey)
            properties->Add(smart_ptr<I_Property>(new Prop_PrimaryKey(plain)));
        else if (kind == kConstraint_Unique)
            properties->Add(smart_ptr<I_Property>(new Prop_Unique(plain)));
        else
            properties->Add(smart_ptr<I_Property>(new Prop_Indexed(plain)));
        // The table creates the constraint and puts it into effect in one call, so a refusal by
        // the existing records or by a name in use is thrown from here.
        return table.CreateConstraint(name, kind, temporary, properties);
    }

    static smart_ptr<I_FieldEx> Nullable(Table& table, const char16_t* name)
    {
        return FieldEx(table.CreateField(String(name), 8, kFldNullable, nullptr));
    }

    static void SetNull(I_Field& field) { field.put_IsNull(true, kPlain); }

    static std::u16string Names(const Table& table)
    {
        std::u16string names;
        // Positions run from 1 to the count, both included. The names are joined by single blanks,
        // so one string comparison checks both the content and the order of the array.
        for (uint16_t i = 1; i <= table.get_ConstraintCount(); ++i)
            names += (i > 1 ? u" " : u"") + U(table.get_Constraint(i)->get_Name());
        return names;
    }

    static DependableFromLink& KeySide(const smart_ptr<I_Constraint>& key)
    {
        // The cast is to a reference, so a constraint that is no key makes it throw std::bad_cast
        // instead of yielding a null pointer to be used by mistake.
        return dynamic_cast<DependableFromLink&>(*key);
    }
};

TEST_F(TableConstraintsTest, TheArrayStaysInKindOrderAndOnlyItsFirstCanBeThePrimaryKey)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> a = AddLong(*table, u"a"), b = AddLong(*table, u"b"), c = AddLong(*table, u"c"),
                               d = AddLong(*table, u"d");
    // The constraints are made in an order that differs from the kept one. U1 stands alone, PK
    // goes in front of it, I1 goes to the end, and U2 is placed after U1 but before I1, which
    // gives PK U1 U2 I1.
    Make(*table, u"U1", kConstraint_Unique, a);
    EXPECT_FALSE(table->get_PrimaryKey()) << "a unique key first is no primary key";
    const smart_ptr<I_Constraint> key = Make(*table, u"PK", kConstraint_PrimaryKey, b);
    Make(*table, u"I1", kConstraint_Index, c);
    Make(*table, u"U2", kConstraint_Unique, d);

    EXPECT_EQ(u"PK U1 U2 I1", Names(*table));
    EXPECT_EQ(key.get(), table->get_PrimaryKey().get());
    // The array holds four constraints, so 0 and 5 lie just outside the positions 1 to 4 and give
    // null instead of an error. The cast picks the overload by position over the one by name.
    EXPECT_FALSE(table->get_Constraint(uint16_t(0)));
    EXPECT_FALSE(table->get_Constraint(uint16_t(5)));
    EXPECT_EQ(key.get(), table->get_Constraint(String(u"PK")).get());
    EXPECT_FALSE(FindConstraintByName(*smart_ptr<const ConstraintArray>(
                                          [&]
                                          {
                                              // A separate array holding the same key is searched
                                              // directly, without going through the table. The
                                              // lambda fills it while it can still be changed and
                                              // hands it over as const. The table's count of four
                                              // creations below is not touched by it.
                                              smart_ptr<ConstraintArray> array(new ConstraintArray(4, true));
                                              array->AddItem(key);
                                              return array;
                                          }()),
                                      String(u"pk"), nullptr))
        << "names are matched with their letter case";
    EXPECT_EQ(4, table->get_Statistics()->Get(Table_Statistics::kCreateConstraint));
}

TEST_F(TableConstraintsTest, AppendsAndDropsAreRefusedWithTheNamesInvolved)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> a = AddLong(*table, u"a"), b = AddLong(*table, u"b");
    Make(*table, u"PK_first", kConstraint_PrimaryKey, a);
    Make(*table, u"U_b", kConstraint_Unique, b);

    // Each case runs against the same table, so a case that changed the array would disturb the
    // next ones. The parameters p1 to p3 are the names carried by the error, and code 0 means that
    // nothing is thrown.
    const struct
    {
        const char* what;
        std::function<void()> action;
        uint32_t code;
        std::string p1, p2, p3;
    } cases[] = {
        {"a second primary key", [&] { Make(*table, u"PK_second", kConstraint_PrimaryKey, b); }, 0x23509, "T",
         "PK_second", "PK_first"},
        {"a name in use", [&] { Make(*table, u"U_b", kConstraint_Index, b); }, 0x2350A, "U_b", "", ""},
        {"dropping an unknown name", [&] { table->DropConstraint(String(u"nope")); }, 0x2350B, "T", "nope", ""},
        {"dropping a constraint of no table",
         [&]
         {
             // The stray constraint is over a field of this table but was never added to it.
             // Dropping it gives the same code as an unknown name, with the constraint's own name
             // as second parameter.
             table->DropConstraint(smart_ptr<I_Constraint>(
                 new Constraint_Unique(String(u"stray"), kConstraintLevel_Table, b.get(), true)));
         },
         0x2350B, "T", "stray", ""},
        {"dropping an unknown name lightly", [&] { table->DropConstraint_Light(String(u"nope")); }, 0, "", "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Thrown thrown = ThrownBy(c.action);
        EXPECT_EQ(c.code, thrown.code);
        EXPECT_EQ(c.p1, thrown.param);
        EXPECT_EQ(c.p2, thrown.param2);
        EXPECT_EQ(c.p3, thrown.param3);
        // Checked after every case: a refused append must not leave its constraint behind, and a
        // refused drop must not take one out.
        EXPECT_EQ(u"PK_first U_b", Names(*table));
    }
}

TEST_F(TableConstraintsTest, AnEmptyNameGetsTheFirstFreeGeneratedOne)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> id = AddLong(*table, u"id"), x = AddLong(*table, u"x"), y = AddLong(*table, u"y");
    // The probe has an empty name and is never added to the table, so asking for its name does not
    // use that name up. It can be asked again after each new constraint.
    const smart_ptr<I_Constraint> probe(new Constraint_PrimaryKey_1(String(), kConstraintLevel_Table, id.get(), true));

    EXPECT_EQ(u"PK_T_id", U(MakeUniqueConstraintName(*table, *probe)));
    // Names are shared by all kinds of constraint. A unique key that takes PK_T_id forces the
    // probe on to PK_T_id1, and an index with that name forces it on to PK_T_id2.
    Make(*table, u"PK_T_id", kConstraint_Unique, x);
    EXPECT_EQ(u"PK_T_id1", U(MakeUniqueConstraintName(*table, *probe)));
    Make(*table, u"PK_T_id1", kConstraint_Index, y);
    // The same naming is reached through the table: the empty name passed here is replaced by
    // PK_T_id2, the first one not yet taken.
    const smart_ptr<I_Constraint> key = Make(*table, u"", kConstraint_PrimaryKey, id);
    EXPECT_EQ(u"PK_T_id2", U(key->get_Name()));
    // The prefix follows the kind of the constraint and the rest is the table and the field, so a
    // unique key over x starts with U. No number is added because the plain name is free.
    EXPECT_EQ(u"U_T_x",
              U(MakeUniqueConstraintName(*table, Constraint_Unique(String(), kConstraintLevel_Table, x.get(), true))));
}

TEST_F(TableConstraintsTest, PersistentConstraintsAreWrittenToTheCatalogueAndTemporaryOnesNever)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> a = AddLong(*table, u"a"), b = AddLong(*table, u"b");
    // Given after the fields, whose own items are not looked at here.
    const smart_ptr<ConstraintSchema> schema(new ConstraintSchema());
    table->put_Schema(schema);

    // The pointer is held until the end of the test, as the address of the dropped constraint is
    // compared after the table has let it go.
    const smart_ptr<I_Constraint> key = Make(*table, u"PK_a", kConstraint_PrimaryKey, a);
    ASSERT_EQ(1u, schema->mMade.size());
    EXPECT_EQ(int32_t(kSysItem_Constraint), schema->mMade[0].second);
    EXPECT_EQ(u"PK_a", schema->Written(*key, kSysItem_ConstraintName));
    EXPECT_EQ(u"1", schema->Written(*key, kSysItem_ConstraintLevel));
    EXPECT_EQ(u"0", schema->Written(*key, kSysItem_ConstraintKind));
    EXPECT_EQ(U(String().setInt(a->get_ID())), schema->Written(*key, kSysItem_ConstrFieldID));

    key->put_Name(String(u"PK_renamed"));
    EXPECT_EQ(u"PK_renamed", schema->Written(*key, kSysItem_ConstraintName)) << "written at once";

    const smart_ptr<I_Constraint> temporary = Make(*table, u"U_b", kConstraint_Unique, b, true);
    temporary->put_Name(String(u"U_renamed"));
    // The temporary key was created and renamed, the two moments at which a persistent one writes.
    // None of its four properties may have reached the catalogue by then.
    for (const SysItemKind kind :
         {kSysItem_ConstraintName, kSysItem_ConstraintLevel, kSysItem_ConstraintKind, kSysItem_ConstrFieldID})
        EXPECT_EQ(u"<none>", schema->Written(*temporary, kind));
    // Still the single item made for PK_a, so the temporary key got no item of its own, and its
    // drop below has none to remove.
    EXPECT_EQ(1u, schema->mMade.size());
    table->DropConstraint(temporary);
    EXPECT_TRUE(schema->mDropped.empty());

    // The drop uses the new name, which shows that the lookup follows a rename.
    table->DropConstraint(String(u"PK_renamed"));
    ASSERT_EQ(1u, schema->mDropped.size());
    EXPECT_EQ(dynamic_cast<const I_SchemaStorable*>(key.get()), schema->mDropped[0]);
    // The statistics count both drops, the temporary one included, although just one of them
    // reached the catalogue.
    EXPECT_EQ(2, table->get_Statistics()->Get(Table_Statistics::kDropConstraint));
}

TEST_F(TableConstraintsTest, CatalogueItemsRebuildKeysAndIndexesAndAStoredCheckIsReported)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<ConstraintSchema> schema(new ConstraintSchema());
    table->put_Schema(schema);
    const smart_ptr<I_FieldEx> a = AddLong(*table, u"a");
    // Item 7 is a primary key over a at table level, item 8 a check without level or field, and
    // item 9 an index over field id 999, which the table does not have. Each item is rebuilt by
    // one of the calls below.
    schema->mPlanted = {{{7, kSysItem_ConstraintKind}, 0},
                        {{7, kSysItem_ConstraintLevel}, 1},
                        {{7, kSysItem_ConstrFieldID}, a->get_ID()},
                        {{8, kSysItem_ConstraintKind}, 2},
                        {{9, kSysItem_ConstraintKind}, 4},
                        {{9, kSysItem_ConstrFieldID}, 999}};
    gWarningsMode = 1;

    String keyName(u"PK_stored");
    const smart_ptr<I_Constraint> key = table->CreateConstraintInstance(7, keyName);
    ASSERT_TRUE(key);
    EXPECT_EQ(kConstraint_PrimaryKey, key->get_Kind());
    // The rebuilt key is already in the table's array when the call returns; the test does not add
    // it.
    EXPECT_EQ(key.get(), table->get_PrimaryKey().get());
    EXPECT_TRUE(key->get_DependOn(smart_ptr<const I_FieldEx>(a.get())));

    String checkName(u"CK_lost");
    // A stored check gives null and no exception, and the array keeps its one key. The name passed
    // in is what the warning log is searched for at the end.
    EXPECT_FALSE(table->CreateConstraintInstance(8, checkName));
    EXPECT_EQ(1u, table->get_ConstraintCount());

    // An index over a field the table does not have is an item no database writes:
    // the file is refused as damaged, and the array stays as it was.
    String indexName(u"IX_gone");
    try
    {
        // Unlike the check, this item ends in an exception. The failure on the next line is
        // reached only if the call returns.
        table->CreateConstraintInstance(9, indexName);
        ADD_FAILURE() << "an index without its field";
    }
    catch (const xException& e)
    {
        EXPECT_EQ(0x59514u, e.get_ErrorCode());
        // The error text names the property and the value that led nowhere, so a damaged item can
        // be found by its field id.
        EXPECT_NE(std::u16string::npos, U(e.get_Param(2)).find(u"ConstrFieldID 999"));
    }
    EXPECT_EQ(1u, table->get_ConstraintCount());
    EXPECT_NE(std::string::npos, WarningsLogText().find("CK_lost"));
}

TEST_F(TableConstraintsTest, APrimaryKeyIsAddedOnlyOverDistinctValuesWithoutNull)
{
    const struct
    {
        const char* what;
        std::vector<int32_t> values; // 0 stands for NULL
        uint32_t code;
    } cases[] = {
        {"distinct values", {1, 2, 3}, 0},
        // The search of the scan builds the key's unique index, which finds them.
        {"a repeated value", {1, 2, 2}, 0x23503},
        {"a repeated value first", {2, 2, 1}, 0x23503},
        {"a NULL", {1, 0, 3}, 0x23508},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh table, because a key that was accepted changes the field and
        // would stay for the next case.
        const smart_ptr<Table> table = MakeTable();
        const smart_ptr<I_FieldEx> f = Nullable(*table, u"f");
        for (const int32_t value : c.values)
        {
            if (value == 0)
                SetNull(*f);
            else
                Set(*f, value);
            table->AddRecord();
        }
        // The records are there before the key, so the constraint has to look through existing
        // values when it takes effect. Here a repeated value gives 0x23503, while a new record
        // that repeats a primary key gives 0x23508.
        const Thrown thrown = ThrownBy([&] { Make(*table, u"PK_f", kConstraint_PrimaryKey, f); });
        EXPECT_EQ(c.code, thrown.code);
        EXPECT_EQ(c.code == 0 ? 1u : 0u, table->get_ConstraintCount());
        if (c.code == 0)
        {
            // An accepted primary key changes its field: created nullable, it no longer is, and it
            // becomes unique and indexed.
            EXPECT_FALSE(f->get_Nullable());
            EXPECT_TRUE(f->get_Unique());
            EXPECT_TRUE(f->get_Indexed());
        }
        else
        {
            EXPECT_EQ("T", thrown.param);
            EXPECT_EQ("PK_f", thrown.param2);
        }
    }
}

TEST_F(TableConstraintsTest, NewRecordsMustKeepKeysUniqueAndPrimaryKeysNotNull)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> id = Nullable(*table, u"id"), code = Nullable(*table, u"code");
    Make(*table, u"PK_id", kConstraint_PrimaryKey, id);
    Make(*table, u"U_code", kConstraint_Unique, code);
    // The first record holds id 1 and code 10. The refused cases below collide with these two
    // values.
    Set(*id, 1);
    Set(*code, 10);
    table->AddRecord();

    const struct
    {
        const char* what;
        int32_t id, code; // 0 stands for NULL
        uint32_t error;
        const char* constraint;
        const char* value; // the value refused, named by the error
    } cases[] = {
        {"a NULL primary key", 0, 11, 0x23508, "PK_id", ""},
        {"a repeated primary key", 1, 11, 0x23508, "PK_id", "1"},
        {"a repeated unique value", 2, 10, 0x23503, "U_code", "10"},
        {"a NULL unique value", 3, 0, 0, "", ""},
        {"a second NULL unique value", 4, 0, 0, "", ""},
    };
    // Starts at 1 for the record above and grows only with accepted cases, so it ends at 3. The
    // last two cases both have a NULL code and are both accepted, which means that NULLs do not
    // count as repeats in a unique key.
    uint32_t records = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both fields are set anew in every case, so a value left over from a refused record
        // cannot decide the next one.
        c.id == 0 ? SetNull(*id) : Set(*id, c.id);
        c.code == 0 ? SetNull(*code) : Set(*code, c.code);
        const Thrown thrown = ThrownBy([&] { table->AddRecord(); });
        EXPECT_EQ(c.error, thrown.code);
        if (c.error != 0)
        {
            EXPECT_EQ("T", thrown.param);
            // The error names the table, then the constraint, then the value. A NULL has no text,
            // so its third parameter is empty.
            EXPECT_EQ(c.constraint, thrown.param2);
            EXPECT_EQ(c.value, thrown.param3);
        }
        else
        {
            ++records;
        }
        EXPECT_EQ(records, table->get_RecordCount());
    }
}

TEST_F(TableConstraintsTest, AnUpdateKeepingItsKeyAsksNoLinkAndATakenValueIsRefused)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> id = AddLong(*table, u"id");
    const smart_ptr<I_Constraint> key = Make(*table, u"PK_id", kConstraint_PrimaryKey, id);
    // Record n holds n times 10, so record 5 holds 50 and record 7 holds 70. The values used below
    // rest on this.
    AddRecords(*table, *id, {10, 20, 30, 40, 50, 60, 70});
    const smart_ptr<ReferringLink> link(new ReferringLink(u"L1"));
    KeySide(key).AddForeignKey(link);

    // The table must stand on record 5 so that the field holds its 50. The check that follows then
    // compares a key with itself and has no reason to ask the link.
    ASSERT_TRUE(table->put_RecID(5));
    key->Check_OnUpdateRecord(5);
    EXPECT_TRUE(link->mAsked.empty()) << "the value stays";

    // Record 7 holds 70, so the key refuses the value by itself. The empty list of questions
    // further down shows that this happens before the links are asked.
    Set(*id, 70);
    Thrown thrown = ThrownBy([&] { key->Check_OnUpdateRecord(5); });
    EXPECT_EQ(0x23508u, thrown.code);
    EXPECT_EQ("70", thrown.param3) << "the value another record holds";
    thrown = ThrownBy(
        [&]
        {
            Set(*id, 70, kForUpdate);
            table->UpdateRecord(5);
        });
    EXPECT_EQ(0x23508u, thrown.code) << "through the table";
    EXPECT_TRUE(link->mAsked.empty());

    // No record holds 55, so the value passes the search for repeats and the key turns to the
    // link, exactly once. The same value is then tried again with a link that says no.
    Set(*id, 55);
    key->Check_OnUpdateRecord(5);
    EXPECT_EQ(std::vector<std::string>{"update 5"}, link->mAsked) << "a new value";
    link->mAllowUpdate = false;
    thrown = ThrownBy([&] { key->Check_OnUpdateRecord(5); });
    EXPECT_EQ(0x23502u, thrown.code);
    EXPECT_EQ("T", thrown.param);
    // The code differs from that of a repeated value, and the second parameter is the link that
    // refused, not the constraint.
    EXPECT_EQ("L1", thrown.param2);
    // The link is taken off while both still exist; declared after the table and the key, its
    // pointer goes out of scope before theirs.
    KeySide(key).RemoveForeignKey(link);
}

TEST_F(TableConstraintsTest, OneValueForSeveralRecordsIsRefusedByAPrimaryKeyEvenWhenNull)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> id = Nullable(*table, u"id"), code = Nullable(*table, u"code");
    AddLong(*table, u"other");
    Make(*table, u"PK_id", kConstraint_PrimaryKey, id);
    Make(*table, u"U_code", kConstraint_Unique, code);
    for (int32_t i = 1; i <= 3; ++i)
    {
        Set(*id, i);
        Set(*code, i);
        table->AddRecord();
    }
    // These ids are record numbers, while the sets on the next line hold field positions: id is 1,
    // code is 2 and other is 3, in the order of their creation.
    const smart_ptr<BitSet> records = Members(3, {1, 2, 3});
    const smart_ptr<BitSet> idField = Members(3, {1}), codeField = Members(3, {2}), otherField = Members(3, {3});
    EXPECT_FALSE(table->get_DependentConstraints(*otherField)) << "no constraint reads other";

    // A single NULL is to be written to all three records. The table is told which constraints to
    // ask, through the set found for the field id, and the primary key refuses the NULL.
    SetNull(*id);
    const smart_ptr<BitSet> keyOnly = table->get_DependentConstraints(*idField);
    ASSERT_TRUE(keyOnly);
    EXPECT_EQ(0x23508u, ThrownBy([&] { table->Check_OnUpdateRecords(*records, *keyOnly, *idField); }).code);

    SetNull(*code);
    const smart_ptr<BitSet> uniqueOnly = table->get_DependentConstraints(*codeField);
    ASSERT_TRUE(uniqueOnly);
    // The set holds positions in the constraint array. PK_id is first, so the unique key over code
    // is number 2.
    EXPECT_TRUE(uniqueOnly->Include(2));
    const smart_ptr<I_Constraint> unique = table->get_Constraint(2);
    EXPECT_EQ(0u, ThrownBy([&] { unique->Check_OnUpdateAllRecords(*records); }).code)
        << "a unique key lets NULL through";
    // No record holds 9, so there is no clash with a stored value. The refusal comes from the
    // update itself, which would give the same 9 to three records.
    Set(*code, 9);
    EXPECT_EQ(0x23503u, ThrownBy([&] { unique->Check_OnUpdateAllRecords(*records); }).code);
}

TEST_F(TableConstraintsTest, AReferencedKeyCannotBeDroppedNorItsRecordsDeletedAgainstTheLinks)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> id = AddLong(*table, u"id");
    const smart_ptr<I_Constraint> key = Make(*table, u"PK_id", kConstraint_PrimaryKey, id);
    AddRecords(*table, *id, {1, 2});
    const smart_ptr<ReferringLink> first(new ReferringLink(u"L1")), second(new ReferringLink(u"L2"));
    KeySide(key).AddForeignKey(first);
    KeySide(key).AddForeignKey(second);

    // A key with links is refused, and the error lists the links in the order they were added. The
    // key and the field's unique and indexed flags must be just as before, so the drop may not
    // undo anything before it has looked at the links.
    Thrown thrown = ThrownBy([&] { table->DropConstraint(key); });
    EXPECT_EQ(0x2350Fu, thrown.code);
    EXPECT_EQ("PK_id", thrown.param);
    EXPECT_EQ("T", thrown.param2);
    EXPECT_EQ("L1, L2", thrown.param3);
    EXPECT_EQ(key.get(), table->get_PrimaryKey().get());
    EXPECT_TRUE(id->get_Unique());
    EXPECT_TRUE(id->get_Indexed());

    // L1 still allows the deletion, so one refusing link is enough to stop it, and the error names
    // that link. The record stays.
    second->mAllowDeletion = false;
    thrown = ThrownBy([&] { table->DeleteRecord(2); });
    EXPECT_EQ(0x23502u, thrown.code);
    EXPECT_EQ("T", thrown.param);
    EXPECT_EQ("L2", thrown.param2);
    EXPECT_EQ(2u, table->get_RecordCount());

    KeySide(key).RemoveForeignKey(second);
    KeySide(key).RemoveForeignKey(first);
    // With both links gone, the same deletion and the same drop go through, which shows that the
    // links alone had stopped them.
    table->DeleteRecord(2);
    table->DropConstraint(key);
    EXPECT_FALSE(table->get_PrimaryKey());
    EXPECT_FALSE(id->get_Unique());
}

TEST_F(TableConstraintsTest, TheMapsTellWhichConstraintsAFieldConcernsAcrossChanges)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> a = AddLong(*table, u"a"), b = AddLong(*table, u"b"), c = AddLong(*table, u"c");
    // I_b is first when it is made. The unique key made next goes in front of it, so a map that
    // kept the old position would now point at U_a.
    Make(*table, u"I_b", kConstraint_Index, b);
    Make(*table, u"U_a", kConstraint_Unique, a); // stands before I_b: positions move
    const smart_ptr<BitSet> fields = Members(3, {2});
    // The fields are given by position and the answer holds positions in the constraint array:
    // field 2 is b, and the answer is constraint 2.
    smart_ptr<BitSet> dependent = table->get_DependentConstraints(*fields);
    ASSERT_TRUE(dependent);
    EXPECT_EQ(1u, dependent->get_Count());
    EXPECT_TRUE(dependent->Include(2)) << "I_b is second now";

    EXPECT_FALSE(table->get_DependentConstraints(*Members(3, {3}))) << "no constraint reads c";
    // An empty question and one that concerns nothing both give a null pointer, not an empty set,
    // so callers have to test the pointer before using it.
    EXPECT_FALSE(table->get_FieldsInConstraints(*Members(2, {})));

    table->DropConstraint(String(u"U_a"));
    dependent = table->get_DependentConstraints(*fields);
    ASSERT_TRUE(dependent);
    EXPECT_TRUE(dependent->Include(1)) << "I_b moved back to 1";

    // No constraint reads a any more, as U_a was dropped before. The later fields move up by one:
    // b goes from 2 to 1 and c from 3 to 2.
    table->DropField(smart_ptr<I_Field>(a.get()));
    dependent = table->get_DependentConstraints(*Members(2, {1}));
    ASSERT_TRUE(dependent);
    EXPECT_TRUE(dependent->Include(1));
    // The question the other way round: constraint 1 is I_b, and the fields it reads are given by
    // position.
    const smart_ptr<BitSet> read = table->get_FieldsInConstraints(*Members(1, {1}));
    ASSERT_TRUE(read);
    EXPECT_EQ(1u, read->get_Count());
    EXPECT_TRUE(read->Include(1)) << "b is the first field now";

    // A field added after the maps were read, then a constraint over it.
    const smart_ptr<I_FieldEx> d = AddLong(*table, u"d");
    // With a gone, the new field d is third, after b and c.
    EXPECT_FALSE(table->get_DependentConstraints(*Members(3, {3}))) << "no constraint reads d yet";
    Make(*table, u"I_d", kConstraint_Index, d);
    dependent = table->get_DependentConstraints(*Members(3, {3}));
    ASSERT_TRUE(dependent);
    EXPECT_EQ(1u, dependent->get_Count());
    // Fields 1 and 3 are b and d, read by I_b and I_d. The answer joins the constraints of both
    // fields, so it holds two.
    const smart_ptr<BitSet> both = table->get_DependentConstraints(*Members(3, {1, 3}));
    ASSERT_TRUE(both);
    EXPECT_EQ(2u, both->get_Count()) << "b and d each have their own index";
}

TEST_F(TableConstraintsTest, AConstraintThatCannotTakeEffectLeavesTheArrayWithItsOwnError)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> a = AddLong(*table, u"a");
    const smart_ptr<I_Constraint> failing(new FailingConstraint(a.get()));
    // Appending only puts the constraint into the array. OnAddToOwner, which throws, is not
    // reached until AddConstraint, so the count can be checked in between.
    table->AppendConstraint(failing);
    ASSERT_EQ(1u, table->get_ConstraintCount());
    const Thrown thrown = ThrownBy([&] { table->AddConstraint(failing); });
    // The constraint's own code comes through instead of a constraint error put in its place. The
    // array is empty again, and the maps no longer mention the constraint for field 1.
    EXPECT_EQ(0x99000u, thrown.code);
    EXPECT_EQ("other", thrown.kind);
    EXPECT_EQ(0u, table->get_ConstraintCount());
    EXPECT_FALSE(table->get_DependentConstraints(*Members(1, {1})));
}

TEST_F(TableConstraintsTest, AKeyOverTwoFieldsRefusesOnlyTheWholeCombination)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> a = AddLong(*table, u"a"), b = AddLong(*table, u"b");
    const smart_ptr<FieldArray> fields(new FieldArray(2, true));
    fields->AddItem(smart_ptr<I_Field>(a.get()));
    fields->AddItem(smart_ptr<I_Field>(b.get()));
    // The key is built by hand from an array of fields, since the Make helper passes just one. The
    // order of the fields matters for the generated name, where a comes before b.
    const smart_ptr<I_Constraint> key(new Constraint_PrimaryKey_N(String(), kConstraintLevel_Table, fields, false));
    table->AppendConstraint(key);
    // Appending and then adding are two steps that belong together, in this order. The name was
    // given empty and is read once both are done.
    table->AddConstraint(key);
    EXPECT_EQ(u"PK_T_a_b", U(key->get_Name()));
    EXPECT_EQ(2u, key->get_FieldCount());

    // Fills both fields, adds a record and returns the error code, or 0 when the record is
    // accepted.
    const auto add = [&](int32_t x, int32_t y)
    {
        Set(*a, x);
        Set(*b, y);
        return ThrownBy([&] { table->AddRecord(); }).code;
    };
    EXPECT_EQ(0u, add(1, 2));
    // The pair (1, 1) repeats the first field of (1, 2) and is accepted; the third call repeats
    // both values and is refused.
    EXPECT_EQ(0u, add(1, 1));
    EXPECT_EQ(0x23508u, add(1, 2));
    EXPECT_EQ(2u, table->get_RecordCount());

    // Record 1 changes from (1, 2) to (3, 4), which no other record holds. When record 2 then asks
    // for (3, 4), it is refused, so the search must see the updated pair of record 1.
    ASSERT_TRUE(table->put_RecID(1));
    Set(*a, 3, kForUpdate);
    Set(*b, 4, kForUpdate);
    EXPECT_EQ(0u, ThrownBy([&] { table->UpdateRecord(1); }).code);
    ASSERT_TRUE(table->put_RecID(2));
    Set(*a, 3, kForUpdate);
    Set(*b, 4, kForUpdate);
    EXPECT_EQ(0x23508u, ThrownBy([&] { table->UpdateRecord(2); }).code);
}

} // namespace
} // namespace test
} // namespace qmx
