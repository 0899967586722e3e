/*
 * Writes a table's description and records as XML and feeds both back into a table while a dump is
 * loaded. On writing, the table prints its own elements and leaves the fields to
 * Dumpable_XML_Field objects that share its dumper. On loading, a FieldDesc passes control to a
 * field handler until its end tag; inside a Record each f element ends in LoadValueToField, and
 * the end of Record adds the row. sToken carries the open element between the parser's calls.
 * PrepareCorrection has to run before records are read, since former record ids go into the
 * temporary fields it creates.
 */
#include "engine/exchange/dump/Dumpable_XML_Table.h"

#include <memory>

#include "base/object/I_Link.h"
#include "base/object/I_TypedFields.h"
#include "base/text/HexDump.h"
#include "base/text/I_Localizable.h"
#include "base/values/ExchangeText.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/exchange/dump/Dumpable_XML_Field.h"
#include "engine/exchange/dump/Dumper_XML.h"
#include "engine/exchange/dump/XmlText.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_SchemaStorable.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/fields/TmpFields.h"
#include "engine/schema/tables/IdentityField.h"

namespace qmx
{

namespace
{

// LocaleName to StorageEncoding must stay consecutive, because OnText tests them as a range and
// OnEnd computes an index from Strength, CaseFirst and CaseLevel.
enum ETableToken : int32_t
{
    kBaseObjectDesc = 1,
    kBaseObjectData = 2,
    kFieldCount = 3,
    kFieldDesc = 4,
    kCount = 5,
    kRecord = 6,
    kValue = 7,
    kLocaleInfo = 8,
    kLocaleName = 9,
    kStrength = 10,
    kCaseFirst = 11,
    kCaseLevel = 12,
    kIOEncoding = 13,
    kStorageEncoding = 14,
    kCustomProperty = 15
};

constexpr EValueAccess kAccessFill = static_cast<EValueAccess>(1);
constexpr EValueAccess kAccessBlank = static_cast<EValueAccess>(2);
constexpr int32_t kKindPermanent = 0;
constexpr int32_t kKindSystem = 2;

bool IsBlobType(uint32_t type)
{
    return type == 23 || (type >= 25 && type <= 27);
}

// The table's own RecID field carries the record's former RecID; a user field of
// type RecID is a value like any other.
bool IsOwnRecID(const I_FieldEx& field)
{
    return field.get_Name().caseCompare("RecID") == 0;
}

bool IsSpace(UChar unit)
{
    return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r';
}

// The bytes of hexadecimal text, freed by the holder.
std::unique_ptr<uint8_t[]> BytesOf(const String& text, uint32_t& count)
{
    count = static_cast<uint32_t>(text.length());
    if (count == 0)
        return nullptr;
    // count goes in as the length of the text and comes back as the number of bytes: "4A6F" enters
    // as 4 and leaves as 2. When there are no bytes the pointer is null and count is 0, so callers
    // can pass the two on together.
    std::unique_ptr<uint8_t[]> bytes(DataFromHexString(text.c_str(), count));
    if (!bytes)
        count = 0;
    return bytes;
}

} // namespace

int32_t Dumpable_XML_Table::sToken = 0;

Dumpable_XML_Table::Dumpable_XML_Table(smart_ptr<I_TableEx> table) : mTable(std::move(table))
{
    if (mTable)
        mLocalizable = static_cast<I_Localizable*>(mTable->QueryInterface(IID_I_Localizable));
}

Dumpable_XML_Table::~Dumpable_XML_Table() = default;

String Dumpable_XML_Table::Describe() const
{
    String text("table \"");
    text += mTable->get_Name();
    text += "\"";
    return text;
}

// ---- Writing ----

void Dumpable_XML_Table::DumpStructure(smart_ptr<I_Dumper> dumper)
{
    if (!TakeDumper(dumper) || !mTable)
        return;
    const String owner = Describe();
    const smart_ptr<I_TableStorage> storage = mTable->get_Storage();
    const int32_t kind = storage ? static_cast<int32_t>(storage->get_TableKind()) : -1;
    mDumper->WriteIndent();
    mDumper->Write("<BaseObjectDesc Name=\"");
    mDumper->Write(XmlAttributeValue(mTable->get_Name(), owner));
    mDumper->Write("\" TableKind=\"");
    mDumper->Write(kind == kKindPermanent ? "Permanent" : kind == kKindSystem ? "System" : "");
    mDumper->Write("\">");
    mDumper->WriteNewLine(1);
    mDumper->Flush();
    mDumper->LevelInc();

    const uint16_t count = mTable->get_FieldCount();
    String fieldCount;
    fieldCount.addInt(count);
    PrintElement("FieldCount", fieldCount);
    if (mLocalizable && mLocalizable->get_HasOwnSettings())
        Element_LocaleInfo(*mLocalizable, owner);
    Element_CustomProperties(smart_ptr<I_SchemaStorable>(mTable), owner);
    mDumper->Flush();
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<Dumpable_XML_Field> writer(new Dumpable_XML_Field(mTable->get_Field(i)));
        writer->DumpStructure(dumper);
    }
    CloseElement("BaseObjectDesc");
}

