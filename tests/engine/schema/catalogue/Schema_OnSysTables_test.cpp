// The schema catalogue over "sysItemDescription" and "sysItem": the vocabulary of
// a new catalogue and its update of an older file, property items, the deletion of
// an item's subtree, the open flag, read-only databases and storage encodings.
#include <sys/stat.h>

#include <cstdint>
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/object/I_TypedFields.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/text/NumberConversions.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/index/I_Index.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_FldStorage.h"
#include "tests/base/io/IoTestSupport.h"
#include "engine/schema/catalogue/CatalogueFields.h"
#include "engine/schema/fields/ZVarChar.h"
#include "engine/storage/files/VarCharFile.h"
#include "tests/engine/schema/catalogue/CatalogueTestKit.h"

namespace qmx
{
namespace
{

using test::StorableObject;

// Tests the schema catalogue from its vocabulary of kinds up to whole objects, mostly by writing
// through one layer and reading through another. A test makes a database in the scratch folder,
// takes its Schema_OnSysTables and SysItem, changes items or the tables under them, and compares
// the catalogue's answers with the records. Many tests ask the same question twice, outside and
// inside a span in which sub-items are kept, since both must answer alike. Changes made directly
// to a table belong outside such a span. Item 1 is the database's own and serves as the usual
// parent.
class SchemaOnSysTablesTest : public test::CatalogueFixture
{
protected:
    // An object of `kind` (Table unless given) with an item under the database's.
    smart_ptr<StorableObject> NewItem(Database& database, SysItemKind kind = kSysItem_Table)
    {
        // Writing the object to the schema is what gives it an item; until then its ID is 0. The
        // item hangs under the database's item, so FindSubItems with parent 1 finds it.
        smart_ptr<StorableObject> object(new StorableObject(static_cast<I_SchemaStorable*>(&database), kind));
        object->WriteToSchema(false);
        EXPECT_NE(object->get_SchemaObjectID(), 0u);
        return object;
    }

    // The items of `kind` under `parent`, into one vector kept from question to
    // question as the schema keeps its own: each answer is the question's alone.
    const std::vector<uint32_t>& SubItems(const SysItem& items, uint32_t parent, int32_t kind)
    {
        // The result is a reference to mFound, and the next call changes what it shows. A caller
        // that needs two answers at once has to copy the first.
        items.FindSubItems(parent, kind, mFound);
        return mFound;
    }

