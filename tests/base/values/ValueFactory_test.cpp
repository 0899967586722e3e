/*
 * Checks the registry that maps type codes to factory functions, and then the factory functions
 * themselves. The registry tests go through internal::CreateValue and its shorthands, which look
 * the code up in gValueFactory, call the factory found there and apply the nullable and remote
 * settings. gValueFactory is shared by the whole process, so their fixture saves it before
 * changing it and puts it back afterwards. The factory tests call the functions directly, need no
 * registered codes, and check the defaults used when an argument pointer is null.
 */
#include "base/values/ValueFactory.h"

#include <cstdint>
#include <map>

#include <gtest/gtest.h>

#include "base/values/DTFormat.h"
#include "base/values/I_ValueApproximate.h"
#include "base/values/I_ValueDate.h"
#include "base/values/TypeCodes.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

// Bit 0 of the flags argument; the other bits do not influence nullability, as the test with
// 0xFFFE and 0xFFFF shows.
constexpr uint16_t kNullableFlag = 1;

// Every test starts from the standard registry and leaves the registry as it found it.
class ValueRegistry_Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        // The copy has to be taken before the registration below; taken after it, TearDown would
        // put the standard entries back as if they had been there before the test.
        mSaved = gValueFactory;
        internal::RegisterStandardValues();
    }
    void TearDown() override { gValueFactory = mSaved; }

    // A plain map holds the saved entries, so gValueFactory must be assignable to a std::map and
    // from one; TearDown depends on the second direction.
    std::map<uint32_t, ValueFactory> mSaved;
};

// Ignores its arguments and makes a Long, so the reported type tells which factory ran: kTypeLong
// under a code that is not Long's means this one was called.
I_Value* OtherFactory(bool, const void*, const void*)
{
    return CreateValueLong(false, nullptr, nullptr);
}

TEST_F(ValueRegistry_Test, NothingIsMadeBeforeTheStandardValuesAreRegistered)
{
    // SetUp has already registered the standard values, so the empty state must be made here
    // first.
    gValueFactory.clear();
    for (uint32_t code = 0; code <= 33; ++code)
        EXPECT_EQ(internal::CreateValue(code, 0), nullptr) << code;
    internal::RegisterStandardValues();
    // One entry for each row of the table in the next test, including the codes that share a value
    // class with another code.
    EXPECT_EQ(gValueFactory.size(), 25u);
}

// Registry code, the type the value reports, whether a value made without the
// nullable flag is nullable anyway.
struct RegistryRow
{
    uint32_t code;
    uint32_t reports;
    // When true, the value made with flags 0 is expected to be null as well, because a new
    // nullable value starts as null.
    bool alwaysNullable;
};

TEST_F(ValueRegistry_Test, EachCodeMakesTheValueOfItsClass)
{
    // Where the first two numbers differ, the code is served by the class of another code: 20 and
    // 24 report 19, 23, 25 and 28 report 9, and 29 reports 11. Code that needs the registered code
    // back cannot get it from get_Type().
    const RegistryRow rows[] = {
        {2, 2, false},   {3, 3, false},   {4, 4, false},   {5, 5, false},   {6, 6, false},
        {7, 7, false},   {8, 8, false},   {9, 9, false},   {10, 10, false}, {11, 11, false},
        {12, 12, false}, {13, 13, false}, {16, 16, false}, {17, 17, false}, {18, 18, false},
        {19, 19, false}, {20, 19, false}, {21, 21, false}, {22, 22, false}, {23, 9, true},
        {24, 19, true},  {25, 9, true},   {28, 9, false},  {29, 11, false}, {30, 30, false},
    };
    for (const RegistryRow& row : rows)
    {
        smart_ptr<I_Value> plain(internal::CreateValue(row.code, 0));
        ASSERT_TRUE(plain) << row.code;
        EXPECT_EQ(plain->get_Type(), row.reports) << row.code;
        EXPECT_EQ(plain->get_IsNullable(), row.alwaysNullable) << row.code;
        EXPECT_EQ(plain->get_IsNull(), row.alwaysNullable) << row.code;
        EXPECT_FALSE(plain->get_IsRemote()) << row.code;

        smart_ptr<I_Value> nullable(internal::CreateValue(row.code, kNullableFlag));
        ASSERT_TRUE(nullable) << row.code;
        EXPECT_EQ(nullable->get_Type(), row.reports) << row.code;
        EXPECT_TRUE(nullable->get_IsNullable()) << row.code;
        EXPECT_TRUE(nullable->get_IsNull()) << row.code;
    }
    // These are the gaps between the standard codes (14, 15, 26, 27) and codes on either side of
    // them. An unknown code gives a null pointer rather than a default value, so callers must test
    // the result.
    for (uint32_t code : {0u, 1u, 14u, 15u, 26u, 27u, 31u, 32u, 33u, 1000u})
        EXPECT_EQ(internal::CreateValue(code, kNullableFlag), nullptr) << code;
}