void Dumpable_XML_Table::CloseElement(const char* name)
{
    mDumper->LevelDec();
    mDumper->WriteIndent();
    mDumper->Write("</");
    mDumper->Write(name);
    mDumper->Write(">");
    mDumper->WriteNewLine(1);
    mDumper->Flush();
}

void Dumpable_XML_Table::DumpData(smart_ptr<I_Dumper> dumper)
{
    if (!TakeDumper(dumper) || !mTable)
        return;
    mDumper->WriteIndent();
    mDumper->Write("<BaseObjectData Name=\"");
    mDumper->Write(XmlAttributeValue(mTable->get_Name(), Describe()));
    mDumper->Write("\">");
    mDumper->WriteNewLine(1);
    mDumper->Flush();
    mDumper->LevelInc();
    PrintElement("RecordCount", mTable->get_RecordCount());
    // Reading is forced for the whole walk. Both ways out switch it off before they write the
    // closing tag, so a failure in that write cannot leave it on.
    mTable->put_ForceRead(true);
    try
    {
        WriteRecords();
    }
    catch (...)
    {
        // A dump that lacks records must not pass for a whole one: the element is
        // closed so that the file stays readable, and the failure travels on.
        mTable->put_ForceRead(false);
        try
        {
            CloseElement("BaseObjectData");
        }
        catch (...)
        {
            // The first failure is the one reported.
        }
        throw;
    }
    mTable->put_ForceRead(false);
    CloseElement("BaseObjectData");
}

// One writer per field serves all records, because it writes the value of whatever record is
// current. Calculated fields hold no value of their own to load and are left out. The walk moves
// the table's current record and does not put it back.
void Dumpable_XML_Table::WriteRecords()
{
    std::vector<smart_ptr<Dumpable_XML_Field>> writers;
    const uint16_t count = mTable->get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_Field> field = mTable->get_Field(i);
        if (field && !field->get_IsMethod())
            writers.emplace_back(new Dumpable_XML_Field(field));
    }
    for (bool more = mTable->FirstRecord(); more; more = mTable->NextRecord())
        WriteRecord(writers);
}

void Dumpable_XML_Table::WriteRecord(const std::vector<smart_ptr<Dumpable_XML_Field>>& writers)
{
    mDumper->WriteIndent();
    mDumper->Write("<Record>");
    mDumper->WriteNewLine(1);
    mDumper->Flush();
    mDumper->LevelInc();
    mDumper->WriteIndent();
    // The former record id goes out first, in the form of a field value, for example 12 under the
    // name RecID. LoadValueToField picks it up by that name.
    mDumper->Write("<f n=\"RecID\">");
    mDumper->WriteUInt(mTable->get_RecID());
    mDumper->Write("</f>");
    mDumper->WriteNewLine(1);
    mDumper->Flush();
    const smart_ptr<I_Dumper> dumper(mDumper);
    for (const smart_ptr<Dumpable_XML_Field>& writer : writers)
        writer->DumpData(dumper);
    CloseElement("Record");
}

// ---- Loading ----

void Dumpable_XML_Table::GetCallbacks(XmlCallbacks& callbacks)
{
    callbacks.start = &Dumpable_XML_Table::OnStart;
    callbacks.end = &Dumpable_XML_Table::OnEnd;
    callbacks.text = &Dumpable_XML_Table::OnText;
}

int32_t Dumpable_XML_Table::ExtractToken(const UChar* name)
{
    static const ElementToken kTokens[] = {
        {kBaseObjectDesc, "BaseObjectDesc"},
        {kBaseObjectData, "BaseObjectData"},
        {kFieldCount, "FieldCount"},
        {kFieldDesc, "FieldDesc"},
        {kCount, "Count"},
        {kRecord, "Record"},
        {kValue, "f"},
        {kLocaleInfo, "LocaleInfo"},
        {kLocaleName, "LocaleName"},
        {kStrength, "Strength"},
        {kCaseFirst, "CaseFirst"},
        {kCaseLevel, "CaseLevel"},
        {kIOEncoding, "IOEncoding"},
        {kStorageEncoding, "StorageEncoding"},
        {kCustomProperty, "CustomProperty"},
    };
    return FindToken(name, kTokens);
}

