// The String field over the RAM table fixture with the engine's ICU converters and
// locales: maximum lengths, the conversion value of each storage encoding, values
// stored through a converter, catalogue items and checks, index style and locale
// changes.
#include "engine/schema/fields/ZString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/values/ValueFactory.h"
#include "base/values/Value_string.h"
#include "engine/database/IndexStyle.h"
#include "engine/interfaces/I_Schema.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/MakeNewField.h"
#include "tests/engine/database/FakeSchemaObject.h"
#include "tests/engine/database/IcuTestBinding.h"
#include "tests/engine/schema/fields/FieldStorageFixture.h"

namespace qmx
{
namespace
{

// Puts one text column through its whole life: the factory makes a field on the fixture's table,
// the field gets an encoding, and its records are written and read back. Results are compared with
// the value read, with the raw bytes of the record's slot and with the catalogue items, so an
// error in one is not hidden by another. Where a test sets a storage encoding, it does so before
// the first write, because the encoding decides how many bytes a slot has. Exceptions are checked
// by error code, and index rebuilding by whether the index is still the same object.
constexpr uint32_t kString = 19;

// Keeps only the low byte of each unit, so the result is faithful for ASCII names and numbers but
// not beyond: U+20AC would come out as the single byte 0xAC.
std::string Ascii(const String& text)
{
    std::string bytes;
    for (int32_t i = 0; i < text.length(); ++i)
        bytes += static_cast<char>(text.c_str()[i]);
    return bytes;
}

// No "maxlen" property at all.
constexpr int64_t kNoMaxLen = -1000;

class ZStringTest : public test::FieldStorageFixture
{
protected:
    void SetUp() override
    {
        FieldStorageFixture::SetUp();
        test::InstallIcuServices();
    }

    // The base teardown runs while the ICU services are still installed. The test services go in
    // last, so that a later test does not inherit ICU.
    void TearDown() override
    {
        FieldStorageFixture::TearDown();
        test::InstallTestServices();
    }

    // Drops the fixture's hold on the fields it made. A reference returned by NewField must not be
    // used after this unless something else still holds the field.
    void ReleaseFields() override { fields.clear(); }

    // Data, index and temporary volumes on disk: a new file for every request.
    void UseVolumes()
    {
        // As statements of their own, these add the data volume first, then the index, then the
        // temporary one. As arguments of a single call their order would be unspecified.
        const smart_ptr<I_Volume> data = AddVolume("data.dat");
        const smart_ptr<I_Volume> index = AddVolume("index.ind");
        table->get_TestStorage().UseVolumes(data, index, AddVolume("temp.tmp"));
    }

    // A String field made by the field factory, with "maxlen" as the 32 bits of
    // maxLen unless it is kNoMaxLen.
    ZString& NewField(int64_t maxLen, uint16_t flags = kFldNullable, const char* name = "s")
    {
        smart_ptr<PropertyContainer> properties(new PropertyContainer());
        // The marker is compared at 64 bits, before the cast, and is not -1, because -1 is itself
        // a length under test: it goes into the property as 0xFFFFFFFF.
        if (maxLen != kNoMaxLen)
            properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(static_cast<uint32_t>(maxLen))));
        // The cast also checks the factory: any class other than ZString for type 19 gives null
        // here.
        smart_ptr<ZString> field(dynamic_cast<ZString*>(MakeNewField(String(name), kString)));
        field->FinishCreate(smart_ptr<I_Table>(table.get()), kString, flags, properties);
        Storage(*field).Create();
        // Stored only once creation has succeeded, so a refused length leaves no entry and
        // fields.back() is the last field really made. The vector holds pointers, so its growth
        // does not move the field returned below.
        fields.push_back(field);
        return *field;
    }

    // A cast to a reference throws std::bad_cast on the wrong storage class, where a pointer cast
    // would give null.
    static FldStorage& Storage(const Field_Imp& field) { return dynamic_cast<FldStorage&>(*field.get_Storage()); }

    // A null pointer writes NULL, while u"" writes an empty text. Both go through the field's own
    // value, which keeps the new content afterwards.
    static void Write(ZString& field, uint32_t recId, const char16_t* text)
    {
        if (text)
            field.get_Value()->put_String(String(text));
        else
            field.get_Value()->put_IsNull(true);
        field.WriteValue(recId);
    }