    // A new database whose volumes keep the big-endian byte order or the other.
    smart_ptr<Database> NewDatabaseInOrder(const char* name, bool bigEndian) const
    {
        const smart_ptr<Database> database = MakeDatabase(name);
        // The byte order is set before Create, because that call makes the volumes that keep it.
        database->put_BigEndian(bigEndian);
        database->Create();
        return database;
    }

private:
    // Reused from call to call, so entries left from an earlier answer would show up in the next
    // one.
    std::vector<uint32_t> mFound;
};

// Row i of sSysItemValues must stand in record i + 1, and a row's owner is itself a record number,
// with 0 for none.
TEST_F(SchemaOnSysTablesTest, ANewCatalogueHoldsTheWholeVocabularyAndTheDatabaseItem)
{
    const smart_ptr<Database> database = NewDatabase("vocabulary");
    SysItem& items = Catalogue(*database).get_SysItem();
    const smart_ptr<I_TableEx> descriptions = items.get_Description().get_Table();
    ASSERT_EQ(descriptions->get_RecordCount(), 145u);
    for (uint32_t i = 0; i < SysItemDescription::kRowCount; ++i)
    {
        const SysItemDescription::Row& row = SysItemDescription::sSysItemValues[i];
        EXPECT_EQ(ValueAt(descriptions, i + 1, "Kind")->get_Long(), row.kind) << i;
        EXPECT_EQ(TextAt(descriptions, i + 1, "ColumnName"), row.name) << i;
        EXPECT_EQ(ULongAt(descriptions, i + 1, "ColumnType"), row.valueType) << i;
        EXPECT_EQ(ULongAt(descriptions, i + 1, "ParentPtr"), row.owner) << i;
    }
    // The loop above compares the file with the program's own table, so a wrong edit of that table
    // would pass it. These literals pin single rows: record 85 is Precision with kind -326, and
    // its parent 4 is the record of the Field kind.
    const struct
    {
        uint32_t recId;
        int32_t kind;
        const char* name;
        uint32_t type;
        uint32_t parent;
    } samples[] = {{85, -326, "Precision", 9, 4},
                   {127, -1301, "ID", 9, 17},
                   {1, -1, "Database", 0, 0},
                   {145, -1803, "Value", 20, 18}};
    for (const auto& s : samples)
    {
        EXPECT_EQ(ValueAt(descriptions, s.recId, "Kind")->get_Long(), s.kind) << s.recId;
        EXPECT_EQ(TextAt(descriptions, s.recId, "ColumnName"), s.name) << s.recId;
        EXPECT_EQ(ULongAt(descriptions, s.recId, "ColumnType"), s.type) << s.recId;
        EXPECT_EQ(ULongAt(descriptions, s.recId, "ParentPtr"), s.parent) << s.recId;
    }
    EXPECT_EQ(items.get_Description().FindDescription(-1509), 142u);
    // A kind that is not in the vocabulary answers 0 and raises no error. The list takes a gap,
    // zero, a positive number, the code just past the last one (-1803) and both ends of the
    // integer range.
    for (const int32_t unknown : {-99, 0, 1, -1804, INT32_MIN, INT32_MAX})
        EXPECT_EQ(items.get_Description().FindDescription(unknown), 0u) << unknown;

    // The database's item is record 1, described by vocabulary record 1 and without a parent. The
    // other tests rely on this when they pass 1 as the parent.
    EXPECT_EQ(database->get_SchemaObjectID(), 1u);
    EXPECT_EQ(ULongAt(items.get_Table(), 1, "ItemDescrPtr"), 1u);
    EXPECT_EQ(ULongAt(items.get_Table(), 1, "ParentPtr"), 0u);
    EXPECT_TRUE(ValueAt(items.get_Table(), 1, "Value")->get_IsNull()) << "an object item has no value";
    database->Close();
}

TEST_F(SchemaOnSysTablesTest, AnOlderVocabularyGetsTheMissingRowsAndEveryOwnerRelinked)
{
    const smart_ptr<Database> database = NewDatabase("older");
    SysItemDescription& vocabulary = Catalogue(*database).get_SysItem().get_Description();
    const smart_ptr<I_TableEx> table = vocabulary.get_Table();
    // An older file: without the Field kind (the owner of 27 rows, which then name
    // no owner), two property rows, and one row whose name differs from today's.
    const smart_ptr<I_FldObjectPtr> owners(table->get_Field(String("ParentPtr")));
    // The column's rule is Restrict, which would refuse to delete the Field kind while property
    // rows point to it. With SetNull those rows stay and lose their owner, which is the state to
    // be mended; the rule is put back before the update runs.
    owners->put_OnDelete(kOnDelete_SetNull);
    for (int32_t kind : {-4, -326, -1301})
        table->DeleteRecord(vocabulary.FindDescription(kind));
    owners->put_OnDelete(kOnDelete_Restrict);
    // A record is changed in three steps: go to it, write into the field's value, then store it
    // with UpdateRecord. The changed name must survive the update, as the check near the end
    // shows.
    ASSERT_TRUE(table->put_RecID(vocabulary.FindDescription(-200)));
    table->get_Field(String("ColumnName"))->get_Value(EValueAccess(2))->put_String(String("TableName"));
    table->UpdateRecord(0);
    // 145 rows less the three deleted ones.
    ASSERT_EQ(table->get_RecordCount(), 142u);

    vocabulary.AddNewItems();
    EXPECT_EQ(table->get_RecordCount(), 145u);
    for (const SysItemDescription::Row& row : SysItemDescription::sSysItemValues)
    {
        const uint32_t recId = vocabulary.FindDescription(row.kind);
        ASSERT_NE(recId, 0u) << row.kind;
        // An owner is given as a position in the new layout, but a row added again may stand
        // elsewhere. So the position is turned into a kind and the kind into its present record:
        // Precision has owner 4, sSysItemValues[3] has kind -4, and FindDescription(-4) says where
        // that row is now.
        const uint32_t owner =
            row.owner ? vocabulary.FindDescription(SysItemDescription::sSysItemValues[row.owner - 1].kind) : 0;
        EXPECT_EQ(ULongAt(table, recId, "ParentPtr"), owner) << row.kind;
    }
    EXPECT_EQ(TextAt(table, vocabulary.FindDescription(-200), "ColumnName"), "TableName") << "kept as stored";
    database->Close();
}

// A vocabulary whose records stand where a new file has them is taken as it is only
// while every kind and every owner link is right as well: one changed in place is
// mended as in any older file.
TEST_F(SchemaOnSysTablesTest, AVocabularyInTheNewFileLayoutIsStillCheckedForEveryKindAndOwner)
{
    // Both cases change the Precision row. With owner 5 its kind is still present, so the link is
    // set back to 4 and the count stays 145. With kind -99 no row holds -326 any longer, so one is
    // added beside the changed row, which makes 146.
    const struct
    {
        const char* name;
        const char* field;
        int32_t value;
        uint32_t records;
    } cases[] = {{"owner", "ParentPtr", 5, 145}, {"kind", "Kind", -99, 146}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const smart_ptr<Database> database = NewDatabase(c.name);
        SysItemDescription& vocabulary = Catalogue(*database).get_SysItem().get_Description();
        const smart_ptr<I_TableEx> table = vocabulary.get_Table();
        // Record 85 holds "Precision", a property of the Field kind (record 4).
        ASSERT_TRUE(table->put_RecID(85));
        table->get_Field(String(c.field))->get_Value(EValueAccess(2))->put_Long(c.value);
        table->UpdateRecord(0);
        ASSERT_EQ(table->get_RecordCount(), 145u);

        vocabulary.AddNewItems();
        EXPECT_EQ(table->get_RecordCount(), c.records);
        for (const SysItemDescription::Row& row : SysItemDescription::sSysItemValues)
        {
            const uint32_t recId = vocabulary.FindDescription(row.kind);
            ASSERT_NE(recId, 0u) << row.kind;
            EXPECT_EQ(ValueAt(table, recId, "Kind")->get_Long(), row.kind);
            // The owner can be compared with the row's own number here, because the damaged row
            // owns nothing and the owning rows have not moved.
            EXPECT_EQ(ULongAt(table, recId, "ParentPtr"), row.owner) << row.kind;
        }
        database->Close();
    }
}

TEST_F(SchemaOnSysTablesTest, ADamagedVocabularyGetsNoRowsAndAWarning)
{
    const smart_ptr<Database> database = NewDatabase("damaged");
    SysItemDescription& vocabulary = Catalogue(*database).get_SysItem().get_Description();
    const smart_ptr<I_TableEx> table = vocabulary.get_Table();
    // One row is taken out first so that the update has something to add; otherwise an unchanged
    // count would prove nothing.
    table->DeleteRecord(vocabulary.FindDescription(-1803));
    // One pair too many: the index no longer counts the table's records.
    const smart_ptr<I_Value> value(CreateValueULong());
    value->put_ULong(1);
    // Puts a pair into the index without a record behind it. The deletion left 144 records and the
    // index now holds one pair more than that, a mismatch the update must notice before it trusts
    // what it finds through the index.
    table->get_FieldEx(String("ParentPtr"))->get_Storage()->get_IndexFile(false)->AddPair(value, 1);
    // The counter is shared by the whole process, so the test looks at the difference and not at
    // the value.
    const int64_t before = gKernelStatistics.Get(Kernel_Statistics::kWarnings);
    vocabulary.AddNewItems();
    EXPECT_EQ(gKernelStatistics.Get(Kernel_Statistics::kWarnings), before + 1);
    EXPECT_EQ(table->get_RecordCount(), 144u) << "nothing added";
    EXPECT_EQ(vocabulary.FindDescription(-1803), 0u);
    database->Close();
}

// A kind's record is remembered once found; a record changed or deleted through the
// table afterwards is found again, in this session and after reopening.
TEST_F(SchemaOnSysTablesTest, AKindIsFoundWhereItsRecordIsNowAfterChangesThroughTheTable)
{
    // Reads the kind straight from the record, so that an answer of FindDescription is checked
    // against the table and not against another answer of the vocabulary.
    const auto kindOf = [](const smart_ptr<I_TableEx>& table, uint32_t recId)
    { return ValueAt(table, recId, "Kind")->get_Long(); };
    {
        const smart_ptr<Database> database = NewDatabase("moved");
        SysItemDescription& vocabulary = Catalogue(*database).get_SysItem().get_Description();
        const smart_ptr<I_TableEx> table = vocabulary.get_Table();
        // These two questions come first on purpose: they make the vocabulary remember records 85
        // and 145, and the changes below then make both memories wrong.
        ASSERT_EQ(vocabulary.FindDescription(-326), 85u);
        ASSERT_EQ(vocabulary.FindDescription(-1803), 145u);
        ASSERT_TRUE(table->put_RecID(85));
        table->get_Field(String("Kind"))->get_Value(EValueAccess(2))->put_Long(-99);
        table->UpdateRecord(0);
        table->DeleteRecord(145);
        EXPECT_EQ(vocabulary.FindDescription(-326), 0u) << "the record holds another kind now";
        EXPECT_EQ(vocabulary.FindDescription(-99), 85u);
        EXPECT_EQ(vocabulary.FindDescription(-1803), 0u) << "its record is gone";

        // Two kinds are missing now, -326 because its record was renumbered and -1803 because its
        // record was deleted. Record 85 is still taken by -99, so -326 has to get another record.
        vocabulary.AddNewItems();
        const uint32_t readded = vocabulary.FindDescription(-326);
        ASSERT_NE(readded, 0u);
        EXPECT_NE(readded, 85u);
        EXPECT_EQ(kindOf(table, readded), -326);
        EXPECT_EQ(kindOf(table, vocabulary.FindDescription(-1803)), -1803);
        database->Close();
    }
    // The first database object is gone at the end of the block above, so this one starts with
    // nothing remembered and reads the files.
    const smart_ptr<Database> database = MakeDatabase("moved");
    database->Open();
    SysItemDescription& vocabulary = Catalogue(*database).get_SysItem().get_Description();
    const smart_ptr<I_TableEx> table = vocabulary.get_Table();
    // 145 records, less the deleted one, plus the two added again.
    EXPECT_EQ(table->get_RecordCount(), 146u);
    EXPECT_EQ(vocabulary.FindDescription(-99), 85u);
    for (const SysItemDescription::Row& row : SysItemDescription::sSysItemValues)
    {
        const uint32_t recId = vocabulary.FindDescription(row.kind);
        ASSERT_NE(recId, 0u) << row.kind;
        EXPECT_EQ(kindOf(table, recId), row.kind);
        const uint32_t owner =
            row.owner ? vocabulary.FindDescription(SysItemDescription::sSysItemValues[row.owner - 1].kind) : 0;
        EXPECT_EQ(ULongAt(table, recId, "ParentPtr"), owner) << row.kind;
    }
    database->Close();
}

TEST_F(SchemaOnSysTablesTest, PropertyWritesKeepOneRecordPerKindAndReadAsText)
{
    const smart_ptr<Database> database = NewDatabase("properties");
    Schema_OnSysTables& schema = Catalogue(*database);
    const smart_ptr<StorableObject> object = NewItem(*database);
    const smart_ptr<I_SchemaStorable> self(object.get());
    // Position 56 among the kinds; its records carry the code -251, which is what the search by
    // item ID further down uses.
    const SysItemKind kind = static_cast<SysItemKind>(56);
    const smart_ptr<I_TableEx> items = schema.get_SysItem().get_Table();

    schema.SetProperty(self, kind, String("first"));
    // Counted after the first write, which may add a record; from here on the number must not
    // grow.
    const uint32_t records = items->get_RecordCount();
    schema.SetProperty(self, kind, String("second"));
    EXPECT_EQ(items->get_RecordCount(), records) << "the second write updates the record";
    bool found = false;
    EXPECT_EQ(test::Utf8(schema.GetProperty(self, kind, &found)), "second");
    EXPECT_TRUE(found);

    // Writing a null pointer sets the value to NULL but keeps the record. The property therefore
    // still counts as found and reads as empty text, unlike one that was not written at all.
    schema.SetProperty(self, kind, static_cast<const UChar*>(nullptr));
    const uint32_t property = schema.get_SysItem().FindProperty(object->get_SchemaObjectID(), -251);
    ASSERT_NE(property, 0u) << "the record stays";
    EXPECT_TRUE(ValueAt(items, property, "Value")->get_IsNull());
    found = false;
    EXPECT_TRUE(schema.GetProperty(self, kind, &found).isEmpty());
    EXPECT_TRUE(found);

    // An entry without a stored text goes through the number overload, the others through the text
    // one. Text that does not start with a number reads as 0, just as the empty text does.
    const struct
    {
        const char16_t* stored;
        int32_t number;
    } numbers[] = {{nullptr, -7}, {u"abc", 0}, {u"", 0}};
    for (const auto& n : numbers)
    {
        if (n.stored)
            schema.SetProperty(self, kind, String(n.stored));
        else
            schema.SetProperty(self, kind, n.number);
        EXPECT_EQ(schema.GetPropertyAsLong(self, kind, nullptr), n.number);
    }
    // The loop ended with an empty text, so the number is written again before the record is read
    // directly. It is stored as text, "-7".
    schema.SetProperty(self, kind, -7);
    EXPECT_EQ(TextAt(items, property, "Value"), "-7");

    // The flag starts as true, so the check shows that the call sets it to false and does not just
    // leave it alone.
    found = true;
    EXPECT_TRUE(schema.GetProperty(self, static_cast<SysItemKind>(57), &found).isEmpty());
    EXPECT_FALSE(found) << "a property the object lacks";
    // An object that was not written to the schema has no item to hang a property on, so the write
    // is skipped without an error and the record count stays the same.
    const smart_ptr<I_SchemaStorable> unwritten(new StorableObject(nullptr, kSysItem_Table));
    schema.SetProperty(unwritten, kind, String("x"));
    EXPECT_EQ(items->get_RecordCount(), records) << "an object without an item writes nothing";
    database->Close();
}

// A property read as a number is what the engine's text parse (u_utol, behind
// String_ICU::ParseInt) gives for its text, whatever the text, while the catalogue
// keeps its items and while it does not.
TEST_F(SchemaOnSysTablesTest, APropertyReadAsANumberIsItsTextParsed)
{
    const smart_ptr<Database> database = NewDatabase("numbers");
    Schema_OnSysTables& schema = Catalogue(*database);
    SysItem& items = schema.get_SysItem();
    const smart_ptr<StorableObject> object = NewItem(*database);
    const uint32_t id = object->get_SchemaObjectID();
    // Far more digits than any integer type holds, to compare the two readings where the number
    // overflows.
    const std::u16string longDigits(500, u'7');
    const char16_t* const texts[] = {u"42",          u"-7",          u"  12",        u"12abc",       u"",
                                     u"2147483647",  u"-2147483648", u"99999999999", u"12345678901234",
                                     u"+5",          u"0x1F",        longDigits.c_str(), nullptr};
    for (const char16_t* text : texts)
    {
        items.SetProperty(id, -201, text);
        // The write happens before the loop and outside a keeping span; the same stored text is
        // then read both by search and from kept items.
        for (const bool keep : {false, true})
        {
            items.put_KeepsSubItems(keep);
            bool found = false;
            const String asText = items.GetProperty(id, -201, nullptr);
            // The expected number is worked out from the text just read and not written as a
            // literal. Signs, leading spaces, trailing letters and overflow are thus held to the
            // same parse, whatever it gives for them.
            EXPECT_EQ(items.GetPropertyAsLong(id, -201, &found), u_utol(asText.c_str()))
                << (text ? test::Utf8(String(text)) : "NULL") << (keep ? " kept" : "");
            EXPECT_TRUE(found);
            found = true;
            EXPECT_EQ(items.GetPropertyAsLong(id, -202, &found), 0);
            EXPECT_FALSE(found) << "a property the item lacks";
        }
        items.put_KeepsSubItems(false);
    }
    // An ID of 0 stands for no item and reads as 0.
    EXPECT_EQ(items.GetPropertyAsLong(0, -201, nullptr), 0);
    database->Close();
}

// Items of several kinds under one parent, interleaved, and the same kinds under
// another parent: each search answers exactly the parent's items of its kind.
TEST_F(SchemaOnSysTablesTest, SubItemsAndPropertiesAreTheParentsOwnOfTheAskedKind)
{
    const smart_ptr<Database> database = NewDatabase("kinds");
    SysItem& items = Catalogue(*database).get_SysItem();
    const uint32_t table = items.CreateElement(1, -2);
    const uint32_t other = items.CreateElement(1, -2);
    std::vector<uint32_t> fields;
    // The three fields are created between other items on purpose, so their record IDs are not
    // consecutive and a search that took a run of records would pick up foreign ones.
    fields.push_back(items.CreateElement(table, -4));
    const uint32_t name = items.SetProperty(table, -200, u"t");
    items.SetProperty(other, -201, 7);
    fields.push_back(items.CreateElement(table, -4));
    items.CreateElement(other, -4);
    fields.push_back(items.CreateElement(table, -4));
    const uint32_t id = items.SetProperty(table, -201, 3);
    items.SetProperty(other, -200, u"u");

    // The comparison is of whole vectors, so the order counts as well: the items come in ascending
    // record order.
    EXPECT_EQ(SubItems(items, table, -4), fields);
    // When several items of the kind exist, the first is the answer, as for -4. The entries
    // expecting 0 cover a property that was not set, a kind unknown to the vocabulary, an item
    // without properties and a parent that does not exist.
    const struct
    {
        uint32_t parent;
        int32_t kind;
        uint32_t expected;
    } properties[] = {{table, -200, name}, {table, -201, id}, {table, -4, fields[0]}, {table, -202, 0},
                      {table, -99, 0},     {fields[1], -200, 0}, {9999, -200, 0}};
    for (const auto& p : properties)
        EXPECT_EQ(items.FindProperty(p.parent, p.kind), p.expected) << p.parent << " " << p.kind;
    EXPECT_EQ(items.GetProperty(other, -200, nullptr), String(u"u"));
    EXPECT_EQ(items.GetProperty(table, -201, nullptr), String(u"3"));
    EXPECT_TRUE(SubItems(items, fields[2], -4).empty()) << "a field item has no children";
    database->Close();
}

// While the items under a parent are kept, every add and delete made through the
// catalogue shows in the next answer; once keeping stops, so does a change made to
// the table by any other way.
TEST_F(SchemaOnSysTablesTest, KeptSubItemsFollowTheCataloguesOwnChangesAndGoWhenKeepingStops)
{
    // The test has three stages: questions and changes inside a span, a direct table change after
    // it, and a second span after the vocabulary itself was changed.
    const smart_ptr<Database> database = NewDatabase("kept");
    SysItem& items = Catalogue(*database).get_SysItem();
    const uint32_t table = items.CreateElement(1, -2);
    const uint32_t first = items.CreateElement(table, -4);
    items.SetProperty(first, -300, u"f");
    const uint32_t name = items.SetProperty(table, -200, u"t");
    // The lambda's return type drops the reference, so a caller gets its own copy and is not
    // affected when mFound is filled again.
    const auto fieldsOf = [&](uint32_t parent) { return SubItems(items, parent, -4); };

    // The questions right after this line load the kept items, among them an answer of 0 for -201.
    // The writes that follow must then correct what is already kept, including that recorded
    // absence.
    items.put_KeepsSubItems(true);
    EXPECT_EQ(fieldsOf(table), std::vector<uint32_t>{first});
    EXPECT_EQ(items.FindProperty(table, -200), name);
    EXPECT_EQ(items.FindProperty(table, -201), 0u);
    EXPECT_NE(items.FindProperty(first, -300), 0u);

    const uint32_t second = items.CreateElement(table, -4);
    EXPECT_EQ(fieldsOf(table), (std::vector<uint32_t>{first, second}));
    const uint32_t id = items.SetProperty(table, -201, 5);
    EXPECT_EQ(items.FindProperty(table, -201), id);
    // Writing an existing property gives back the same record ID, so the kept list of items stays
    // right while the value changes.
    EXPECT_EQ(items.SetProperty(table, -200, u"renamed"), name);
    EXPECT_EQ(items.GetProperty(table, -200, nullptr), String(u"renamed")) << "values are read, never kept";
    // Deleting an item takes its properties with it, so what is kept under the deleted item has to
    // go too, not just its entry under the parent.
    ASSERT_TRUE(items.DeleteElement(first));
    EXPECT_EQ(fieldsOf(table), std::vector<uint32_t>{second});
    EXPECT_EQ(items.FindProperty(first, -300), 0u) << "the deleted item's property went with it";
    bool found = true;
    EXPECT_TRUE(items.GetProperty(first, -300, &found).isEmpty());
    EXPECT_FALSE(found) << "no value is read from the deleted record";
    const uint32_t third = items.CreateElement(table, -4);
    // The record freed by the deletion may be used again, so the new item can have a lower ID than
    // second. Sorting the two expected IDs makes the check hold in either case.
    EXPECT_EQ(fieldsOf(table), (std::vector<uint32_t>{std::min(second, third), std::max(second, third)}));
    ASSERT_TRUE(items.DeleteElement(third));

    items.put_KeepsSubItems(false);
    EXPECT_EQ(fieldsOf(table), std::vector<uint32_t>{second});
    // This deletion does not pass through the catalogue, so nothing tells it to drop kept items.
    // That is why the span is ended first.
    items.get_Table()->DeleteRecord(second);
    EXPECT_TRUE(fieldsOf(table).empty());

    // Nor does a kind's vocabulary record outlive its span: the kind moved away
    // through the table, the next span finds no property of that kind.
    const smart_ptr<I_TableEx> vocabulary = items.get_Description().get_Table();
    ASSERT_TRUE(vocabulary->put_RecID(items.get_Description().FindDescription(-200)));
    // Record by record, the property still exists, but its description now carries kind -999. A
    // span that remembered where -200 was would wrongly find it.
    vocabulary->get_Field(String("Kind"))->get_Value(EValueAccess(2))->put_Long(-999);
    vocabulary->UpdateRecord(0);
    items.put_KeepsSubItems(true);
    EXPECT_EQ(items.FindProperty(table, -200), 0u);
    items.put_KeepsSubItems(false);
    database->Close();
}

// In a keeping span the properties are what reading their column gives, in either
// byte order: texts, numbers, NULL, empty and the longest text, by item and by
// record; a property written in the span reads back as written, and so do the
// others.
TEST_F(SchemaOnSysTablesTest, KeptPropertiesReadAsTheirColumnAndFollowWritesInTheSpan)
{
    const std::u16string longest(503, u'9');
    // The list covers a plain number, a number followed by a letter, empty, NULL, plain text, the
    // longest text and a number one above the signed 32-bit maximum.
    const char16_t* const texts[] = {u"42", u"-7x", u"", nullptr, u"t", longest.c_str(), u"2147483648"};
    for (const bool bigEndian : {false, true})
    {
        const smart_ptr<Database> database = NewDatabaseInOrder(bigEndian ? "kept-swapped" : "kept-native", bigEndian);
        SysItem& items = Catalogue(*database).get_SysItem();
        std::vector<uint32_t> ids;
        // Two properties are written for an item and three are read, so that -202 shows how a
        // missing one reads.
        for (const char16_t* text : texts)
        {
            ids.push_back(NewItem(*database)->get_SchemaObjectID());
            items.SetProperty(ids.back(), -200, text);
            items.SetProperty(ids.back(), -201, text ? u"5" : nullptr);
        }
        // One reading of one property through all three routes: by item as text, by item as a
        // number, and by the property's own record ID. The flag is kept as well, since a NULL and
        // a missing property give the same empty text.
        struct Read
        {
            std::u16string text;
            int32_t number;
            bool found;
            std::u16string byRecord;
        };
        // Runs unchanged before and inside the span, so the two lists can be compared position by
        // position. Seven items with three kinds give 21 entries.
        const auto readAll = [&]()
        {
            std::vector<Read> read;
            for (const uint32_t id : ids)
                for (const int32_t kind : {-200, -201, -202})
                {
                    Read one{};
                    one.text = items.GetProperty(id, kind, &one.found).c_str();
                    one.number = items.GetPropertyAsLong(id, kind, nullptr);
                    one.byRecord = items.GetProperty(items.FindProperty(id, kind)).c_str();
                    read.push_back(one);
                }
            return read;
        };
        const std::vector<Read> expected = readAll();
        // Two spot checks keep the comparison from passing when both readings are wrong in the
        // same way. With three reads for an item, entry 3 * 5 is the first read of item 5, the
        // longest text.
        EXPECT_EQ(expected[0].number, 42);
        EXPECT_EQ(expected[3 * 5].text, longest);

        items.put_KeepsSubItems(true);
        const std::vector<Read> kept = readAll();
        ASSERT_EQ(kept.size(), expected.size());
        for (size_t i = 0; i < kept.size(); ++i)
        {
            SCOPED_TRACE(testing::Message() << "read " << i << (bigEndian ? " swapped" : ""));
            EXPECT_EQ(kept[i].text, expected[i].text);
            EXPECT_EQ(kept[i].number, expected[i].number);
            EXPECT_EQ(kept[i].found, expected[i].found);
            EXPECT_EQ(kept[i].byRecord, expected[i].byRecord);
        }
        // This item held "-7x" and was already read in the span, so an old kept value would give
        // -7 here. The item beside it must still read as 42.
        items.SetProperty(ids[1], -200, u"17");
        EXPECT_EQ(items.GetPropertyAsLong(ids[1], -200, nullptr), 17);
        EXPECT_EQ(std::u16string(items.GetProperty(ids[0], -200, nullptr).c_str()), u"42");
        items.put_KeepsSubItems(false);
        database->Close();
    }
}

// A damaged page of the "Value" column fails, in a keeping span as outside one,
// only the reads of the properties it holds.
TEST_F(SchemaOnSysTablesTest, ADamagedValuePageFailsOnlyTheReadsOfItsProperties)
{
    const smart_ptr<Database> database = NewDatabase("damaged");
    SysItem& items = Catalogue(*database).get_SysItem();
    const uint32_t first = NewItem(*database)->get_SchemaObjectID();
    items.SetProperty(first, -200, u"kept");
    const std::u16string text(400, u'x');
    uint32_t last = 0;
    // Twelve texts of 400 characters are meant to fill more than one page, which the page count
    // below confirms. The short text was written first, so it lies away from the last page, where
    // the last long text is expected.
    for (int i = 0; i < 12; ++i)
    {
        last = NewItem(*database)->get_SchemaObjectID();
        items.SetProperty(last, -200, text.c_str());
    }
    VarCharFile& column = *dynamic_cast<ZVarChar&>(*items.get_Table()->get_FieldEx(String("Value"))).get_VarCharFile();
    const uint32_t pages = column.get_LogicalPageCount();
    ASSERT_GT(pages, 1u);
    ASSERT_TRUE(column.GoToLogicalPage(pages));
    VarCharPage& page = *column.get_VarCharPage();
    // The write lock comes before the change, and Flush puts the damaged count on the page so that
    // later reads meet it. The count is set to the page size, a number the read refuses.
    page.UpgradeLockToWrite();
    page.put_ItemCount(VarCharPage::kPageSize);
    page.Flush();

    // Each pass begins and ends its own span, so the second one loads its kept items after the
    // damage was done.
    for (const bool keep : {false, true})
    {
        SCOPED_TRACE(keep ? "kept" : "read");
        items.put_KeepsSubItems(keep);
        try
        {
            items.GetProperty(last, -200, nullptr);
            ADD_FAILURE() << "the damaged page was read";
        }
        catch (const xException& e)
        {
            EXPECT_EQ(e.get_ErrorCode(), 0x99503u);
        }
        // Asked after the failure and in the same span: one refused read must not spoil the
        // answers for properties on other pages.
        EXPECT_EQ(std::u16string(items.GetProperty(first, -200, nullptr).c_str()), u"kept");
        items.put_KeepsSubItems(false);
    }
    database->Close();
}

// Opening reads the schema with the items kept, and keeps nothing afterwards: the
// first reads of single records after it (into values made at that read) answer as
// the records are, also after a change through the table.
TEST_F(SchemaOnSysTablesTest, AfterOpeningAChangeThroughTheTableIsSeen)
{
    uint32_t table = 0;
    uint32_t field = 0;
    uint32_t name = 0;
    {
        // The first database is closed and released inside this block, and only the three record
        // IDs are carried over to the reopened one.
        const smart_ptr<Database> database = NewDatabase("reopened");
        SysItem& items = Catalogue(*database).get_SysItem();
        // Under no object that opening reads: only the catalogue's own answers count.
        table = items.CreateElement(0, -2);
        field = items.CreateElement(table, -4);
        name = items.SetProperty(table, -200, u"t1");
        items.SetProperty(table, -201, 42);
        database->Close();
    }
    const smart_ptr<Database> database = MakeDatabase("reopened");
    database->Open();
    SysItem& items = Catalogue(*database).get_SysItem();
    EXPECT_EQ(std::u16string(items.GetProperty(table, -200, nullptr).c_str()), u"t1");
    EXPECT_EQ(items.GetPropertyAsLong(table, -201, nullptr), 42);
    EXPECT_EQ(items.get_Description().FindDescription(-201), 52u) << "row 51 of the vocabulary";
    EXPECT_EQ(SubItems(items, table, -4), std::vector<uint32_t>{field});
    // If the items kept while opening had been left in place, this direct deletion would not show
    // and the field would still be listed.
    items.get_Table()->DeleteRecord(field);
    EXPECT_TRUE(SubItems(items, table, -4).empty());
    // The same for a value: the text was read as "t1" just above, and the change made through the
    // table must be seen by the next read.
    ASSERT_TRUE(items.get_Table()->put_RecID(name));
    items.get_Table()->get_Field(String("Value"))->get_Value(EValueAccess(2))->put_String(String(u"t2"));
    items.get_Table()->UpdateRecord(0);
    EXPECT_EQ(std::u16string(items.GetProperty(table, -200, nullptr).c_str()), u"t2");
    database->Close();
}

// Opening notes where each kind's record is; a span of kept items may use those notes
// only while the vocabulary is as it was then.
TEST_F(SchemaOnSysTablesTest, AVocabularyChangedThroughItsTableAfterOpeningIsReadAgainBySpans)
{
    uint32_t table = 0;
    {
        const smart_ptr<Database> database = NewDatabase("renoted");
        SysItem& items = Catalogue(*database).get_SysItem();
        table = items.CreateElement(0, -2);
        items.SetProperty(table, -200, u"t");
        items.SetProperty(table, -201, 7);
        database->Close();
    }
    const smart_ptr<Database> database = MakeDatabase("renoted");
    database->Open();
    SysItem& items = Catalogue(*database).get_SysItem();
    const smart_ptr<I_TableEx> vocabulary = items.get_Description().get_Table();
    // The first span runs on an unchanged vocabulary, where the notes from opening may be used. It
    // must find the property, or the 0 expected from the second span would prove nothing.
    items.put_KeepsSubItems(true);
    EXPECT_NE(items.FindProperty(table, -200), 0u);
    items.put_KeepsSubItems(false);

    ASSERT_TRUE(vocabulary->put_RecID(items.get_Description().FindDescription(-200)));
    vocabulary->get_Field(String("Kind"))->get_Value(EValueAccess(2))->put_Long(-999);
    vocabulary->UpdateRecord(0);
    // The vocabulary was changed between the two spans, so this one has to look the kinds up
    // again. Kind -200 is gone, while -201 was not touched and still leads to its value 7.
    items.put_KeepsSubItems(true);
    EXPECT_EQ(items.FindProperty(table, -200), 0u) << "the kind's record holds another kind now";
    EXPECT_EQ(items.GetPropertyAsLong(table, -201, nullptr), 7);
    items.put_KeepsSubItems(false);
    database->Close();
}

TEST_F(SchemaOnSysTablesTest, ALongTextRewrittenShortOrLongIsNeverShadowedAfterReopening)
{
    const std::u16string long600(600, u'x');
    // An item of a kind that opening makes no object of, with two of its own
    // properties: a table item would be read back as a table.
    const auto baseObject = static_cast<SysItemKind>(2);
    {
        const smart_ptr<Database> database = NewDatabase("texts");
        Schema_OnSysTables& schema = Catalogue(*database);
        const smart_ptr<I_SchemaStorable> self(NewItem(*database, baseObject).get());
        schema.SetProperty(self, static_cast<SysItemKind>(56), String(u"ten chars!"));
        // Both writes go to the same property. The long text has a column of its own, so the short
        // one in the value column has to be emptied, or it would be read in place of the long
        // text.
        schema.SetPropertyText(self, static_cast<SysItemKind>(56), String(long600.c_str()));
        schema.SetProperty(self, static_cast<SysItemKind>(57), String(u"short"));
        database->Close();
    }
    const smart_ptr<Database> database = MakeDatabase("texts");
    database->Open();
    Schema_OnSysTables& schema = Catalogue(*database);
    // A stand-alone object without a parent; it is given the ID of the stored item below, which is
    // enough to ask the schema for that item's properties.
    const smart_ptr<StorableObject> object(new StorableObject(nullptr, baseObject));
    const smart_ptr<ItemIdArray> items = schema.FindSubItems(1, baseObject);
    ASSERT_EQ(items->get_Count(), 1u);
    object->put_SchemaObjectID(items->get_ItemAt(1));
    const smart_ptr<I_SchemaStorable> self(object.get());
    EXPECT_TRUE(schema.GetProperty(self, static_cast<SysItemKind>(56), nullptr).isEmpty())
        << "the short text does not shadow the long one";
    EXPECT_EQ(std::u16string(schema.GetPropertyText(self, static_cast<SysItemKind>(56), nullptr).c_str()), long600);
    // From here to EndSchemaRead the questions are answered as they are while a database is being
    // opened, and must give the same texts as before.
    schema.BeginSchemaRead();
    EXPECT_EQ(std::u16string(schema.GetPropertyText(self, static_cast<SysItemKind>(56), nullptr).c_str()), long600)
        << "as the schema is read back";
    bool found = false;
    // Property 57 was written as a short text. Its text column is empty, yet the property is
    // found, because the flag speaks of the record and not of the column that was asked.
    EXPECT_TRUE(schema.GetPropertyText(self, static_cast<SysItemKind>(57), &found).isEmpty());
    EXPECT_TRUE(found);
    EXPECT_EQ(std::u16string(schema.GetProperty(self, static_cast<SysItemKind>(57), nullptr).c_str()), u"short");
    schema.EndSchemaRead();

    // The opposite direction: a short text written over a long one has to empty the text column.
    schema.SetProperty(self, static_cast<SysItemKind>(56), String(u"short again"));
    EXPECT_TRUE(schema.GetPropertyText(self, static_cast<SysItemKind>(56), nullptr).isEmpty());

    // The long-text column is a Text column: a text of many segments is kept whole.
    const std::u16string veryLong(100000, u'z');
    schema.SetPropertyText(self, static_cast<SysItemKind>(56), String(veryLong.c_str()));
    EXPECT_TRUE(schema.GetProperty(self, static_cast<SysItemKind>(56), nullptr).isEmpty());
    EXPECT_EQ(std::u16string(schema.GetPropertyText(self, static_cast<SysItemKind>(56), nullptr).c_str()), veryLong);
    database->Close();
}

// The answers from one look at an item's properties are those of asking for each:
// a long property is the value, else the text column; an item has a property in a
// range of positions (whose kind codes do not follow them) when it has one of them.
TEST_F(SchemaOnSysTablesTest, OneLookAnswersAreThoseOfTheQuestionsForEachProperty)
{
    const smart_ptr<Database> database = NewDatabase("onelook");
    Schema_OnSysTables& schema = Catalogue(*database);
    // Has an item but none of the properties written below, which sets it apart from the later
    // object that has no item at all.
    const smart_ptr<StorableObject> bare = NewItem(*database);
    const smart_ptr<StorableObject> object = NewItem(*database);
    const smart_ptr<I_SchemaStorable> self(object.get());
    const std::u16string long600(600, u'x');
    // 41 is the I/O encoding (kind code -123), between 40 (-122) and 42 (-130).
    schema.SetProperty(self, static_cast<SysItemKind>(41), String(u"short"));
    // The value is written empty first and the text after it, so the long property has to come
    // from the text column.
    schema.SetProperty(self, static_cast<SysItemKind>(57), String());
    schema.SetPropertyText(self, static_cast<SysItemKind>(57), String(long600.c_str()));
    schema.SetProperty(self, static_cast<SysItemKind>(58), String(u""));
    const smart_ptr<StorableObject> unstored(new StorableObject(nullptr, kSysItem_Table));
    // The range 39 to 49 is true through 41 alone, and starting at 42 makes it false. A range from
    // -1 to 200 reaches past both ends of the kinds and is still answered. Property 57 counts
    // although its short value is empty.
    const struct
    {
        StorableObject* object;
        int32_t first;
        int32_t last;
        bool has;
    } ranges[] = {{object.get(), 39, 49, true},  {object.get(), 42, 49, false}, {object.get(), 41, 41, true},
                  {object.get(), 50, 56, false}, {object.get(), 57, 57, true},  {object.get(), -1, 200, true},
                  {bare.get(), 39, 49, false},   {unstored.get(), 0, 144, false}};
    // The first pass searches the tables. The second begins a schema read, which stays open until
    // after the loop, and must give the same answers.
    for (const bool keep : {false, true})
    {
        SCOPED_TRACE(keep ? "kept" : "searched");
        if (keep)
            schema.BeginSchemaRead();
        for (const auto& r : ranges)
            EXPECT_EQ(schema.HasAnyProperty(smart_ptr<I_SchemaStorable>(r.object), SysItemKind(r.first),
                                            SysItemKind(r.last)),
                      r.has)
                << r.first << ".." << r.last;
        // Property 58 was stored empty and 59 was not stored at all; both read as empty text, so
        // this call alone does not tell them apart.
        const struct
        {
            int32_t kind;
            std::u16string text;
        } texts[] = {{41, u"short"}, {57, long600}, {58, u""}, {59, u""}};
        for (const auto& t : texts)
        {
            const SysItemKind kind = static_cast<SysItemKind>(t.kind);
            EXPECT_EQ(std::u16string(schema.GetLongProperty(self, kind).c_str()), t.text) << t.kind;
            // The overload that takes an item ID must agree with the one that takes the object.
            EXPECT_EQ(std::u16string(schema.GetLongProperty(object->get_SchemaObjectID(), kind).c_str()), t.text);
        }
        EXPECT_TRUE(schema.GetLongProperty(smart_ptr<I_SchemaStorable>(unstored.get()), kSysItem_TableName).isEmpty());
    }
    schema.EndSchemaRead();
    database->Close();
}

TEST_F(SchemaOnSysTablesTest, DroppingATableItemTakesItsSubtreeAndLeavesTheVocabulary)
{
    const smart_ptr<Database> database = NewDatabase("drop");
    SysItem& items = Catalogue(*database).get_SysItem();
    // Counted before the table exists, so that the drop can be held to leave exactly this many
    // records.
    const uint32_t before = items.get_Table()->get_RecordCount();
    const smart_ptr<I_TableEx> table = database->CreateTableEx(String("T"), kTblDefault, kStorage_Default, 1);
    table->CreateField(String("a"), 8, 0, nullptr);
    table->CreateField(String("b"), 20, 0x0006, nullptr);
    const uint32_t id = dynamic_cast<I_SchemaStorable_Impl&>(*table).get_SchemaObjectID();
    ASSERT_NE(id, 0u);
    ASSERT_EQ(SubItems(items, id, -4).size(), 2u) << "two field items";
    // Makes sure the table really wrote a good number of records under its item; without that, the
    // count after the drop would say little.
    ASSERT_GT(items.get_Table()->get_RecordCount(), before + 10);

    database->DropTable(smart_ptr<I_Table>(table));
    EXPECT_EQ(items.get_Table()->get_RecordCount(), before) << "no property, field or constraint item is left";
    EXPECT_EQ(items.get_Description().get_Table()->get_RecordCount(), 145u);
    // The ID was taken before the drop. Deleting it a second time reports false and raises no
    // error.
    EXPECT_FALSE(items.DeleteElement(id)) << "gone";
    database->Close();
}

// The pointer columns of both tables are ObjectPtr links of the catalogue's own:
// their rules delete an item's subtree and keep a described kind from going while
// property kinds hang under it; none of them is one of the database's links.
TEST_F(SchemaOnSysTablesTest, ThePointerColumnsAreObjectPtrLinksWithTheirRules)
{
    const smart_ptr<Database> database = NewDatabase("pointers");
    SysItem& items = Catalogue(*database).get_SysItem();
    const smart_ptr<I_TableEx> descriptions = items.get_Description().get_Table();
    // Owner and target are compared as object pointers, so a column that pointed to another table
    // of the same name would fail. An item goes when its description or its parent goes, whereas a
    // description cannot go while others point to it.
    const struct
    {
        const char* column;
        I_Table* owner;
        I_Table* target;
        EOnDeletion rule;
    } columns[] = {
        {"ItemDescrPtr", items.get_Table().get(), descriptions.get(), kOnDelete_Cascade},
        {"ParentPtr", items.get_Table().get(), items.get_Table().get(), kOnDelete_Cascade},
        {"ParentPtr", descriptions.get(), descriptions.get(), kOnDelete_Restrict},
    };
    for (const auto& c : columns)
    {
        SCOPED_TRACE(c.column);
        const smart_ptr<I_Field> field = c.owner->get_Field(String(c.column));
        ASSERT_TRUE(field);
        EXPECT_EQ(field->get_Type(), 30u);
        EXPECT_TRUE(field->get_Indexed());
        const smart_ptr<I_FldObjectPtr> pointer(field);
        ASSERT_TRUE(pointer);
        EXPECT_EQ(pointer->get_Target().get(), c.target);
        EXPECT_EQ(pointer->get_OnDelete(), c.rule);
    }
    // The database has no tables of its own yet, so a catalogue link counted among its links would
    // make this more than 0.
    EXPECT_EQ(database->get_LinkCount(), 0u);

    // An object item with a property and a child item with its own property: the
    // rule of "ParentPtr" takes all of them with the object.
    const uint32_t before = items.get_Table()->get_RecordCount();
    const uint32_t object = items.CreateElement(1, -2);
    items.SetProperty(object, -200, u"T");
    const uint32_t child = items.CreateElement(object, -4);
    items.SetProperty(child, -301, u"f");
    // Four records: the object, its name, the child and the child's name. One deletion must remove
    // them all, down to the grandchild level.
    ASSERT_EQ(items.get_Table()->get_RecordCount(), before + 4);
    EXPECT_TRUE(items.DeleteElement(object));
    EXPECT_EQ(items.get_Table()->get_RecordCount(), before);

    // A described object kind keeps its property kinds: Restrict refuses its deletion.
    const test::ThrownError refused = test::ErrorOf([&] { descriptions->DeleteRecord(2); });
    EXPECT_EQ(refused.code, 0x81521u);
    EXPECT_EQ(descriptions->get_RecordCount(), 145u);
    database->Close();
}

TEST_F(SchemaOnSysTablesTest, AClosedCatalogueFindsNoSubItemsAndSkipsWritesButStillReads)
{
    const smart_ptr<Database> database = NewDatabase("closed");
    Schema_OnSysTables& schema = Catalogue(*database);
    const smart_ptr<StorableObject> object = NewItem(*database);
    const smart_ptr<I_SchemaStorable> self(object.get());
    schema.SetProperty(self, static_cast<SysItemKind>(56), String("kept"));
    // Close takes the flag down and closes the tables too, so they are opened again by hand below.
    // That way the test sees what the flag alone does.
    schema.Close();
    EXPECT_FALSE(schema.get_IsOpen());
    // The tables are opened behind the catalogue's back: only its flag is down.
    const smart_ptr<I_TableStorage> storages[] = {schema.get_SysItem().get_Description().get_Table()->get_Storage(),
                                                  schema.get_SysItem().get_Table()->get_Storage()};
    for (const smart_ptr<I_TableStorage>& storage : storages)
        storage->Open();
    // Without the flag the answer is a null pointer and not an empty array, so a caller has to
    // test it before use.
    EXPECT_FALSE(schema.FindSubItems(1, kSysItem_Table));
    // The write is dropped without an error. The read that follows is not held back by the flag
    // and gives the earlier text.
    schema.SetProperty(self, static_cast<SysItemKind>(56), String("changed"));
    EXPECT_EQ(test::Utf8(schema.GetProperty(self, static_cast<SysItemKind>(56), nullptr)), "kept");
    // The tables opened by hand are closed again before the catalogue opens them itself.
    for (const smart_ptr<I_TableStorage>& storage : storages)
        storage->Close();
    schema.Open();
    EXPECT_TRUE(schema.FindSubItems(1, kSysItem_Table));
    database->Close();
}

TEST_F(SchemaOnSysTablesTest, OnAReadOnlyDatabaseNothingIsWritten)
{
    // The files are made and closed while they are still writable, and lose their write permission
    // only afterwards.
    NewDatabase("ro")->Close();
    for (const char* file : {"ro.zdb", "ro.dat", "ro.blb", "ro.ind"})
        ASSERT_EQ(0, chmod(PathOf(file).c_str(), 0444));
    // The superuser may write to a file whatever its mode says, so the check runs under an
    // ordinary user. The function reports its first problem as text, and an empty text means
    // success.
    const std::string failure = test::RunAsUnprivileged(
        [this]() -> std::string
        {
            const smart_ptr<Database> database = MakeDatabase("ro");
            database->Open();
            if (!database->get_IsReadOnly())
                return "opened writable";
            Schema_OnSysTables& schema = Catalogue(*database);
            const smart_ptr<StorableObject> object(
                new StorableObject(static_cast<I_SchemaStorable*>(database.get()), kSysItem_Table));
            object->WriteToSchema(false);
            // The ID stays 0 because no record was written, even though the call itself raises no
            // error.
            if (object->get_SchemaObjectID() != 0)
                return "an item was made";
            // The database's item 1 does exist here, so the write fails to take effect because the
            // database is read-only and not for want of an item.
            schema.SetProperty(smart_ptr<I_SchemaStorable>(database.get()), static_cast<SysItemKind>(18), 5);
            if (schema.GetProperty(1, static_cast<SysItemKind>(18), nullptr).length() != 0)
                return "a property was written";
            database->Close();
            return "";
        });
    EXPECT_EQ(failure, "");
}

TEST_F(SchemaOnSysTablesTest, BothTablesStoreTextsInTheDescriptionVolumesByteOrder)
{
    for (const bool bigEndian : {false, true})
    {
        // The two byte orders use different file names, as both databases lie in the same scratch
        // folder.
        const smart_ptr<Database> database = NewDatabaseInOrder(bigEndian ? "swapped" : "native", bigEndian);
        SysItem& items = Catalogue(*database).get_SysItem();
        for (const smart_ptr<I_TableEx>& table : {items.get_Table(), items.get_Description().get_Table()})
        {
            const I_Localizable* settings = static_cast<I_Localizable*>(table->QueryInterface(IID_I_Localizable));
            EXPECT_EQ(test::Utf8(settings->get_StorageEncoding()), bigEndian ? "UTF-16BE" : "UTF-16")
                << test::Utf8(table->get_Name());
        }
        // The encoding's name alone would not show that the texts are readable, so a known name is
        // read back in this byte order.
        EXPECT_EQ(TextAt(items.get_Description().get_Table(), 85, "ColumnName"), "Precision");
        database->Close();
    }
}

// The one-piece read of a pointer or kind column gives what reading each record
// gives: over every record with none deleted, over gaps of deleted records, from a
// first record past 1, in both byte orders, and record by record for a column that
// keeps NULLs.
TEST_F(SchemaOnSysTablesTest, AColumnReadInOnePieceEqualsTheReadOfEachRecord)
{
    for (const bool bigEndian : {false, true})
    {
        const smart_ptr<Database> database =
            NewDatabaseInOrder(bigEndian ? "columns-swapped" : "columns-native", bigEndian);
        SysItem& items = Catalogue(*database).get_SysItem();
        const smart_ptr<I_TableEx> vocabulary = items.get_Description().get_Table();
        // Compares the column read with single reads, first as the column is and then with NULLs
        // allowed, which forces the record by record way.
        const auto check = [&](const smart_ptr<I_TableEx>& table, const char* column)
        {
            I_FieldEx& field = *table->get_FieldEx(String(column));
            const std::vector<uint32_t> ids = RecordsOf(*table);
            ASSERT_GT(ids.size(), 2u) << column;
            for (const bool nullable : {false, true})
            {
                field.put_Nullable(nullable);
                // Read record by record where nullable, into a value made at the first read.
                smart_ptr<I_Value> slot;
                const std::vector<uint32_t> read = ReadFourByteColumn(field, ids, slot);
                // The slot tells which way was taken: it stays null when the column is read in one
                // piece and is filled when the records are read one by one.
                EXPECT_EQ(bool(slot), nullable);
                ASSERT_EQ(read.size(), ids.size());
                for (size_t i = 0; i < ids.size(); ++i)
                {
                    const smart_ptr<I_Value> one = ValueAt(table, ids[i], column);
                    // Kind holds negative numbers, so its single read is converted to the unsigned
                    // form the column read gives; -326 becomes 4294966970. The pointer columns are
                    // unsigned already.
                    EXPECT_EQ(read[i], std::string(column) == "Kind" ? uint32_t(one->get_Long()) : one->get_ULong())
                        << column << " record " << ids[i] << (bigEndian ? " swapped" : "")
                        << (nullable ? " nullable" : "");
                }
            }
            // Puts the column back as it was, so that later reads in the test do not take the
            // slower way.
            field.put_Nullable(false);
        };

        // An independent list of the records to hold RecordsOf against. Record IDs start at 1, so
        // 0 ends the walk.
        const auto iterated = [](const I_Table& table)
        {
            std::vector<uint32_t> ids;
            const smart_ptr<SetIterator> it = table.SelectAllRecords()->get_Iterator();
            for (uint32_t id = it->FirstItem(); id != 0; id = it->NextItem())
                ids.push_back(id);
            return ids;
        };
        EXPECT_EQ(RecordsOf(*vocabulary), iterated(*vocabulary)) << "every record, none deleted";
        check(vocabulary, "Kind");
        check(vocabulary, "ParentPtr");

        std::vector<smart_ptr<StorableObject>> objects;
        for (int i = 0; i < 6; ++i)
            objects.push_back(NewItem(*database));
        items.SetProperty(objects[2]->get_SchemaObjectID(), -200, u"t");
        // Deletes an item from the middle of the six, so that the item table has a gap when its
        // two pointer columns are checked.
        items.DeleteElement(objects[1]->get_SchemaObjectID());
        check(items.get_Table(), "ParentPtr");
        check(items.get_Table(), "ItemDescrPtr");

        // Deleting the Database and Table kinds takes every item (their pointers
        // cascade); the property rows they own keep a NULL owner.
        const smart_ptr<I_FldObjectPtr> owners(vocabulary->get_Field(String("ParentPtr")));
        // The rule has to be SetNull while the two kinds are deleted, since Restrict would refuse
        // them for the property rows they own.
        owners->put_OnDelete(kOnDelete_SetNull);
        // These records make a gap at the start (1 and 2), one of two neighbours (40 and 41) and a
        // single one (90). The first record left is 3, so the reading must not assume that it
        // begins at 1.
        for (const uint32_t recId : {1u, 2u, 40u, 41u, 90u})
            vocabulary->DeleteRecord(recId);
        owners->put_OnDelete(kOnDelete_Restrict);
        ASSERT_EQ(RecordsOf(*vocabulary).front(), 3u);
        EXPECT_EQ(RecordsOf(*vocabulary), iterated(*vocabulary)) << "the records over the gaps, up to the last";
        check(vocabulary, "Kind");
        check(vocabulary, "ParentPtr");
        smart_ptr<I_Value> unused;
        // An empty list of records gives an empty result, with no first or last record to read
        // from.
        EXPECT_TRUE(ReadFourByteColumn(*vocabulary->get_FieldEx(String("Kind")), {}, unused).empty());
        database->Close();
    }
}

} // namespace
} // namespace qmx