void Dumpable_XML_Table::OnStart(void* self, const UChar* name, const UChar** attributes)
{
    Dumpable_XML_Table* handler = static_cast<Dumpable_XML_Table*>(self);
    sToken = ExtractToken(name);
    switch (sToken)
    {
    case kFieldDesc:
    {
        handler->mDumper->SetCallbackHandler(
            new Dumpable_XML_Field(smart_ptr<I_Table>(handler->mTable), attributes[0] ? String(attributes[1]) : String()));
        // The end tag of FieldDesc goes to the field handler, not to this one. If sToken kept its
        // value, the end of BaseObjectDesc would later be read as that of FieldDesc, and control
        // would not return to the previous handler.
        sToken = 0;
        break;
    }
    case kRecord:
        // A NULL value has no f element, so the row is blanked first; otherwise such a field could
        // keep what the record before it left there. mRecID is reset for the same reason.
        handler->mTable->SetBlank(kAccessBlank);
        handler->mRecID = 0;
        break;
    case kValue:
        handler->ClearText();
        handler->mValueName = attributes[0] ? String(attributes[1]) : String();
        break;
    case kCustomProperty:
        if (attributes[0])
        {
            String property(attributes[0]);
            String value(attributes[1]);
            CustomProperties_Nandler(smart_ptr<I_SchemaStorable>(handler->mTable), property, value);
        }
        break;
    default:
        break;
    }
}

void Dumpable_XML_Table::OnText(void* self, const UChar* text, int32_t length)
{
    Dumpable_XML_Table* handler = static_cast<Dumpable_XML_Table*>(self);
    if (length <= 0)
        return;
    if (sToken == kValue)
    {
        // Value text may come in several pieces. mCDataBegin is set at the first CDATA piece and
        // mCDataEnd moves with each one, both as positions in mText. A line end and a TAB before
        // the section give mCDataBegin 2.
        const bool inCData = handler->mDumper->get_InCDataSection();
        if (inCData && handler->mCDataBegin < 0)
            handler->mCDataBegin = handler->mText.length();
        handler->mText.append(text, length);
        if (inCData)
            handler->mCDataEnd = handler->mText.length();
        return;
    }
    // A piece that starts with a TAB or a line end is taken for indentation and dropped.
    if (sToken >= kLocaleName && sToken <= kStorageEncoding && text[0] != u'\t' && text[0] != u'\n')
        handler->mText.append(text, length);
}

void Dumpable_XML_Table::OnEnd(void* self, const UChar* name)
{
    Dumpable_XML_Table* handler = static_cast<Dumpable_XML_Table*>(self);
    // Record and BaseObjectDesc end after their children have reset sToken, so the name gives
    // their token; an f or a locale element still has its own in sToken.
    const int32_t token = sToken != 0 ? sToken : ExtractToken(name);
    I_Localizable* localizable = handler->mLocalizable;
    switch (token)
    {
    case kBaseObjectDesc:
    case kBaseObjectData:
        sToken = 0;
        handler->ClearText();
        handler->mDumper->RestorePreviousHandler();
        return;
    // The row filled by the f elements is added only now. Without an identity field 0 is passed in
    // place of the former id, which then lives on only in the temporary key field, if there is
    // one.
    case kRecord:
        // A table with an identity field keeps its ids: values refer to them.
        handler->mTable->AddRecordAt(IdentityFieldOf(*handler->mTable) ? handler->mRecID : 0);
        break;
    case kValue:
        handler->LoadValueToField();
        break;
    case kLocaleName:
        if (localizable)
            localizable->put_LocaleName(handler->mText);
        break;
    case kStrength:
    case kCaseFirst:
    case kCaseLevel:
    {
        // The order follows the tokens: CaseLevel is 12 and Strength 10, so CaseLevel takes entry
        // 2.
        static const UColAttribute kAttributes[] = {kColAttr_Strength, kColAttr_CaseFirst, kColAttr_CaseLevel};
        if (localizable)
            localizable->put_CollationAttribute(kAttributes[token - kStrength],
                                                static_cast<UColAttributeValue>(handler->mText.parseInt()));
        break;
    }
    case kIOEncoding:
        if (localizable)
            localizable->put_IOEncoding(handler->mText);
        break;
    case kStorageEncoding:
        if (localizable)
            localizable->put_StorageEncoding(handler->mText);
        break;
    default:
        break;
    }
    sToken = 0;
    handler->ClearText();
}