    // NULL comes back as a visible marker, so that a test can tell it from an empty text.
    static std::u16string Read(ZString& field, uint32_t recId)
    {
        field.ReadValue(recId);
        const smart_ptr<I_Value> value = field.get_Value();
        if (value->get_IsNull())
            return u"<NULL>";
        const String text = value->get_String(-1);
        return std::u16string(text.c_str(), static_cast<size_t>(text.length()));
    }

    // The bytes of record r's slot of `width` bytes in the file under the field's
    // column.
    std::vector<uint8_t> Slot(const ZString& field, uint32_t recId, uint32_t width) const
    {
        std::vector<uint8_t> bytes(width);
        // The read below goes straight to the file, past the storage, so pending writes have to
        // reach the file first.
        Storage(field).Flush();
        const smart_ptr<I_File> file = Storage(field).get_File()->get_FileStorage();
        // Slots follow one another from record 1 without gaps: with a width of 6, record 2 starts
        // at byte (2 - 1) x 6 = 6. The product is taken in 64 bits.
        file->Read(reinterpret_cast<char*>(bytes.data()), uint64_t(recId - 1) * width, width);
        return bytes;
    }

    std::string Item(ZString& field, SysItemKind kind)
    {
        bool found = false;
        const String text = table->get_TestSchema().GetProperty(
            smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(&field)), kind, &found);
        return found ? Ascii(text) : "<none>";
    }

    // Changes the catalogue without telling the field, which is how the tests make the two
    // disagree or prepare what the field will read next.
    void SetItem(ZString& field, SysItemKind kind, int32_t value)
    {
        table->get_TestSchema().SetProperty(smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(&field)), kind,
                                            value);
    }

    // Keeps the fields alive for the whole test, in the order they were made.
    std::vector<smart_ptr<ZString>> fields;
};

TEST_F(ZStringTest, MaximumLengthsFromTheFactoryAndTheCreationProperties)
{
    // Without the property the length is 20, so a test that needs to prove a length was taken over
    // must use another number.
    EXPECT_EQ(20u, NewField(kNoMaxLen, 0, "plain").get_MaxLength());
    EXPECT_EQ(5000u, NewField(5000, 0, "long").get_MaxLength());
    EXPECT_EQ(5000u, fields.back()->get_Properties()->get_Property(String("maxlen"))->get_Long());
    EXPECT_EQ(5u, NewField(5, 0, "unique_s").get_MaxLength());
    EXPECT_EQ(4u, fields.back()->DefineIndexType());

    // The first becomes 0xFFFFFFFF, negative as a signed number. The second is the largest
    // positive one, so the refusal does not depend on the sign alone.
    for (const int64_t refused : {int64_t(-1), int64_t(0x7FFFFFFF)})
    {
        try
        {
            NewField(refused, 0, "bad");
            // Reached only when no exception was thrown, so a length that is wrongly accepted
            // fails the test.
            ADD_FAILURE() << refused;
        }
        catch (const xException& e)
        {
            EXPECT_EQ(0x80511u, e.get_ErrorCode()) << refused;
        }
    }

    ZString& field = NewField(10, 0, "grown");
    try
    {
        // The smallest number that has the sign bit set in 32 bits.
        field.put_MaxLength(0x80000000u);
        ADD_FAILURE() << "a negative length taken";
    }
    catch (const xException& e)
    {
        EXPECT_EQ(0x80511u, e.get_ErrorCode());
    }
    // A refused length must leave the field as it was, so the check has to come before any change.
    EXPECT_EQ(10u, field.get_MaxLength());
}