TEST_F(ValueRegistry_Test, TheFirstRegistrationOfACodeStays)
{
    // A taken code makes RegisterValue return false and keeps the earlier factory; had
    // OtherFactory replaced it, the value below would report kTypeLong.
    EXPECT_FALSE(RegisterValue(kTypeBoolean, OtherFactory));
    smart_ptr<I_Value> value(internal::CreateValue(kTypeBoolean, 0));
    EXPECT_EQ(value->get_Type(), kTypeBoolean);

    // A second standard registration changes nothing either.
    internal::RegisterStandardValues();
    // Comparing the function's address shows that the entry itself is unchanged, without making a
    // value.
    EXPECT_EQ(gValueFactory.at(kTypeBoolean), &CreateValueBoolean);

    // A code of its own can be added by a plug-in.
    EXPECT_TRUE(RegisterValue(40, OtherFactory));
    smart_ptr<I_Value> plugin(internal::CreateValue(40, 0));
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->get_Type(), kTypeLong);
}

// Codes of the table read by index and codes kept beside it answer alike.
TEST_F(ValueRegistry_Test, CodesBelowAndBeyondTheDirectTableRegisterAndLeaveAlike)
{
    // Later counts are relative to this size, so they hold even if the standard set grows.
    const size_t standard = gValueFactory.size();
    for (uint32_t code : {40u, 63u, 64u, 1000u})
    {
        EXPECT_EQ(gValueFactory.count(code), 0u) << code;
        EXPECT_TRUE(RegisterValue(code, OtherFactory)) << code;
        // The second attempt uses a different factory on purpose: the kTypeLong reported below
        // proves that the refused call did not overwrite the first.
        EXPECT_FALSE(RegisterValue(code, CreateValueBoolean)) << code;
        smart_ptr<I_Value> made(internal::CreateValue(code, 0));
        ASSERT_TRUE(made) << code;
        EXPECT_EQ(made->get_Type(), kTypeLong) << code;
    }
    EXPECT_EQ(gValueFactory.size(), standard + 4);
    // An independent snapshot: the erasures below change only the live registry, which lets the
    // copy bring the erased codes back at the end.
    const std::map<uint32_t, ValueFactory> copy = gValueFactory;
    EXPECT_EQ(copy.size(), standard + 4);
    EXPECT_EQ(copy.at(1000), &OtherFactory);
    EXPECT_EQ(copy.at(kTypeVarChar), &CreateValueVarChar);

    EXPECT_EQ(gValueFactory.erase(64), 1u);
    EXPECT_EQ(gValueFactory.erase(40), 1u);
    // Erasing a code that is already gone returns 0 and leaves the size alone, so four codes added
    // and two removed give standard + 2.
    EXPECT_EQ(gValueFactory.erase(40), 0u);
    EXPECT_EQ(internal::CreateValue(64, 0), nullptr);
    EXPECT_EQ(internal::CreateValue(40, 0), nullptr);
    EXPECT_EQ(gValueFactory.size(), standard + 2);

    // Assignment replaces the content, so 40 and 64 return and the size is standard + 4 again.
    // TearDown restores the registry in the same way.
    gValueFactory = copy;
    EXPECT_EQ(gValueFactory.size(), standard + 4);
    EXPECT_EQ(gValueFactory.at(64), &OtherFactory);
}

