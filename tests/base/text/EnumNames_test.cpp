/*
 * Pins the texts of the database enums in both directions. The functions from value to text answer
 * null where a value has no text, and those from text to value answer -1 where a text is unknown.
 * Tables of calls and expected answers cover chosen values, and a last test feeds the printed
 * texts back into the readers. A changed enum number or spelling therefore fails here.
 */
#include "base/text/EnumNames.h"

#include <string>

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

// Answers of a "2String" function, compared with the fixed texts (null: no text).
struct TextCase
{
    const char* function;
    const char* actual;
    const char* expected;
};

// Walks a half-open range, so a table of any length fits. A null expectation is compared as a
// pointer, which keeps "no text" apart from an empty text.
void ExpectTexts(const TextCase* begin, const TextCase* end)
{
    for (const TextCase* c = begin; c != end; ++c)
    {
        SCOPED_TRACE(c->function);
        if (c->expected)
            EXPECT_STREQ(c->actual, c->expected);
        else
            EXPECT_EQ(c->actual, nullptr);
    }
}

// The rows probe values on both sides of a border, such as modes 0 and 9 around the valid 1 to 8,
// and holes inside a range, such as collation 4. Having an enumerator does not imply having a
// text: kMYD, kYDM and kLinkKind_Predicate give null. Table kinds 0 and 1 share one text, so that
// text alone does not tell which of the two was printed.
TEST(EnumNames, ValuesPrintAsTheirFixedTexts)
{
    // All calls run while the table is being built and the pointers are read only afterwards. The
    // functions must therefore return texts that stay valid and unchanged through later calls; one
    // shared buffer would make the earlier rows show the last text.
    const TextCase cases[] = {
        {"mode 1", DatabaseMode2String(kDscDatBlbInd), "kDscDatBlbInd"},
        {"mode 2", DatabaseMode2String(kDsc_DatBlbInd), "kDsc_DatBlbInd"},
        {"mode 3", DatabaseMode2String(kDsc_DatBlb_Ind), "kDsc_DatBlb_Ind"},
        {"mode 4", DatabaseMode2String(kDsc_Dat_Blb_Ind), "kDsc_Dat_Blb_Ind"},
        {"mode 5", DatabaseMode2String(kDscDatBlb_Ind), "kDscDatBlb_Ind"},
        {"mode 6", DatabaseMode2String(kDscDat_Blb_Ind), "kDscDat_Blb_Ind"},
        {"mode 7", DatabaseMode2String(kDscDatInd_Blb), "kDscDatInd_Blb"},
        {"mode 8", DatabaseMode2String(kDsc_DatInd_Blb), "kDsc_DatInd_Blb"},
        {"mode 0", DatabaseMode2String(DbMode(0)), nullptr},
        {"mode 9", DatabaseMode2String(DbMode(9)), nullptr},
        {"storage 0", StorageType2String(kStorage_Default), "kStorage_Default"},
        {"storage 1", StorageType2String(kStorage_Disk), "kStorage_Disk"},
        {"storage 2", StorageType2String(kStorage_RAM), "kStorage_RAM"},
        {"storage 3", StorageType2String(EStorageType(3)), nullptr},
        {"date 0", DateFormat2String(kMDY), "kMDY"},
        {"date 1", DateFormat2String(kDMY), "kDMY"},
        {"date 2", DateFormat2String(kYMD), "kYMD"},
        {"date 3", DateFormat2String(kMYD), nullptr},
        {"date 5", DateFormat2String(kYDM), nullptr},
        {"collation -1", ColAttribValue2String(kColVal_Default), "kDefault"},
        {"collation 0", ColAttribValue2String(kColVal_Primary), "kPrimary"},
        {"collation 3", ColAttribValue2String(kColVal_Quaternary), "kQuaternary"},
        {"collation 4", ColAttribValue2String(UColAttributeValue(4)), nullptr},
        {"collation 15", ColAttribValue2String(kColVal_Identical), "kIdentical"},
        {"collation 17", ColAttribValue2String(kColVal_On), "kOn"},
        {"collation 21", ColAttribValue2String(kColVal_NonIgnorable), "kNonIgnorable"},
        {"collation 25", ColAttribValue2String(kColVal_UpperFirst), "kUpperFirst"},
        {"collation 26", ColAttribValue2String(UColAttributeValue(26)), nullptr},
        {"table 0", TableKind2String(ETableKind(0)), "kTblPermanent"},
        {"table 1", TableKind2String(ETableKind(1)), "kTblPermanent"},
        {"table 2", TableKind2String(kTblSystem), "kTblSystem"},
        {"table 3", TableKind2String(kTblResultTable), "kTblResultTable"},
        {"table 4", TableKind2String(ETableKind(4)), nullptr},
        {"side 0", LinkType2String(0), "Many"},
        {"side 1", LinkType2String(1), "One"},
        {"side 2", LinkType2String(2), nullptr},
        {"delete 0", OnDelete2String(EOnDeletion(0)), nullptr},
        {"delete 1", OnDelete2String(kOnDelete_SetNull), "SetNull"},
        {"delete 3", OnDelete2String(kOnDelete_Restrict), "Restrict"},
        {"update 2", OnUpdate2String(kOnUpdate_Cascade), "Cascade"},
        {"update 4", OnUpdate2String(kOnUpdate_Default), "Default"},
        {"update 5", OnUpdate2String(EOnUpdate(5)), nullptr},
        {"kind 0", LinkKind2String(kLinkKind_ObjectPtr), "ObjectPtr"},
        {"kind 1", LinkKind2String(kLinkKind_ObjectsPtr), "ObjectsPtr"},
        {"kind 2", LinkKind2String(kLinkKind_Binary), "BinaryLink"},
        {"kind 3", LinkKind2String(kLinkKind_OnValues), "RdbLink"},
        {"kind 4", LinkKind2String(kLinkKind_Predicate), nullptr},
    };
    ExpectTexts(std::begin(cases), std::end(cases));
}