TEST_F(ZStringTest, TheConversionValueFollowsTheStorageEncoding)
{
    // The room is one character more than the maximum, times the width of a unit: for 10
    // characters (10 + 1) x 1 = 11 or (10 + 1) x 2 = 22, and for 30 characters 31 or 62. Plain
    // UTF-16 needs no conversion value, so the zeros in its row are never compared.
    const struct
    {
        const char* encoding;
        bool converted;
        bool singleByte;
        uint32_t allocated;
        uint32_t allocatedAt30;
    } cases[] = {
        {"UTF-8", true, true, 11, 31},      {"ISO-8859-1", true, true, 11, 31}, {"UTF-16LE", true, false, 22, 62},
        {"UTF-16BE", true, false, 22, 62}, {"UTF-16", false, false, 0, 0},
    };
    UseVolumes();
    int number = 0;
    for (const auto& c : cases)
    {
        const std::string name = "f" + std::to_string(++number);
        // The five fields share one table, so each takes its own name and ID, from f1 with 1 to f5
        // with 5.
        table->put_NextFieldID(static_cast<uint16_t>(number));
        ZString& field = NewField(10, kFldNullable, name.c_str());
        field.put_StorageEncoding(c.encoding);
        const smart_ptr<Value_string>& converted = field.get_ConvertValue();
        // ASSERT and not EXPECT, since the lines below use the pointer and must not run when it is
        // unexpectedly null.
        ASSERT_EQ(c.converted, converted != nullptr) << c.encoding;
        if (!converted)
            continue;
        EXPECT_EQ(c.singleByte, converted->get_IsSingleByte()) << c.encoding;
        EXPECT_EQ(c.allocated, converted->get_Allocated()) << c.encoding;
        EXPECT_TRUE(field.put_MaxLength(30)) << c.encoding;
        EXPECT_EQ(30u, field.get_MaxLength()) << c.encoding;
        // Fetched again after the length change, so the check holds whether the field enlarged its
        // conversion value or replaced it.
        EXPECT_EQ(c.allocatedAt30, field.get_ConvertValue()->get_Allocated()) << c.encoding;
        // The field's own value holds 16-bit units whatever the storage encoding is: (30 + 1) x 2
        // = 62.
        EXPECT_EQ(62u, field.get_Value()->get_Allocated()) << c.encoding;
        // Nothing here calls WriteProperties, so put_MaxLength itself must have updated the
        // catalogue.
        EXPECT_EQ("30", Item(field, kSysItem_MaxLength)) << c.encoding;
    }
}

TEST_F(ZStringTest, ValuesGoThroughTheStorageConverterAndNullStaysNull)
{
    ZString& field = NewField(3);
    // Set before any record exists: at one byte per character a slot takes 3 bytes, where
    // unconverted units would take 6.
    field.put_StorageEncoding("ISO-8859-1");
    table->put_RecordCount(3);
    // Three slots of three bytes each.
    EXPECT_EQ(9u, Storage(field).get_File()->get_Length());
    Write(field, 1, u"abc");
    Write(field, 2, nullptr);
    Write(field, 3, u"");
    // A text of the full length fills its slot, with no room for a terminator.
    EXPECT_EQ((std::vector<uint8_t>{0x61, 0x62, 0x63}), Slot(field, 1, 3));
    EXPECT_EQ(u"abc", Read(field, 1));
    EXPECT_EQ(u"<NULL>", Read(field, 2));
    EXPECT_EQ(u"", Read(field, 3));
    // Record 2 is read again straight after an empty text: whether a value is NULL must be decided
    // anew at each read and not carried over from record 3.
    EXPECT_EQ(u"<NULL>", Read(field, 2));

    // A given value is filled the same way.
    const smart_ptr<I_Value> value = field.get_Value()->Clone(false);
    // The field's own value last read NULL, so "abc" in the clone can only come from this read.
    field.ReadValue(1, value);
    EXPECT_EQ(u"abc", std::u16string(value->get_String(-1).c_str()));
}