void Dumpable_XML_Table::ClearText()
{
    mText.remove();
    mCDataBegin = -1;
    mCDataEnd = -1;
}

// Trims white space only outside the CDATA section. For a line end, a TAB, a section holding "ab"
// between two blanks, and a line end, mText has 7 units and the marks are 2 and 6: begin stops at
// 2, end goes back from 7 to 6, and the inner blanks survive. Without a section both ends are
// trimmed fully, and text of white space alone gives an empty string.
String Dumpable_XML_Table::ValueText() const
{
    const int32_t length = mText.length();
    int32_t begin = 0;
    const int32_t beginLimit = mCDataBegin >= 0 ? mCDataBegin : length;
    while (begin < beginLimit && IsSpace(mText.charAt(begin)))
        ++begin;
    int32_t end = length;
    const int32_t endLimit = mCDataEnd >= 0 ? mCDataEnd : begin;
    while (end > endLimit && IsSpace(mText.charAt(end - 1)))
        --end;
    String text = mText.mid(begin, end - begin);
    // An XML parser decodes no entities inside CDATA, so the writer's escapes are undone here.
    // Decoding before the trimming would shift the positions that the marks refer to.
    text.removeXmlEncoding();
    return text;
}

void Dumpable_XML_Table::putValue(const smart_ptr<I_FieldEx>& field)
{
    const String text = ValueText();
    PutExchangeText(*field->get_Value(kAccessFill), text.begin(), text.end());
}

// Routes one value by the type of its field. A name the table does not have is passed over without
// a warning. Binary types decode mText as it came, the others go through ValueText.
void Dumpable_XML_Table::LoadValueToField()
{
    const WarningsOff quiet;
    const smart_ptr<I_FieldEx> field = mTable->get_FieldEx(mValueName);
    if (field)
    {
        const uint32_t type = field->get_Type();
        if (type == 21 || type == 22)
        {
            uint32_t count = 0;
            const std::unique_ptr<uint8_t[]> bytes = BytesOf(mText, count);
            const char* first = reinterpret_cast<const char*>(bytes.get());
            const smart_ptr<I_Value> value = field->get_Value(kAccessFill);
            value->put_String(first, first + count);
            // The element is there, so the value is not NULL, even with no bytes.
            value->put_IsNull(false);
        }
        else if (IsBlobType(type))
        {
            uint32_t count = 0;
            const std::unique_ptr<uint8_t[]> bytes = BytesOf(mText, count);
            if (const smart_ptr<I_FldBlob> blob = smart_ptr<I_FldBlob>(field))
                blob->WriteData(reinterpret_cast<const char*>(bytes.get()), count);
        }
        else if (type == 28 && IsOwnRecID(*field))
        {
            // The id is remembered for the end of Record and, once PrepareCorrection has made a
            // key field, stored there too, so that references to the former id can be translated.
            mRecID = ValueText().parseUInt();
            if (mKeyField)
                putValue(mKeyField);
        }
        else if (type == 30)
        {
            // The value is a record id from the dump, which need not match the ids given on
            // loading, so it goes into the companion field made by PrepareCorrection and not into
            // the field itself.
            if (const smart_ptr<I_FieldEx> companion = mTable->get_FieldEx(GetTmpPtrName(field)))
                putValue(companion);
        }
        else
            putValue(field);
    }
    ClearText();
}

// Creates the places for former record ids: a key field for the table's own and a companion for
// each ObjectPtr field among its links. The links have to exist by then, because the companions
// are found through them.
void Dumpable_XML_Table::PrepareCorrection()
{
    mKeyField = Create_TMP_KEY_Field(mTable);
    const uint16_t count = mTable->get_LinkCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_Link> link = mTable->get_Link(i);
        if (!link || link->get_Kind() != kLinkKind_ObjectPtr)
            continue;
        const smart_ptr<I_FieldEx> field(link);
        if (!field || !field->get_TableEx())
            continue;
        bool hasCompanion = false;
        {
            const WarningsOff quiet;
            // The companion is looked for in the field's own table, and the check keeps a second
            // run from creating another one.
            hasCompanion = static_cast<bool>(field->get_TableEx()->get_FieldEx(GetTmpPtrName(field)));
        }
        if (!hasCompanion)
            Create_TMPFields_For_ConvertRecIDs(field);
    }
}

} // namespace qmx
