/*
 * Translates enumeration values to fixed texts and some texts back, using one small table per
 * enumeration. Each public function only chooses a table; TextOf and ValueOf scan it from the top
 * and stop at the first match. Values are compared as int32_t, so an enumerator without a row
 * simply comes out as null. The returned texts are string literals and must not be freed.
 */
#include "base/text/EnumNames.h"

#include <strings.h>

namespace qmx
{

namespace
{

struct EnumText
{
    int32_t value;
    const char* text;
};

// N is deduced from the table, so a row added to a table is searched without changing a count.
template <size_t N> const char* TextOf(const EnumText (&table)[N], int32_t value)
{
    for (const EnumText& row : table)
        if (row.value == value)
            return row.text;
    return nullptr;
}

// "kdmy" finds the row of "kDMY". Null and unknown texts both end at -1, so a caller can't tell
// them apart.
template <size_t N> int32_t ValueOf(const EnumText (&table)[N], const char* text)
{
    if (text)
        for (const EnumText& row : table)
            if (strcasecmp(row.text, text) == 0)
                return row.value;
    return -1;
}

const EnumText kDatabaseModes[] = {
    {kDscDatBlbInd, "kDscDatBlbInd"},       {kDsc_DatBlbInd, "kDsc_DatBlbInd"},   {kDsc_DatBlb_Ind, "kDsc_DatBlb_Ind"},
    {kDsc_Dat_Blb_Ind, "kDsc_Dat_Blb_Ind"}, {kDscDatBlb_Ind, "kDscDatBlb_Ind"},   {kDscDat_Blb_Ind, "kDscDat_Blb_Ind"},
    {kDscDatInd_Blb, "kDscDatInd_Blb"},     {kDsc_DatInd_Blb, "kDsc_DatInd_Blb"},
};

const EnumText kStorageTypes[] = {
    {kStorage_Default, "kStorage_Default"},
    {kStorage_Disk, "kStorage_Disk"},
    {kStorage_RAM, "kStorage_RAM"},
};

const EnumText kDateFormats[] = {
    {kMDY, "kMDY"},
    {kDMY, "kDMY"},
    {kYMD, "kYMD"},
};

// The texts leave out the "ColVal_" of the enumerators: "kPrimary" can be read back, while
// "kColVal_Primary" gives -1.
const EnumText kColAttribValues[] = {
    {kColVal_Default, "kDefault"},
    {kColVal_Primary, "kPrimary"},
    {kColVal_Secondary, "kSecondary"},
    {kColVal_Tertiary, "kTertiary"},
    {kColVal_Quaternary, "kQuaternary"},
    {kColVal_Identical, "kIdentical"},
    {kColVal_Off, "kOff"},
    {kColVal_On, "kOn"},
    {kColVal_Shifted, "kShifted"},
    {kColVal_NonIgnorable, "kNonIgnorable"},
    {kColVal_LowerFirst, "kLowerFirst"},
    {kColVal_UpperFirst, "kUpperFirst"},
};

// Two rows share one text, which works because this table is only searched by value; a search by
// text would always stop at kTblDefault.
const EnumText kTableKinds[] = {
    {kTblDefault, "kTblPermanent"},
    {kTblPermanent, "kTblPermanent"},
    {kTblSystem, "kTblSystem"},
    {kTblResultTable, "kTblResultTable"},
};

const EnumText kLinkTypes[] = {
    {0, "Many"},
    {1, "One"},
};

// The numbers of EOnDeletion and EOnUpdate are the same.
const EnumText kLinkRules[] = {
    {kOnDelete_SetNull, "SetNull"},
    {kOnDelete_Cascade, "Cascade"},
    {kOnDelete_Restrict, "Restrict"},
    {kOnDelete_Default, "Default"},
};

const EnumText kLinkKinds[] = {
    {kLinkKind_ObjectPtr, "ObjectPtr"},
    {kLinkKind_ObjectsPtr, "ObjectsPtr"},
    {kLinkKind_Binary, "BinaryLink"},
    {kLinkKind_OnValues, "RdbLink"},
};

} // namespace

const char* DatabaseMode2String(DbMode mode)
{
    return TextOf(kDatabaseModes, mode);
}

// An unknown text gives -1 cast to DbMode, a value no row holds, so test the result before using
// it as a mode.
DbMode String2DatabaseMode(const char* text)
{
    return static_cast<DbMode>(ValueOf(kDatabaseModes, text));
}

const char* StorageType2String(EStorageType type)
{
    return TextOf(kStorageTypes, type);
}

const char* DateFormat2String(EDateFormat format)
{
    return TextOf(kDateFormats, format);
}

// A text such as "kMYD" gives -1 too, since that order has no row.
EDateFormat String2DateFormat(const char* text)
{
    return static_cast<EDateFormat>(ValueOf(kDateFormats, text));
}

const char* ColAttribValue2String(UColAttributeValue value)
{
    return TextOf(kColAttribValues, value);
}

// Here -1 is also the value of kColVal_Default, so the result alone does not show whether the text
// was "kDefault" or unknown.
UColAttributeValue String2ColAttribValue(const char* text)
{
    return static_cast<UColAttributeValue>(ValueOf(kColAttribValues, text));
}

const char* TableKind2String(ETableKind kind)
{
    return TextOf(kTableKinds, kind);
}

const char* LinkType2String(uint16_t type)
{
    return TextOf(kLinkTypes, type);
}

const char* OnDelete2String(EOnDeletion rule)
{
    return TextOf(kLinkRules, rule);
}

// Sharing kLinkRules with OnDelete2String holds only while both enumerations number their rules
// alike.
const char* OnUpdate2String(EOnUpdate rule)
{
    return TextOf(kLinkRules, rule);
}

const char* LinkKind2String(ELinkKind kind)
{
    return TextOf(kLinkKinds, kind);
}

} // namespace qmx