TEST_F(ZStringTest, AnUtf8SlotKeepsOnlyWholeCharacters)
{
    ZString& field = NewField(3);
    field.put_StorageEncoding("UTF-8");
    table->put_RecordCount(4);
    // The maximum of 3 gives 3 bytes here, not 3 characters. In record 2, a takes 1 byte and é
    // takes 2, so € with its 3 bytes is dropped. In record 3 the second é would need bytes 3 and
    // 4, so it is dropped whole and the spare byte is zero.
    const struct
    {
        uint32_t recId;
        const char16_t* text;
        const char16_t* kept;
        std::vector<uint8_t> slot;
    } cases[] = {
        {1, u"abc", u"abc", {0x61, 0x62, 0x63}},
        {2, u"a\u00e9\u20ac", u"a\u00e9", {0x61, 0xC3, 0xA9}},
        {3, u"\u00e9\u00e9", u"\u00e9", {0xC3, 0xA9, 0x00}},
        {4, u"\u20ac\u20ac", u"\u20ac", {0xE2, 0x82, 0xAC}},
    };
    for (const auto& c : cases)
        Write(field, c.recId, c.text);
    // Checked only after all four writes, so a later write must also have left the earlier slots
    // alone.
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.slot, Slot(field, c.recId, 3)) << c.recId;
        EXPECT_EQ(c.kept, Read(field, c.recId)) << c.recId;
    }
}

TEST_F(ZStringTest, WithoutAConverterTheSlotHoldsTheUnits)
{
    ZString& field = NewField(2, 0);
    table->put_RecordCount(1);
    Write(field, 1, u"\u00e9z");
    EXPECT_FALSE(field.get_ConvertValue());
    // Two units of two bytes, low byte first: é is E9 00 and z is 7A 00. No terminator is stored.
    EXPECT_EQ((std::vector<uint8_t>{0xE9, 0x00, 0x7A, 0x00}), Slot(field, 1, 4));
    EXPECT_EQ(u"\u00e9z", Read(field, 1));
}

TEST_F(ZStringTest, TheCatalogueChecksByWordsAndMaxLength)
{
    ZString& field = NewField(12);
    field.WriteProperties();
    EXPECT_EQ("12", Item(field, kSysItem_MaxLength));
    EXPECT_EQ("0", Item(field, kSysItem_ByWords));
    EXPECT_EQ("0", Item(field, kSysItem_FieldIndexStyleID));
    // The field and the catalogue agree at this point, so the check must pass without throwing.
    field.Check_AllFlags_Presented_In_Schema();

    const struct
    {
        SysItemKind kind;
        int32_t stored;
        const char* attribute;
    } cases[] = {{kSysItem_ByWords, 1, "IndexByWords"}, {kSysItem_MaxLength, 13, "MaxLength"}};
    for (const auto& c : cases)
    {
        // Puts every item right again before one is spoiled. Otherwise the wrong ByWords of the
        // first round would still be there when MaxLength is tested.
        field.WriteProperties();
        SetItem(field, c.kind, c.stored);
        try
        {
            field.Check_AllFlags_Presented_In_Schema();
            ADD_FAILURE() << c.attribute;
        }
        catch (const xException& e)
        {
            EXPECT_EQ(0x8050Fu, e.get_ErrorCode()) << c.attribute;
            EXPECT_EQ("s", Ascii(e.get_Param(1)));
            // The second parameter names the attribute that disagrees, for example MaxLength when
            // the catalogue says 13 and the field 12.
            EXPECT_EQ(c.attribute, Ascii(e.get_Param(2)));
        }
    }

    // Read back from the catalogue: "ByWords" comes back as a flag; "MaxLength" is
    // taken by the field itself (a reopened field shows it), so that no container is
    // made; a negative one is refused.
    field.WriteProperties();
    SetItem(field, kSysItem_ByWords, 1);
    uint16_t flags = 0;
    smart_ptr<I_PropertyContainer> properties;
    field.CollectProperties(flags, properties);
    EXPECT_TRUE(flags & kFldIndexByWords);
    EXPECT_FALSE(properties);
    SetItem(field, kSysItem_MaxLength, -1);
    try
    {
        field.CollectProperties(flags, properties);
        ADD_FAILURE() << "a negative MaxLength";
    }
    catch (const xException& e)
    {
        EXPECT_EQ(0x80511u, e.get_ErrorCode());
    }
}