TEST_F(ValueRegistry_Test, OnlyBitZeroOfTheFlagsMattersAndRemoteIsSet)
{
    // 0xFFFE sets every bit of a 16-bit flags word except bit 0, so the value must not be
    // nullable; 0xFFFF adds bit 0 and the value starts as null.
    smart_ptr<I_Value> otherBits(internal::CreateValue(kTypeLong, 0xFFFE));
    EXPECT_FALSE(otherBits->get_IsNullable());
    smart_ptr<I_Value> allBits(internal::CreateValue(kTypeLong, 0xFFFF));
    EXPECT_TRUE(allBits->get_IsNullable());
    EXPECT_TRUE(allBits->get_IsNull());

    smart_ptr<I_Value> remote(internal::CreateValue(kTypeDate, 0, nullptr, nullptr, true));
    EXPECT_TRUE(remote->get_IsRemote());
    smart_ptr<I_Value> local(internal::CreateValue(kTypeDate, 0, nullptr, nullptr, false));
    EXPECT_FALSE(local->get_IsRemote());
}

TEST_F(ValueRegistry_Test, TextShorthandsPassTheirMaximumAndLocalizable)
{
    // The final true arrives as the remote mark, which the last check of this group reads back.
    smart_ptr<I_Value> text(internal::CreateValue_String(0, 7, nullptr, true));
    EXPECT_EQ(text->get_Type(), kTypeString);
    EXPECT_EQ(text->get_MaxChars(), 7u);
    EXPECT_FALSE(text->get_IsNullable());
    EXPECT_TRUE(text->get_IsRemote());

    smart_ptr<I_Value> varChar(internal::CreateValue_VarChar(kNullableFlag, 300, nullptr));
    EXPECT_EQ(varChar->get_MaxChars(), 300u);
    EXPECT_TRUE(varChar->get_IsNull());

    // This shorthand takes no maximum, so the text factory's default of 128 applies. The value is
    // null although the flags are 0, since a Text value is nullable whatever the flag says.
    smart_ptr<I_Value> longText(internal::CreateValue_Text(0, nullptr));
    EXPECT_EQ(longText->get_Type(), kTypeString);
    EXPECT_EQ(longText->get_MaxChars(), 128u);
    EXPECT_TRUE(longText->get_IsNull());
}

// A received value takes the announced length as its room where its type has one,
// and a BLOB or Picture value, whose own class holds no data, becomes a byte string.
TEST_F(ValueRegistry_Test, ReceivedValuesGetTheirRoomAndBlobsBecomeByteStrings)
{
    // The announced type and the made type differ for the text codes, which end up as kTypeString,
    // and for BLOB and Picture. For example, a BLOB announced with 5000 bytes becomes a
    // kTypeVarBinary value with 5000 allocated.
    const struct
    {
        uint32_t announced;
        uint32_t made;
        uint32_t room; // get_MaxChars for texts, get_Allocated for bytes
    } cases[] = {
        {kTypeVarChar, kTypeString, 2500}, {kTypeString, kTypeString, 30},     {kTypeText, kTypeString, 700},
        {kTypeVarBinary, kTypeVarBinary, 9}, {kTypeBLOB, kTypeVarBinary, 5000}, {kTypePicture, kTypeVarBinary, 12},
        {kTypeLong, kTypeLong, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.announced);
        smart_ptr<I_Value> value(internal::CreateReceivedValue(c.announced, kNullableFlag, c.room, nullptr, true));
        ASSERT_TRUE(value);
        EXPECT_EQ(c.made, value->get_Type());
        EXPECT_TRUE(value->get_IsRemote());
        EXPECT_TRUE(value->get_IsNull());
        // Room is reported by a different getter for each category. A Long has no variable room,
        // so it passes neither branch and its 0 is not compared.
        if (value->get_Category() == kCategoryString)
        {
            EXPECT_EQ(c.room, value->get_MaxChars());
        }
        else if (value->get_Category() == kCategoryBinary)
        {
            EXPECT_EQ(c.room, value->get_Allocated());
        }
    }
    // An announced code without a factory gives a null pointer here too, whatever length came with
    // it.
    EXPECT_EQ(nullptr, internal::CreateReceivedValue(99, 0, 4, nullptr, true));
}

// Leaves gValueFactory alone: these tests call the factories by name, so neither registration nor
// restoring is needed.
class ValueFactory_Test : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }
};

