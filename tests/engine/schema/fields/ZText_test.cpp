// The Text field over the table fixture: its constants and interfaces, texts of every
// length (multi-byte ones too) stored as raw UTF-16 units or in the storage encoding,
// plain and compressed, the text handed out for change, the one chain a record keeps,
// the index, and the "ByWords" check of the catalogue.
#include "engine/schema/fields/ZText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/sets/BitSet.h"
#include "base/sets/Range.h"
#include "base/text/I_Localizable.h"
#include "engine/database/IndexStyle.h"
#include "engine/interfaces/I_Record.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/MakeNewField.h"
#include "engine/storage/volumes/SegmentFile.h"
#include "tests/engine/database/IcuTestBinding.h"
#include "tests/engine/schema/fields/FieldStorageFixture.h"
#include "tests/support/FakeMethod.h"

namespace qmx
{
namespace
{

// Checks a text column whose contents lie in chains of segments outside the record. A change goes
// through a fixed order: move the table to the record, read it, alter the value obtained for
// change, then write it. The tests compare the text read back, the raw bytes of the chain and the
// number of segments in use, so a chain left behind shows even when the text is right. Index
// entries are added and removed by the tests themselves around each write.
constexpr uint32_t kText = 24;
// A value fetched with this access can be altered without touching the stored text: until
// WriteValue runs, reading the record again brings the old text back.
constexpr EValueAccess kKeepPrevious = kValueAccess_ForChange;

// Two of every three characters take 3 bytes in UTF-8 and the third is a letter, so the stored
// sizes differ by form: 64 characters are 128 bytes raw and 150 in UTF-8, and 3000 are 6000 and
// 7000.
std::u16string Long(uint32_t n)
{
    std::u16string text;
    for (uint32_t i = 0; i < n; ++i)
        text += static_cast<char16_t>(i % 3 == 0 ? u'€' : (i % 3 == 1 ? u'日' : u'a' + i % 26));
    return text;
}

// A separate encoder gives the expected bytes, so the field's converter is not checked against
// itself. It treats each unit alone and so does not handle surrogate pairs; the test texts have
// none.
std::string Utf8(const std::u16string& text)
{
    std::string bytes;
    for (char16_t c : text)
    {
        if (c < 0x80)
            bytes += static_cast<char>(c);
        else if (c < 0x800)
        {
            bytes += static_cast<char>(0xC0 | c >> 6);
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            // The shift binds tighter than the or. For €, U+20AC, the three bytes are E0 | 2 = E2,
            // 80 | 02 = 82 and 80 | 2C = AC.
            bytes += static_cast<char>(0xE0 | c >> 12);
            bytes += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

// Counts segments, not chains: the result equals the number of chains only while each text fits
// into one segment, as the short texts of these tests do.
uint32_t UsedSegments(SegmentFile& file)
{
    uint32_t used = 0;
    // Segment numbers start at 1 and the last one is included. A header whose mIndex is 0 counts
    // as free.
    for (uint32_t segment = 1; segment <= file.get_LastSegment(); ++segment)
    {
        SegmentHeader header;
        file.ReadSegmentHeader(segment, header);
        used += header.mIndex != 0 ? 1 : 0;
    }
    return used;
}

class ZTextTest : public test::FieldStorageFixture
{
protected:
    void SetUp() override
    {
        FieldStorageFixture::SetUp();
        test::InstallIcuServices();
    }

    // The base teardown comes first, while the ICU services are still there for whatever it
    // releases.
    void TearDown() override
    {
        FieldStorageFixture::TearDown();
        test::InstallTestServices();
    }

    void ReleaseFields() override { fields.clear(); }

    void UseVolumes()
    {
        table->get_TestStorage().UseVolumes(AddVolume("data.dat"), AddVolume("index.ind"), AddVolume("temp.tmp"),
                                            AddVolume("blob.blb"));
    }

    // Tests that want files on disk call UseVolumes before this, because the storage is created
    // here. The encoding is set before the table gets its records.
    ZText& NewField(uint16_t flags = 0, const char* encoding = nullptr, uint32_t records = 8)
    {
        const smart_ptr<PropertyContainer> properties(new PropertyContainer());
        // A small segment, so that the longest uncompressed texts have to run over many of them.
        properties->Add(smart_ptr<I_Property>(new Prop_SegmentSize(128)));
        smart_ptr<ZText> field(dynamic_cast<ZText*>(MakeNewField(String("x"), kText)));
        // An indexed field takes its style from its database, which the fixture's
        // has none of: the field gets one of its own.
        if (flags & (kFldIndexed | kFldUnique))
            field->put_IndexStyle(smart_ptr<I_IndexStyle>(new IndexStyle(nullptr, String("texts"), false, 7)));
        field->FinishCreate(smart_ptr<I_Table>(table.get()), kText, flags, properties);
        field->get_Storage()->Create();
        if (encoding)
            field->put_StorageEncoding(encoding);
        table->put_RecordCount(records);
        fields.push_back(field);
        return *field;
    }

    void GoTo(uint32_t recId) { table->get_Record()->put_RecID(recId); }

    // The record is read before it is changed, so that the field knows its present chain. Writing
    // a second text then leaves one chain in use and not two.
    void Write(ZText& field, uint32_t recId, const char16_t* text)
    {
        GoTo(recId);
        field.ReadValue(recId);
        if (text)
            field.get_Value(kKeepPrevious)->put_String(String(text));
        else
            field.put_IsNull(true, kKeepPrevious);
        field.WriteValue(recId);
        // Taken off by hand, so that the next step starts from a field without a pending change.
        field.put_IsDirty(false);
    }

    std::u16string Read(ZText& field, uint32_t recId)
    {
        GoTo(recId);
        field.ReadValue(recId);
        if (field.get_IsNull())
            return u"<NULL>";
        const String text = field.get_Value()->get_String(-1);
        // The String may give a null pointer, for which an empty literal is used. The length is
        // passed on, so the copy does not depend on a terminator.
        return std::u16string(text.c_str() ? text.c_str() : u"", static_cast<size_t>(text.length()));
    }

    // Gives the bytes exactly as stored for the record read last, without decoding or unpacking.
    // That record must not be NULL, since a NULL one has 0 as its first segment.
    static std::string Chain(ZText& field)
    {
        SegmentFile& file = *field.get_SegmentFile();
        const uint32_t first = field.get_FirstSegment();
        std::string bytes(file.get_RecordSize(first), '\0');
        file.ReadRecord(bytes.data(), static_cast<uint32_t>(bytes.size()), first);
        return bytes;
    }

    std::vector<smart_ptr<ZText>> fields;
};

TEST_F(ZTextTest, ConstantsAndInterfaces)
{
    UseVolumes();
    ZText& field = NewField(kFldUnique | kFldIdentity | kFldCompressed);
    EXPECT_EQ(kText, field.get_Type());
    EXPECT_EQ(u"Text", std::u16string(field.get_TypeString("fr_FR").c_str()));
    // The flags given do not decide everything: the field is nullable though that was not asked
    // for, indexed because it is unique, and it does not take on the identity flag.
    EXPECT_TRUE(field.get_Nullable());
    EXPECT_TRUE(field.get_Indexed());
    EXPECT_TRUE(field.get_Unique());
    EXPECT_FALSE(field.get_Identity());
    EXPECT_TRUE(field.get_Compressed());
    EXPECT_EQ(5u, field.DefineIndexType());
    for (uint32_t id : {IID_I_Field, IID_I_FieldEx, IID_I_FldBlob, IID_I_FldString, IID_I_Localizable})
        EXPECT_NE(nullptr, field.QueryInterface(id)) << id;
    // An access of 0 gives no value at all, and the field stays unchanged by the request.
    EXPECT_FALSE(field.get_Value(static_cast<EValueAccess>(0)));
    EXPECT_FALSE(field.get_IsDirty());
}

TEST_F(ZTextTest, TextsReadBackExactlyInEveryStoredForm)
{
    // Chosen for their stored sizes: nothing, ASCII, one and three 3-byte characters, a text whose
    // 128 raw bytes equal the segment size asked for, and one far beyond it.
    const std::u16string texts[] = {u"", u"abc", u"€", u"日本語", Long(64), Long(3000)};
    const struct
    {
        const char* encoding;
        bool compressed;
    } forms[] = {{nullptr, false}, {nullptr, true}, {"UTF-8", false}, {"UTF-8", true}};
    for (const auto& form : forms)
    {
        // Each form starts on a fresh fixture, so the volumes have to be set up again and no field
        // of an earlier round may be used.
        Restart();
        UseVolumes();
        ZText& field = NewField(form.compressed ? kFldCompressed : 0, form.encoding);
        for (uint32_t i = 0; i < 6; ++i)
            Write(field, i + 1, texts[i].c_str());
        Write(field, 7, nullptr);
        const std::string label = std::string(form.encoding ? form.encoding : "raw") + (form.compressed ? " z" : "");
        for (uint32_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ(texts[i], Read(field, i + 1)) << label << " " << i;
            // Also guards the call of Chain below, which needs a first segment.
            ASSERT_NE(0u, field.get_FirstSegment()) << "an empty text is not NULL";
            const std::string stored =
                form.encoding ? Utf8(texts[i])
                              : std::string(reinterpret_cast<const char*>(texts[i].data()), 2 * texts[i].size());
            // The size is that of the text before compression, so the same figure is expected for
            // the plain and the compressed form: for "abc" 6 bytes raw and 3 in UTF-8.
            EXPECT_EQ(stored.size(), field.get_DataSize()) << label << " " << i;
            // Compressed chains hold other bytes than the text, so they are checked only through
            // the text read back and its size.
            if (!form.compressed)
            {
                EXPECT_EQ(stored, Chain(field)) << label << " " << i;
            }
        }
        EXPECT_EQ(u"<NULL>", Read(field, 7));
        // NULL is the absence of a chain, which is how it differs from an empty text.
        EXPECT_EQ(0u, field.get_FirstSegment());
        // No stream is given: only the verdict counts, not the report.
        EXPECT_TRUE(field.Diagnose(smart_ptr<I_OStream>(), kVerbose_VeryHigh)) << label;
    }
}

TEST_F(ZTextTest, DataOperationsWorkOnTheText)
{
    UseVolumes();
    ZText& field = NewField();
    GoTo(1);
    field.ReadValue(1);
    // Six bytes are three units. The length is in bytes and leaves out the terminator.
    field.WriteData(reinterpret_cast<const char*>(u"abc"), 6);
    EXPECT_FALSE(field.get_IsNull());
    EXPECT_EQ(0u, UsedSegments(*field.get_SegmentFile())) << "nothing written before WriteValue";
    char buffer[100];
    // Filled with a byte other than zero, so that the terminator compared below must have been
    // written by ReadData.
    std::memset(buffer, 0x55, sizeof(buffer));
    // Two bytes more than were written: three units and the terminator, (3 + 1) x 2 = 8.
    EXPECT_EQ(8u, field.ReadData(buffer, sizeof(buffer)));
    EXPECT_EQ(0, std::memcmp(buffer, u"abc", 8));
    // A smaller buffer gets only what fits, here two units without a terminator.
    EXPECT_EQ(4u, field.ReadData(buffer, 4));
    field.WriteValue(1);
    field.put_IsDirty(false);
    EXPECT_EQ(u"abc", Read(field, 1));
    // The stored size does not count the terminator that ReadData adds.
    EXPECT_EQ(6u, field.get_DataSize());

    // put_IsNull(false) on a NULL text leaves it NULL; DeleteData makes it NULL.
    GoTo(2);
    field.ReadValue(2);
    field.put_IsNull(false, kKeepPrevious);
    EXPECT_TRUE(field.get_IsNull());
    GoTo(1);
    field.ReadValue(1);
    field.DeleteData();
    EXPECT_TRUE(field.get_IsNull());
    EXPECT_EQ(0u, field.ReadData(buffer, sizeof(buffer)));
    field.WriteValue(1);
    EXPECT_EQ(u"<NULL>", Read(field, 1));
    // Record 2 was never written and record 1 is NULL now, so no segment may remain in use.
    EXPECT_EQ(0u, UsedSegments(*field.get_SegmentFile()));
}

TEST_F(ZTextTest, ARecordKeepsExactlyOneChain)
{
    UseVolumes();
    ZText& field = NewField();
    SegmentFile& file = *field.get_SegmentFile();
    Write(field, 1, u"first");
    Write(field, 1, u"second");
    // Both texts fit into one segment, so a count of 1 means that the chain of "first" was freed
    // or used again.
    EXPECT_EQ(1u, UsedSegments(file));

    // Reading into a value and writing a value, as the many-record update does.
    const smart_ptr<I_Value> value = field.get_Value()->Clone(false);
    field.ReadValue(1, value);
    EXPECT_EQ(u"second", std::u16string(value->get_String(-1).c_str()));
    value->put_String(String(u"third"));
    GoTo(1);
    // The new text comes from a separate value and not from the field's own, yet the chain of
    // "second" must still go.
    field.WriteValue(1, value);
    EXPECT_EQ(1u, UsedSegments(file));
    EXPECT_EQ(u"third", Read(field, 1));

    // The record written unchanged; an abandoned change.
    field.WriteValue(1);
    // Writing without a change must neither add a second chain nor lose the only one.
    EXPECT_EQ(1u, UsedSegments(file));
    field.get_Value(kKeepPrevious)->put_String(String(u"dropped"));
    // True while the altered text is pending. The read that follows drops it, after which the same
    // question gives false.
    EXPECT_TRUE(field.CheckIfNewValueDiffer());
    EXPECT_EQ(u"third", Read(field, 1));
    EXPECT_EQ(1u, UsedSegments(file));
    EXPECT_FALSE(field.CheckIfNewValueDiffer());

    // Deleting the record frees its chain.
    field.OnDeleteRecord(1);
    EXPECT_TRUE(field.get_IsNull());
    EXPECT_EQ(0u, UsedSegments(file));
}

TEST_F(ZTextTest, TheIndexFollowsTheStoredTexts)
{
    // RAM files: the fixture's index is made with the field.
    ZText& field = NewField(kFldIndexed, "UTF-8");
    const char16_t* texts[] = {u"日本語", u"€ euro", u"plain"};
    for (uint32_t i = 0; i < 3; ++i)
    {
        Write(field, i + 1, texts[i]);
        // The index does not follow WriteValue by itself here. The entry is added after the write,
        // when the text to be indexed is stored.
        field.AddToIndex(i + 1);
    }
    const smart_ptr<I_Value> probe = field.get_Value()->Clone(false);
    probe->put_String(String(u"€ euro"));
    const smart_ptr<BitSet> found = field.FindValue(probe, nullptr, ESearch(0));
    ASSERT_TRUE(found);
    EXPECT_EQ(1u, found->get_Count());
    EXPECT_TRUE(found->Include(2));

    // A change: the old entry goes through the previous chain's text.
    GoTo(2);
    field.ReadValue(2);
    field.get_Value(kKeepPrevious)->put_String(String(u"changed"));
    // Has to come before WriteValue: once the new chain has replaced the old one, the text "€
    // euro" that leads to the old entry is gone.
    field.DeleteFromIndex(2, true);
    field.WriteValue(2);
    field.AddToIndex(2);
    // When nothing matches, the result is a null pointer and not an empty set.
    EXPECT_FALSE(field.FindValue(probe, nullptr, ESearch(0)));
    probe->put_String(String(u"changed"));
    EXPECT_TRUE(field.FindValue(probe, nullptr, ESearch(0)));
}

TEST_F(ZTextTest, TheIndexFindsARangeOfTexts)
{
    // The bounds are texts, not of the type of the field's own value (the reference
    // to its text): they stay texts. A scan without an index meets the same bounds.
    ZText& field = NewField(kFldIndexed);
    const char16_t* texts[] = {u"al", u"bob", u"zoe"};
    for (uint32_t i = 0; i < 3; ++i)
    {
        Write(field, i + 1, texts[i]);
        field.AddToIndex(i + 1);
    }
    const smart_ptr<I_Value> low = field.get_Value()->Clone(false);
    low->put_String(String(u"b"));
    const smart_ptr<I_Value> high = field.get_Value()->Clone(false);
    high->put_String(String(u"y"));
    // No lower bound and "b" as the upper one: "al" sorts before it, "bob" and "zoe" after it,
    // which leaves record 1.
    const smart_ptr<BitSet> below = field.FindRange(new Range(false, nullptr, low, false), nullptr, ESearch(0));
    ASSERT_TRUE(below);
    EXPECT_EQ(1u, below->get_Count());
    EXPECT_TRUE(below->Include(1));
    // From "b" to "y" only "bob" remains, as "al" lies below the range and "zoe" above it.
    const smart_ptr<BitSet> between = field.FindRange(new Range(true, low, high, true), nullptr, ESearch(0));
    ASSERT_TRUE(between);
    EXPECT_EQ(1u, between->get_Count());
    EXPECT_TRUE(between->Include(2));
}

TEST_F(ZTextTest, ACalculatedTextComesFromItsMethodAndIsNeverStored)
{
    ZText& field = NewField(kFldMethod, nullptr, 2);
    const smart_ptr<test::FakeMethod> method(new test::FakeMethod(String("a * 2")));
    // Attached after creation. From then on the text is the method's result and nothing is stored
    // for it.
    dynamic_cast<FldStorage&>(*field.get_Storage()).put_Method(method);
    EXPECT_TRUE(field.get_IsMethod());
    EXPECT_FALSE(field.get_SegmentFile()) << "a calculated field has no files";
    method->result = 42;
    GoTo(1);
    field.ReadValue(1);
    EXPECT_EQ(u"42", std::u16string(field.get_Value()->get_String(-1).c_str()));
    field.put_Value(smart_ptr<const I_Value>(CreateValueText(true)));
    field.WriteData(reinterpret_cast<const char*>(u"zz"), 4);
    // Neither put_Value nor WriteData had an effect: the value is still the 42 that the method
    // gave.
    EXPECT_EQ(u"42", std::u16string(field.get_Value()->get_String(-1).c_str()));
    EXPECT_NO_THROW(field.WriteValue(1));
    method->result = 7;
    const smart_ptr<I_Value> value = field.get_Value()->Clone(false);
    // Reading into a separate value asks the method again, so it gives 7 although the field's own
    // value was calculated as 42.
    field.ReadValue(2, value);
    EXPECT_EQ(u"7", std::u16string(value->get_String(-1).c_str()));
}

TEST_F(ZTextTest, TheCatalogueItemsAndTheByWordsCheck)
{
    UseVolumes();
    ZText& field = NewField(kFldIndexed, nullptr, 1);
    field.WriteProperties();
    const smart_ptr<I_SchemaStorable> self(&field);
    bool found = false;
    EXPECT_EQ(0, table->get_TestSchema().GetPropertyAsLong(self, kSysItem_ByWords, &found));
    // The item must exist: a stored 0 and a missing item could otherwise look the same.
    EXPECT_TRUE(found);
    EXPECT_EQ(128, table->get_TestSchema().GetPropertyAsLong(self, kSysItem_Segment, &found));
    // Must pass before the item is changed, so that the failure below can only come from ByWords.
    EXPECT_NO_THROW(field.Check_AllFlags_Presented_In_Schema());
    // Changes the catalogue alone. The field still has the flag off, and the check has to notice
    // the difference.
    table->get_TestSchema().SetProperty(self, kSysItem_ByWords, 1);
    try
    {
        field.Check_AllFlags_Presented_In_Schema();
        ADD_FAILURE() << "ByWords disagrees";
    }
    catch (const xException& e)
    {
        EXPECT_EQ(0x8050Fu, e.get_ErrorCode());
        EXPECT_EQ(u"IndexByWords", std::u16string(e.get_Param(2).c_str()));
    }
}

} // namespace
} // namespace qmx