TEST_F(ZStringTest, AnIndexStyleIsStoredByIdUnlessItIsTemporary)
{
    ZString& field = NewField(8);
    const smart_ptr<IndexStyle> temporary(new IndexStyle(nullptr, String("_tmp_1_1"), true, 3));
    const smart_ptr<IndexStyle> stored(new IndexStyle(nullptr, String("names"), false, 7));
    field.put_IndexStyle(smart_ptr<I_IndexStyle>(stored.get()));
    // Setting the style writes its ID at once, without a call of WriteProperties.
    EXPECT_EQ("7", Item(field, kSysItem_FieldIndexStyleID));
    field.put_IndexStyle(smart_ptr<I_IndexStyle>(temporary.get()));
    // The temporary style has ID 3, but 0 is stored and replaces the 7, so the catalogue does not
    // go on naming the former style.
    EXPECT_EQ("0", Item(field, kSysItem_FieldIndexStyleID));
    field.put_IndexStyle(nullptr);
    EXPECT_EQ("0", Item(field, kSysItem_FieldIndexStyleID));

    // The field's own style follows its by-words flag.
    field.put_IndexStyle(smart_ptr<I_IndexStyle>(stored.get()));
    // The flag reaches the style object itself: the test sees the change through its own pointer,
    // so the field shares the style and has no copy.
    field.put_IndexByWords(true);
    EXPECT_TRUE(stored->get_Property(String("bywords")));
    EXPECT_EQ("1", Item(field, kSysItem_ByWords));
    field.put_IndexByWords(false);
    EXPECT_FALSE(stored->get_Property(String("bywords")));
}

TEST_F(ZStringTest, ALocaleChangeReindexesOnlyOutsideTheOpeningOfTheDatabase)
{
    ZString& field = NewField(8);
    const smart_ptr<IndexStyle> style(new IndexStyle(nullptr, String("names"), false, 7));
    field.put_IndexStyle(smart_ptr<I_IndexStyle>(style.get()));
    table->put_RecordCount(2);
    Write(field, 1, u"b");
    Write(field, 2, u"a");
    // The flag is set on the storage after the records are written, so the index asked for next is
    // made over existing texts.
    Storage(field).put_Flags(kFldIndexed);
    const smart_ptr<I_Index> first = Storage(field).get_IndexFile(true);
    ASSERT_TRUE(first);

    table->put_DbOpening(true);
    field.put_LocaleName("de");
    field.put_CollationAttribute(kColAttr_Strength, kColVal_Primary);
    // Compares objects, not contents: neither the locale nor the collation strength may replace
    // the index during opening.
    EXPECT_TRUE(Storage(field).get_IndexFile(false) == first);

    table->put_DbOpening(false);
    // Differs from the "de" set during opening, so this is a real change of locale.
    field.put_LocaleName("fr");
    const smart_ptr<I_Index> second = Storage(field).get_IndexFile(false);
    ASSERT_TRUE(second);
    // The test still holds the first index, so a new one cannot have been placed at the same
    // address and be mistaken for it.
    EXPECT_FALSE(second == first);
}

// Read back from the catalogue while the database opens, a field makes its index
// again when it read settings of its own or gave its own locale up, and keeps the
// index it has otherwise.
TEST_F(ZStringTest, ReadingTheCatalogueRemakesTheIndexOnlyWhenTheSettingsChange)
{
    // Under a table of the database, whose settings it borrows.
    const smart_ptr<test::FakeLocalizableObject> owner(new test::FakeLocalizableObject(true, false, nullptr, nullptr));
    ZString& field = NewField(8);
    field.put_Parent(smart_ptr<I_Localizable>(owner.get()), true);
    // A style that the catalogue does not keep: reading back asks the database for none.
    const smart_ptr<IndexStyle> style(new IndexStyle(nullptr, String("_tmp_1_1"), true, 3));
    field.put_IndexStyle(smart_ptr<I_IndexStyle>(style.get()));
    table->put_RecordCount(1);
    Write(field, 1, u"a");
    Storage(field).put_Flags(kFldIndexed);
    ASSERT_TRUE(Storage(field).get_IndexFile(true));
    // As a declared field: read back without being made again.
    field.put_IsStatic(true);
    field.WriteProperties();
    const smart_ptr<I_SchemaStorable> self(static_cast<I_SchemaStorable*>(&field));
    // Tells whether ReadProperties replaced the index. The opening flag is on only around that
    // call, and the old index is held meanwhile, so that equal pointers really mean the same
    // object.
    const auto remade = [&]()
    {
        const smart_ptr<I_Index> before = Storage(field).get_IndexFile(false);
        table->put_DbOpening(true);
        field.ReadProperties();
        table->put_DbOpening(false);
        return Storage(field).get_IndexFile(false) != before;
    };
    // The calls build on one another: each one reads the catalogue as the previous steps left it,
    // so their order matters.
    EXPECT_FALSE(remade()) << "no setting of its own";
    table->get_TestSchema().SetProperty(self, kSysItem_LocaleName, String("de"));
    EXPECT_TRUE(remade()) << "a locale of its own";
    table->get_TestSchema().SetProperty(self, kSysItem_LocaleName, String());
    EXPECT_TRUE(remade()) << "its own locale given up";
    // The same catalogue read a second time: the locale was already given up in the round before,
    // so nothing changes now.
    EXPECT_FALSE(remade()) << "the table's locale again";
    SetItem(field, kSysItem_Strength, kColVal_Primary);
    EXPECT_TRUE(remade()) << "a collation attribute";
    // The field stays in the fixture's vector after this body ends, while the test's hold on the
    // owner does not, so the tie is cut first.
    field.put_Parent(smart_ptr<I_Localizable>(), true);
}

