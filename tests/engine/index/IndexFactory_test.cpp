/*
 * Checks which index class the factory makes for each kind number and which of the arguments reach
 * it. Every call passes a style that asks for a word index and a converter, so a kind that should
 * ignore one of them shows it if it does not. The index must come back closed with its file still
 * empty; only then does the test create it and add a pair. Unknown kinds must give a null index.
 */
#include "engine/index/IndexFactory.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "base/io/Property.h"
#include "base/io/PropertyContainer.h"
#include "base/text/String.h"
#include "base/values/ValueFactory.h"
#include "base/values/Value_string.h"
#include "engine/index/I_Index.h"
#include "engine/index/Index_Byte.h"
#include "engine/index/Index_NotUnique.h"
#include "engine/index/Index_String.h"
#include "engine/index/Index_Unique.h"
#include "tests/engine/storage/StorageTestKit.h"
#include "tests/support/FakeIndexStyle.h"
#include "tests/support/TestConverter.h"
#include "tests/support/TestLocalizable.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace test
{
namespace
{

// A style that asks for a word index.
class WordStyle : public FakeIndexStyle
{
public:
    // `properties` is already constructed when this body runs, as members are initialised before
    // it.
    WordStyle() : FakeIndexStyle(u"words", 1)
    {
        properties->Add(smart_ptr<I_Property>(new PropertyBoolean(String("bywords"), true)));
    }

    void* QueryInterface(uint32_t id) const override
    {
        // The cast to the interface type has to come before the conversion to void*, because the
        // receiver can only cast back to the type that id stands for. Other ids are left to the
        // base style.
        if (id == IID_I_PropertyContainer)
            return static_cast<I_PropertyContainer*>(properties.get());
        return FakeIndexStyle::QueryInterface(id);
    }

    smart_ptr<PropertyContainer> properties{new PropertyContainer};
};

class IndexFactoryTest : public ::testing::Test
{
protected:
    // The members with initialisers are built before this body; the style is made only once the
    // services are installed.
    IndexFactoryTest()
    {
        InstallTestServices();
        style = new WordStyle;
    }

    // Passes the style and the converter for each kind, wanted or not. It uses the current `file`,
    // so replace that first to get an index over an empty one.
    smart_ptr<I_Index> Make(uint32_t kind, const smart_ptr<I_Value>& value)
    {
        return CreateIndex(kind, smart_ptr<const I_Value>(value.get()), smart_ptr<I_File>(file.get()),
                           String("index_7"), smart_ptr<I_IndexStyle>(style.get()), &converter);
    }

    smart_ptr<I_Value> Text() const
    {
        return smart_ptr<I_Value>(new Value_string(40, smart_ptr<I_Localizable>(localizable.get())));
    }

    smart_ptr<RecordingFile> file{new RecordingFile};
    smart_ptr<WordStyle> style;
    TestConverter converter;
    smart_ptr<TestLocalizable> localizable{new TestLocalizable};
};

TEST_F(IndexFactoryTest, UnknownKindsMakeNoIndex)
{
    // Includes 0 and the largest 32-bit number. The result is a null pointer, not an error.
    for (uint32_t kind : {0u, 6u, 7u, 0xFFFFFFFFu})
    {
        EXPECT_FALSE(Make(kind, smart_ptr<I_Value>(CreateValueLong()))) << kind;
    }
}

// Only the text kinds take the style (here: a word index) and only the kinds of the
// non-unique family the converter.
TEST_F(IndexFactoryTest, EachKindMakesItsIndexNeitherCreatedNorOpened)
{
    // The check for kIndexKind_NotUnique also rules out Index_String, so a text index made in its
    // place would not pass. Both text kinds give an Index_String and differ only in being unique.
    const struct
    {
        uint32_t kind;
        smart_ptr<I_Value> value;
        bool (*isKind)(I_Index*);
        bool unique;
        bool byWords;
        bool converted;
    } cases[] = {
        {kIndexKind_Byte, smart_ptr<I_Value>(CreateValueByte()),
         [](I_Index* i) { return dynamic_cast<Index_Byte*>(i) != nullptr; }, false, false, false},
        {kIndexKind_Unique, smart_ptr<I_Value>(CreateValueLong()),
         [](I_Index* i) { return dynamic_cast<Index_Unique*>(i) != nullptr; }, true, false, false},
        {kIndexKind_NotUnique, smart_ptr<I_Value>(CreateValueLong()),
         [](I_Index* i) { return dynamic_cast<Index_NotUnique*>(i) && !dynamic_cast<Index_String*>(i); }, false, false,
         true},
        {kIndexKind_String, Text(), [](I_Index* i) { return dynamic_cast<Index_String*>(i) != nullptr; }, false, true,
         true},
        {kIndexKind_UniqueString, Text(), [](I_Index* i) { return dynamic_cast<Index_String*>(i) != nullptr; }, true,
         true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // A new file for each row, since the previous row created its index in the old one and the
        // size check below needs an empty file.
        file = new RecordingFile;
        const smart_ptr<I_Index> index = Make(c.kind, c.value);
        ASSERT_TRUE(index);
        EXPECT_TRUE(c.isKind(index.get()));
        EXPECT_EQ(c.unique, index->get_IsUnique());
        EXPECT_FALSE(index->get_IsOpen());
        EXPECT_EQ(0u, file->get_Size());
        EXPECT_EQ(String("index_7"), index->get_Name());
        EXPECT_EQ(c.value->get_Type(), index->get_BaseValue()->get_Type());
        // The word setting and the converter are read through Index_Imp. The cast is to a
        // reference, so an index of another base would throw std::bad_cast here.
        Index_Imp& imp = dynamic_cast<Index_Imp&>(*index);
        EXPECT_EQ(c.byWords, imp.get_IndexByWords());
        // Compares addresses: the index must hold this very converter, or none at all.
        EXPECT_EQ(c.converted ? &converter : nullptr, imp.get_Converter());

        // Shows that what the factory returned works once created. The value is added as it was
        // made, with nothing put into it, and still counts as one record, in the word indexes too.
        index->Create();
        index->AddPair(c.value, 3);
        EXPECT_EQ(1u, index->get_RecordCount());
    }
}

} // namespace
} // namespace test
} // namespace qmx