TEST_F(ValueFactory_Test, TextFactoriesTakeTheirDefaults)
{
    struct Row
    {
        ValueFactory factory;
        bool nullable;
        uint32_t maxChars;
        bool isNull;
    };
    // With null arguments the maximum is 20 for String, 2044 for VarChar and 128 for Text. Text is
    // the one that is null even when nullable is false.
    const Row rows[] = {
        {CreateValueString, false, 20, false},    {CreateValueString, true, 20, true},
        {CreateValueVarChar, false, 2044, false}, {CreateValueVarChar, true, 2044, true},
        {CreateValueText, false, 128, true},      {CreateValueText, true, 128, true},
    };
    for (const Row& row : rows)
    {
        smart_ptr<I_Value> value(row.factory(row.nullable, nullptr, nullptr));
        EXPECT_EQ(value->get_Type(), kTypeString);
        EXPECT_EQ(value->get_MaxChars(), row.maxChars);
        EXPECT_EQ(value->get_IsNull(), row.isNull);
        EXPECT_EQ(value->get_Length(), 0u);
        EXPECT_EQ(value->get_String(-1).length(), 0);
    }

    // The factories take const void*, so the compiler cannot check what is passed. The variable
    // must have the type the factory reads: here a 32-bit count of characters, for the approximate
    // types 16-bit numbers.
    const int32_t chars = 5;
    smart_ptr<I_Value> shortText(CreateValueString(false, &chars, nullptr));
    EXPECT_EQ(shortText->get_MaxChars(), 5u);
    const int32_t room = 300;
    smart_ptr<I_Value> text(CreateValueText(false, &room, nullptr));
    EXPECT_EQ(text->get_MaxChars(), 300u);
    EXPECT_TRUE(text->get_IsNull());
}

TEST_F(ValueFactory_Test, ApproximateFactoriesTakePrecisionAndScale)
{
    struct Row
    {
        ValueFactory factory;
        bool nullable;
        const uint16_t* precision;
        const uint16_t* scale;
        uint32_t type;
        uint16_t wantPrecision;
        uint16_t wantScale;
    };
    const uint16_t ten = 10;
    const uint16_t two = 2;
    // Each argument falls back to its own default independently: a Double given only precision 10
    // keeps scale 6, and a Float given only scale 2 keeps precision 6.
    const Row rows[] = {
        {CreateValueDouble, true, nullptr, nullptr, kTypeDouble, 15, 6},
        {CreateValueDouble, true, &ten, &two, kTypeDouble, 10, 2},
        {CreateValueDouble, false, &ten, nullptr, kTypeDouble, 10, 6},
        {CreateValueFloat, false, nullptr, nullptr, kTypeFloat, 6, 5},
        {CreateValueFloat, true, nullptr, &two, kTypeFloat, 6, 2},
    };
    for (const Row& row : rows)
    {
        smart_ptr<I_Value> value(row.factory(row.nullable, row.precision, row.scale));
        EXPECT_EQ(value->get_Type(), row.type);
        EXPECT_EQ(value->get_IsNull(), row.nullable);
        EXPECT_EQ(value->get_Double(), 0.0);
        // Precision and scale are not read through I_Value but through this second interface, and
        // the pointer is tested before use.
        smart_ptr<I_ValueApproximate> approximate(value.get());
        ASSERT_TRUE(approximate);
        EXPECT_EQ(approximate->get_Precision(), row.wantPrecision);
        EXPECT_EQ(approximate->get_Scale(), row.wantScale);
    }
}

TEST_F(ValueFactory_Test, BinaryFactoriesTakeTheirSize)
{
    struct Row
    {
        ValueFactory factory;
        bool nullable;
        const uint32_t* size;
        uint32_t type;
        uint32_t allocated;
        uint32_t storage;
    };
    const uint32_t eight = 8;
    // A fixed binary needs two bytes of storage beyond its allocated size, so 8 gives 10 and 0
    // gives 2, while a variable one reports just its size. The length stays 0 in both, since
    // allocating does not fill.
    const Row rows[] = {
        {CreateValueFixedBinary, true, &eight, kTypeFixedBinary, 8, 10},
        {CreateValueFixedBinary, false, &eight, kTypeFixedBinary, 8, 10},
        {CreateValueVarBinary, true, &eight, kTypeVarBinary, 8, 8},
        // No size argument: no buffer, instead of a read through a null pointer.
        {CreateValueFixedBinary, true, nullptr, kTypeFixedBinary, 0, 2},
        {CreateValueVarBinary, false, nullptr, kTypeVarBinary, 0, 0},
    };
    for (const Row& row : rows)
    {
        smart_ptr<I_Value> value(row.factory(row.nullable, row.size, nullptr));
        EXPECT_EQ(value->get_Type(), row.type);
        EXPECT_EQ(value->get_IsNull(), row.nullable);
        EXPECT_EQ(value->get_Allocated(), row.allocated);
        EXPECT_EQ(value->get_StorageSize(), row.storage);
        EXPECT_EQ(value->get_Length(), 0u);
    }
}