TEST_F(ZStringTest, ANewMaximumKeepsTheRecordsInTheFieldsOwnEncoding)
{
    UseVolumes();
    ZString& field = NewField(4);
    field.put_StorageEncoding("UTF-8");
    table->put_RecordCount(3);
    Write(field, 1, u"ab");
    // Two characters of two bytes each fill the old slot of 4 bytes exactly.
    Write(field, 2, u"\u00e9\u00e9");
    Write(field, 3, nullptr);
    // Slots grow from 4 to 6 bytes, so every record moves and must keep its text or its NULL.
    EXPECT_TRUE(field.put_MaxLength(6));
    EXPECT_EQ(u"ab", Read(field, 1));
    EXPECT_EQ(u"\u00e9\u00e9", Read(field, 2));
    // Takes 2 + 1 + 2 = 5 bytes: too long for the old slot, and one short of the new one, which
    // ends in a zero.
    Write(field, 2, u"\u00e9t\u00e9");
    EXPECT_EQ(u"\u00e9t\u00e9", Read(field, 2));
    EXPECT_EQ(u"<NULL>", Read(field, 3));
    EXPECT_EQ((std::vector<uint8_t>{0xC3, 0xA9, 0x74, 0xC3, 0xA9, 0x00}), Slot(field, 2, 6));
}

TEST_F(ZStringTest, AReopenedFieldComesBackWithItsLengthAndStorageEncoding)
{
    ZString& field = NewField(12, kFldNullable, "Name");
    field.put_StorageEncoding("UTF-8");
    field.WriteProperties();
    EXPECT_EQ("UTF-8", Item(field, kSysItem_StorageEncoding));

    const smart_ptr<test::FieldTestSchema> schema(&table->get_TestSchema());
    const smart_ptr<test::FieldTestTable> reopened(new test::FieldTestTable(schema));
    // FinishCreate is not called for this field, so its length, flags and encoding can only come
    // from the catalogue.
    const smart_ptr<ZString> read(dynamic_cast<ZString*>(MakeNewField(String("Name"), kString)));
    read->put_ParentObject(static_cast<I_SchemaStorable*>(reopened.get()));
    // As the table marks a field it makes from its item: none was declared.
    read->put_IsStatic(false);
    // Items are looked up by the object they belong to. The new field has to take over those of
    // the old one before it reads them.
    schema->MoveItems(static_cast<I_SchemaStorable*>(&field), static_cast<I_SchemaStorable*>(read.get()));
    read->ReadProperties();
    // Not the default of 20, so the length was really read.
    EXPECT_EQ(12u, read->get_MaxLength());
    EXPECT_TRUE(read->get_Nullable());
    EXPECT_EQ("UTF-8", Ascii(read->get_StorageEncoding()));
    ASSERT_TRUE(read->get_ConvertValue());
    // One byte for each of 12 characters and one more, so the conversion value was made again for
    // the stored encoding and length.
    EXPECT_EQ(13u, read->get_ConvertValue()->get_Allocated());
    reopened->get_Record()->RemoveField(smart_ptr<I_FieldEx>(read.get()));
}

} // namespace
} // namespace qmx
