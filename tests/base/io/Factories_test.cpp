/*
 * Checks the helper functions that build properties, table fields, value lists, files and folders.
 * For fields, a recording table keeps the arguments and the property container of each CreateField
 * call, so the tests can inspect what a factory handed over. Optional texts such as a method or
 * link name become properties only when they are not empty. The file tests work in a temporary
 * folder and look at the disk directly, as well as at the returned objects.
 */
#include "base/io/Factories.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/I_File.h"
#include "base/io/I_Location.h"
#include "base/io/I_Stream.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/Array.h"
#include "base/values/I_Serializable.h"
#include "base/values/Value_Numeric.h"
#include "tests/base/io/IoTestSupport.h"
#include "tests/support/RecordingTable.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using LongValue = Value_Numeric<kTypeLong, kCategorySigned, policyInPlace<type_traits<int32_t>>>;
using ValueList = ArrayOfSmartPtrs<smart_ptr<I_Value>>;

std::u16string Text(const String& text)
{
    return text.c_str() ? std::u16string(text.c_str()) : std::u16string();
}

std::vector<std::u16string> Names(const I_PropertyContainer& list)
{
    // Properties are numbered from 1, so the loop runs up to and including the count. The names
    // come out in container order, which the tests below rely on.
    std::vector<std::u16string> names;
    for (uint32_t i = 1; i <= list.get_Count(); ++i)
        names.push_back(Text(list.get_Property(i)->get_Name()));
    return names;
}

int32_t References(const I_Unknown& object)
{
    // Release returns the count left after undoing this AddRef, which is the count the object had
    // before the call.
    object.AddRef();
    return object.Release();
}

class FactoriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        // A new table for each test, so the recorded calls are indexed from 0 within that test.
        mTable = new test::RecordingTable();
    }

    smart_ptr<test::RecordingTable> mTable;
};

TEST_F(FactoriesTest, CreatePropertyMakesTheClassOfTheType)
{
    struct Case
    {
        PROPERTY_TYPE type;
        const std::type_info& made;
    };
    const Case cases[] = {
        {kPropertyBoolean, typeid(PropertyBoolean)},   {kPropertyLong, typeid(PropertyLong)},
        {kPropertyString, typeid(PropertyString)},     {kPropertyCollection, typeid(PropertyCollection)},
        {kPropertyIUnknown, typeid(PropertyIUnknown)}, {kPropertyMethod, typeid(Prop_Method)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        smart_ptr<I_Property> property(CreateProperty(c.type, u"METHOD_TEXT"));
        ASSERT_NE(nullptr, property);
        // typeid on the dereferenced pointer gives the class of the object actually made, not
        // I_Property.
        EXPECT_EQ(c.made, typeid(*property));
        EXPECT_EQ(c.type, property->get_Type());
        EXPECT_EQ(u"METHOD_TEXT", Text(property->get_Name()));
    }
    smart_ptr<I_Property> method(CreateProperty(kPropertyMethod, String(u"METHOD_TEXT")));
    // A method property named METHOD_TEXT gets kind 1 when it is created.
    EXPECT_EQ(1u, dynamic_cast<Prop_Method&>(*method).get_MethodKind());
    EXPECT_EQ(u"x", Text(smart_ptr<I_Property>(CreateProperty(kPropertyLong, String(u"x")))->get_Name()));
    // The values 4 and 7 have no property class, and the factory answers null instead of throwing,
    // so callers must check the result.
    EXPECT_EQ(nullptr, CreateProperty(static_cast<PROPERTY_TYPE>(4), u"x"));
    EXPECT_EQ(nullptr, CreateProperty(static_cast<PROPERTY_TYPE>(7), u"x"));
}

TEST_F(FactoriesTest, NumericFieldPassesAContainerOnlyForAMethodText)
{
    smart_ptr<I_Field> plain = CreateNumericField(mTable, String(u"n"), kTypeLong, 3, String());
    smart_ptr<I_Field> method = CreateNumericField(mTable, String(u"m"), kTypeDouble, 0, String(u"n * 2"));

    ASSERT_EQ(2u, mTable->get_CreateFieldCalls().size());
    const auto& first = mTable->get_CreateFieldCalls()[0];
    EXPECT_EQ(u"n", Text(first.name));
    EXPECT_EQ(kTypeLong, first.type);
    EXPECT_EQ(3, first.flags);
    // With an empty method text there is nothing to pass, so the table gets a null container and
    // not an empty one.
    EXPECT_EQ(nullptr, mTable->get_CreatedWith()[0]);
    EXPECT_EQ(kTypeDouble, mTable->get_CreateFieldCalls()[1].type);

    const I_PropertyContainer& list = *mTable->get_CreatedWith()[1];
    ASSERT_EQ((std::vector<std::u16string>{u"METHOD_TEXT"}), Names(list));
    EXPECT_EQ(kPropertyMethod, list.get_Property(1u)->get_Type());
    EXPECT_EQ(u"n * 2", Text(list.get_Property(1u)->get_String()));
    // Fields are numbered from 1: the second one created is field 2, and the factory returns the
    // very field the table holds.
    EXPECT_EQ(mTable->get_Field(uint16_t(2)), method);
}

TEST_F(FactoriesTest, SizedFieldsPassTheirSizeAndTheMethodText)
{
    CreateStringField(mTable, String(u"s"), 40, 0, String());
    CreateVarCharField(mTable, String(u"v"), 300, 0, String(u"upper(s)"));
    CreateBLOBField(mTable, String(u"b"), 512, 0);
    CreateTextField(mTable, String(u"t"), 1024, 0, String(u"s"));
    CreatePictureField(mTable, String(u"p"), 2048, 0);

    struct Expected
    {
        uint32_t type;
        std::vector<std::u16string> names;
        int32_t size;
    };
    // The size comes first in each container, as maxlen for strings and varchars and as
    // segmentSize for BLOBs, texts and pictures. METHOD_TEXT follows only where a text was given:
    // "v" has it and "s", with an empty one, does not.
    const Expected expected[] = {{kTypeString, {u"maxlen"}, 40},
                                 {kTypeVarChar, {u"maxlen", u"METHOD_TEXT"}, 300},
                                 {kTypeBLOB, {u"segmentSize"}, 512},
                                 {kTypeText, {u"segmentSize", u"METHOD_TEXT"}, 1024},
                                 {kTypePicture, {u"segmentSize"}, 2048}};
    ASSERT_EQ(5u, mTable->get_CreatedWith().size());
    for (size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].type, mTable->get_CreateFieldCalls()[i].type);
        const I_PropertyContainer& list = *mTable->get_CreatedWith()[i];
        EXPECT_EQ(expected[i].names, Names(list));
        // Reading property 1 as the size holds for all five calls because the method text is added
        // after it.
        EXPECT_EQ(expected[i].size, list.get_Property(1u)->get_Long());
    }
}