// Letter case is ignored, but the whole text must match: "KON" gives 17, while "kOnn", which only
// begins like a known text, gives -1. Null and empty texts also give -1.
TEST(EnumNames, TextsReadBackIgnoringCase)
{
    // For collation values -1 has two meanings: it is the value of kDefault and also the answer
    // for an unknown text. A caller cannot tell the two apart from the result.
    struct Case
    {
        const char* text;
        int32_t actual;
        int32_t expected;
    };
    const Case cases[] = {
        {"kmdy", String2DateFormat("kmdy"), 0},
        {"KYMD", String2DateFormat("KYMD"), 2},
        {"kMYD has no text", String2DateFormat("kMYD"), -1},
        {"null date", String2DateFormat(nullptr), -1},
        {"KON", String2ColAttribValue("KON"), 17},
        {"kLowerFirst", String2ColAttribValue("klowerfirst"), 24},
        {"kDefault", String2ColAttribValue("kDefault"), -1},
        {"unknown collation", String2ColAttribValue("kOnn"), -1},
        {"null mode", String2DatabaseMode(nullptr), -1},
        {"kdsc_dat_blb_ind", String2DatabaseMode("kdsc_dat_blb_ind"), 4},
        {"KDSC_DATIND_BLB", String2DatabaseMode("KDSC_DATIND_BLB"), 8},
        {"empty mode", String2DatabaseMode(""), -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.actual, c.expected);
    }
}

// Every text of the two-way tables reads back as its own value.
TEST(EnumNames, TwoWayTablesRoundTrip)
{
    for (int32_t mode = 1; mode <= 8; ++mode)
        EXPECT_EQ(String2DatabaseMode(DatabaseMode2String(DbMode(mode))), mode);
    // Stops at 2 because formats 3 and 5 have no text to read back.
    for (int32_t format = 0; format <= 2; ++format)
        EXPECT_EQ(String2DateFormat(DateFormat2String(EDateFormat(format))), format);
    // Starts at -1, the number of kColVal_Default, and ends at 25, the number of
    // kColVal_UpperFirst.
    for (int32_t value = -1; value <= 25; ++value)
    {
        // The numbers are not contiguous. A value without a text, such as 4, answers null and is
        // skipped, since there is nothing to read back.
        if (const char* text = ColAttribValue2String(UColAttributeValue(value)))
        {
            EXPECT_EQ(String2ColAttribValue(text), value) << text;
        }
    }
}

} // namespace
} // namespace qmx