TEST_F(ValueFactory_Test, BlobAndPictureAreNullUnsignedLongsWhateverTheArguments)
{
    const uint32_t size = 64;
    // Neither the nullable argument nor the size of 64 has an effect: even with false the value is
    // nullable, null and reports kTypeULong.
    for (ValueFactory factory : {CreateValueBLOB, CreateValuePicture})
    {
        for (bool nullable : {false, true})
        {
            smart_ptr<I_Value> value(factory(nullable, &size, &size));
            EXPECT_EQ(value->get_Type(), kTypeULong);
            EXPECT_TRUE(value->get_IsNullable());
            EXPECT_TRUE(value->get_IsNull());
        }
    }
}

TEST_F(ValueFactory_Test, DateValuesKeepAGivenFormatOrOwnOne)
{
    // Declared before the values because a value keeps the address of the format it is given, as
    // the get_DTFormat() check shows; the format must outlive them.
    DTFormat format;
    format.DateFormat = kYMD;
    for (ValueFactory factory : {CreateValueDate, CreateValueTime, CreateValueDateTime})
    {
        smart_ptr<I_Value> given(factory(false, &format, nullptr));
        smart_ptr<I_Value> own(factory(true, nullptr, nullptr));
        EXPECT_FALSE(given->get_IsNull());
        EXPECT_EQ(given->get_LLong(), 0);
        EXPECT_TRUE(own->get_IsNull());
    }
    // The inner smart_ptr is a temporary that holds the new value until the end of the statement;
    // by then the outer pointer has its own reference, so the value survives.
    smart_ptr<I_ValueDate> given(smart_ptr<I_Value>(CreateValueDate(false, &format, nullptr)).get());
    EXPECT_EQ(given->get_DTFormat(), &format);
    smart_ptr<I_ValueDate> own(smart_ptr<I_Value>(CreateValueDate(false, nullptr, nullptr)).get());
    ASSERT_NE(own->get_DTFormat(), nullptr);
    EXPECT_NE(own->get_DTFormat(), &format);
}

TEST_F(ValueFactory_Test, NumericFactoriesMakeZeroOfTheirCode)
{
    // The expected codes are written as numbers, so a changed type constant would show up here as
    // well.
    const std::pair<ValueFactory, uint32_t> rows[] = {
        {CreateValueBoolean, 2}, {CreateValueByte, 3},    {CreateValueShort, 4},      {CreateValueUShort, 5},
        {CreateValueMedium, 6},  {CreateValueUMedium, 7}, {CreateValueLong, 8},       {CreateValueULong, 9},
        {CreateValueLLong, 10},  {CreateValueULLong, 11}, {CreateValueObjectPtr, 30},
    };
    for (const auto& row : rows)
    {
        smart_ptr<I_Value> value(row.first(false, nullptr, nullptr));
        EXPECT_EQ(value->get_Type(), row.second);
        EXPECT_FALSE(value->get_IsNull());
        EXPECT_EQ(value->get_LLong(), 0);
        smart_ptr<I_Value> nullable(row.first(true, nullptr, nullptr));
        EXPECT_EQ(nullable->get_Type(), row.second);
        EXPECT_TRUE(nullable->get_IsNull());
    }
}

TEST_F(ValueFactory_Test, ANewValueHasNoReference)
{
    for (ValueFactory factory : {CreateValueLong, CreateValueString, CreateValueDouble, CreateValueDate,
                                 CreateValueText, CreateValueFixedBinary})
    {
        // Held as a raw pointer because a smart_ptr would take a reference and hide the starting
        // count. AddRef returning 1 shows that the count began at 0, so whoever calls a factory
        // must take the first reference.
        I_Value* value = factory(true, nullptr, nullptr);
        EXPECT_EQ(value->AddRef(), 1);
        EXPECT_EQ(value->Release(), 0);
    }
}

} // namespace
} // namespace qmx