TEST_F(FactoriesTest, ObjectPtrPassesTargetRuleAndLinkName)
{
    smart_ptr<I_Table> target(new test::RecordingTable(u"Target"));
    CreateObjectPtr(mTable, String(u"o"), target, kOnDelete_Cascade, 0, String(u"owner"));
    CreateObjectPtr(mTable, String(u"q"), target, kOnDelete_SetNull, 0, String());

    EXPECT_EQ(kTypeObjectPtr, mTable->get_CreateFieldCalls()[0].type);
    const I_PropertyContainer& named = *mTable->get_CreatedWith()[0];
    EXPECT_EQ((std::vector<std::u16string>{u"Target", u"OnDeletion", u"LINK_NAME"}), Names(named));
    // Both sides are compared as I_Unknown, the type in which the property gives the table back.
    EXPECT_EQ(static_cast<I_Unknown*>(target.get()), named.get_Property(1u)->get_I_Unknown().get());
    EXPECT_EQ(kOnDelete_Cascade, named.get_Property(2u)->get_Long());
    EXPECT_EQ(u"owner", Text(named.get_Property(3u)->get_String()));
    // An empty link name adds no third property.
    EXPECT_EQ((std::vector<std::u16string>{u"Target", u"OnDeletion"}), Names(*mTable->get_CreatedWith()[1]));
}

TEST_F(FactoriesTest, NotBLOBValuesLeaveBLOBAndPictureFieldsEmpty)
{
    // The same value is put into fields a, b and d. The nulls expected for b and d can therefore
    // come only from their BLOB and picture types, not from a lack of a value.
    smart_ptr<I_Value> first(new LongValue());
    smart_ptr<I_Value> third(new LongValue());
    mTable->AddField(smart_ptr<I_Field>(new test::ValueField(String(u"a"), kTypeLong, first)));
    mTable->AddField(smart_ptr<I_Field>(new test::ValueField(String(u"b"), kTypeBLOB, first)));
    mTable->AddField(smart_ptr<I_Field>(new test::ValueField(String(u"c"), kTypeString, third)));
    mTable->AddField(smart_ptr<I_Field>(new test::ValueField(String(u"d"), kTypePicture, first)));

    smart_ptr<ValueList> values = GetNotBLOBValues(mTable);
    ASSERT_NE(nullptr, values);
    // Skipped fields keep their place as null, so an item's position is still its field number: c
    // is field 3 and item 3.
    ASSERT_EQ(4u, values->get_Count());
    EXPECT_EQ(first, values->get_ItemAt(1));
    EXPECT_EQ(nullptr, values->get_ItemAt(2));
    EXPECT_EQ(third, values->get_ItemAt(3));
    EXPECT_EQ(nullptr, values->get_ItemAt(4));

    // A table without fields gives null, not an empty list.
    EXPECT_EQ(nullptr, GetNotBLOBValues(smart_ptr<I_Table>(new test::RecordingTable())));
}

TEST_F(FactoriesTest, SerializablesAreTheValuesThemselves)
{
    smart_ptr<ValueList> values(new ValueList(10, true));
    values->AddItem(smart_ptr<I_Value>(new LongValue()));
    // A null item must stay in the result, or the third value would move to position 2.
    values->AddItem(nullptr);
    values->AddItem(smart_ptr<I_Value>(new LongValue()));

    auto serializables = GetSerializables(values);
    ASSERT_NE(nullptr, serializables);
    ASSERT_EQ(3u, serializables->get_Count());
    // Equal pointers show that the list refers to the original value and not to a copy of it.
    EXPECT_EQ(values->get_ItemAt(1)->QueryInterface(IID_I_Serializable), serializables->get_ItemAt(1).get());
    // The comparison above would also hold if both sides were null, so this check is needed beside
    // it.
    EXPECT_NE(nullptr, serializables->get_ItemAt(1));
    EXPECT_EQ(nullptr, serializables->get_ItemAt(2));
    EXPECT_EQ(values->get_ItemAt(3)->QueryInterface(IID_I_Serializable), serializables->get_ItemAt(3).get());

    // An empty list and a null one are both answered with null.
    EXPECT_EQ(nullptr, GetSerializables(smart_ptr<ValueList>(new ValueList(10, true))));
    EXPECT_EQ(nullptr, GetSerializables(nullptr));
}

// Files

class FactoriesFileTest : public FactoriesTest
{
protected:
    smart_ptr<I_Location> At(const std::string& path)
    {
        return smart_ptr<I_Location>(CreateDiskLocation(path.c_str()));
    }

    test::TempFolder mTemp;
};

TEST_F(FactoriesFileTest, CreateFileNeitherCreatesNorOpens)
{
    const std::string path = mTemp / "f.dat";
    smart_ptr<I_File> byText(CreateFile(path.c_str()));
    smart_ptr<I_File> byLocation(CreateFile(At(path)));
    const std::u16string wide(path.begin(), path.end());
    smart_ptr<I_File> byUnits(CreateFile(wide.c_str()));
    for (const smart_ptr<I_File>& file : {byText, byLocation, byUnits})
    {
        ASSERT_NE(nullptr, file);
        EXPECT_FALSE(file->get_IsOpen());
        EXPECT_EQ(path, std::string(file->get_Location()->get_Path()->getBufferA(nullptr)));
    }
    struct stat info;
    // stat must fail: making the file objects by any of the three overloads has left nothing on
    // the disk.
    EXPECT_NE(0, stat(path.c_str(), &info));
}

TEST_F(FactoriesFileTest, TextStreamStartsTheFileWithTheMark)
{
    // The inner scope releases the stream before the file is read back.
    const std::string path = mTemp / "t.txt";
    {
        smart_ptr<I_IStream> stream(CreateTextStream(At(path)));
        ASSERT_NE(nullptr, stream);
    }
    // FF FE is the UTF-16 little-endian byte order mark. It is written although no text was put
    // into the stream.
    EXPECT_EQ(std::string("\xFF\xFE", 2), test::ReadBytes(path));
}

TEST_F(FactoriesFileTest, TextFileInAMissingFolderThrowsAndReleasesTheFile)
{
    const smart_ptr<I_Location> location = At(mTemp / "missing/t.txt");
    // Counted before the call, so the final comparison shows whether a file object that survived
    // the exception still holds the location.
    const int32_t before = References(*location);
    try
    {
        CreateTextFile(location);
        ADD_FAILURE() << "no exception";
    }
    catch (const xOSFileError& error)
    {
        // The exception carries the system's errno value as its code, here for a parent folder
        // that does not exist.
        EXPECT_EQ(static_cast<uint32_t>(ENOENT), error.get_ErrorCode());
    }
    EXPECT_EQ(before, References(*location));
}

TEST_F(FactoriesFileTest, CreateFolderMakesAPrivateFolderInBothForms)
{
    const smart_ptr<I_Location> parent = At(mTemp.path());
    smart_ptr<I_Location> narrow = CreateFolder(parent, "eight");
    smart_ptr<I_Location> wide = CreateFolder(parent, u"sixteen");
    for (const std::string& name : {std::string("eight"), std::string("sixteen")})
    {
        SCOPED_TRACE(name);
        struct stat info;
        ASSERT_EQ(0, stat((mTemp / name).c_str(), &info));
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // The mask keeps the nine permission bits: full access for the owner and none for group or
        // others.
        EXPECT_EQ(0700u, info.st_mode & 0777u);
    }
    // The location returned for a newly made folder has no slash at its end, unlike the one from
    // the repeated call below.
    EXPECT_EQ(mTemp / "eight", std::string(narrow->get_Path()->getBufferA(nullptr)));
    EXPECT_EQ(mTemp / "sixteen", std::string(wide->get_Path()->getBufferA(nullptr)));

    // A folder already there is fine; its location then names it as a folder.
    smart_ptr<I_Location> again = CreateFolder(parent, "eight");
    EXPECT_EQ(mTemp / "eight/", std::string(again->get_Path()->getBufferA(nullptr)));
}

} // namespace
} // namespace qmx
