/*
 * Writes one table field to an XML dump and builds it again from one. A handler made around a
 * field writes: DumpStructure puts out its FieldDesc and DumpData its value. A handler made from a
 * table and a name loads: OnStart sets the class-wide token, OnText gathers text in mText, and
 * OnEnd turns that text into a setting kept in the members. Nothing reaches the table before
 * FieldDesc ends; then CreateField makes the field from those settings, the custom properties
 * follow, and the previous handler takes over again.
 */
#include "engine/exchange/dump/Dumpable_XML_Field.h"

#include <memory>

#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/object/I_IndexStyle.h"
#include "base/object/I_Table.h"
#include "base/object/I_TypedFields.h"
#include "base/text/HexDump.h"
#include "base/text/I_Localizable.h"
#include "base/values/ExchangeText.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/exchange/dump/Dumper_XML.h"
#include "engine/exchange/dump/XmlText.h"
#include "engine/interfaces/I_SchemaStorable.h"

namespace qmx
{

namespace
{

// The numbers matter beyond being distinct. IsTextToken tests ranges of them, OnEnd uses the
// Boolean ones as an index into kBits, and kStrength to kCaseLevel must stay consecutive because
// their distance from kStrength is the attribute slot.
enum EFieldToken : int32_t
{
    kType = 1,
    kIndexed = 2,
    kUnique = 3,
    kNullable = 4,
    kMaxLength = 5,
    kCompressed = 6,
    kMethod = 7,
    kIndexByWords = 8,
    kTarget = 9,
    kDeletionControl = 10,
    kSegmentSize = 11,
    kFieldDesc = 12,
    kIndexStyleName = 13,
    kLocaleInfo = 14,
    kLocaleName = 15,
    kStrength = 16,
    kCaseFirst = 17,
    kCaseLevel = 18,
    kIOEncoding = 19,
    kStorageEncoding = 20,
    kCustomProperty = 21,
    kIdentity = 22
};

// Flag bits of the loaded settings; the low 16 go to CreateField.
constexpr uint32_t kFlagNullable = 1;
constexpr uint32_t kFlagIndexed = 2;
constexpr uint32_t kFlagUnique = 4;
constexpr uint32_t kFlagIndexByWords = 8;
constexpr uint32_t kFlagCompressed = 16;
// The identity's calculation is implied: its method is not passed on.
constexpr uint32_t kFlagIdentity = 0x40;

// Type names are written and read under this one fixed locale, so a dump does not depend on the
// locale of either session.
constexpr const char* kTypeLocale = "en_US";

// The collation attributes a loaded description sets, by their slot in the handler.
constexpr UColAttribute kLoadedAttributes[3] = {kColAttr_Strength, kColAttr_CaseFirst, kColAttr_CaseLevel};

// True for elements whose text is a setting. Left out are the containers FieldDesc and LocaleInfo,
// whose text is only layout, and CustomProperty, which carries its content in attributes.
bool IsTextToken(int32_t token)
{
    return (token >= kType && token <= kSegmentSize) || token == kIndexStyleName ||
           (token >= kLocaleName && token <= kStorageEncoding) || token == kIdentity;
}

// The types whose values are dumped as raw bytes in hexadecimal. 24 lies within the range but is
// absent on purpose: WriteValueText writes it as text, although CreateField gives it a segment
// size like its neighbours.
bool IsBlobType(uint32_t type)
{
    return type == 23 || (type >= 25 && type <= 27);
}

String Quoted(const String& name)
{
    String text("\"");
    text += name;
    text += "\"";
    return text;
}

} // namespace

// Shared by all field handlers. 0 means that no element is open whose end is still to be matched
// by token, and text arriving then is ignored.
int32_t Dumpable_XML_Field::sToken = 0;

// The form for writing. The settings below stay at their defaults here, since the dump methods
// read from the field itself.
Dumpable_XML_Field::Dumpable_XML_Field(smart_ptr<I_Field> field)
    : mField(std::move(field)), mPropertyNames(3, true), mPropertyValues(3, true)
{
    if (mField)
        mLocalizable = static_cast<I_Localizable*>(mField->QueryInterface(IID_I_Localizable));
    ResetSettings();
}

// The form for loading. mField stays null until CreateField, so the dump methods write nothing
// before that.
Dumpable_XML_Field::Dumpable_XML_Field(smart_ptr<I_Table> table, const String& name)
    : mTable(std::move(table)), mName(name), mPropertyNames(3, true), mPropertyValues(3, true)
{
    ResetSettings();
}

Dumpable_XML_Field::~Dumpable_XML_Field() = default;

// The values that hold when a description lacks the element: no flag set, deletion rule 1, and no
// target, method or index style. Locale settings and custom properties are not touched here.
void Dumpable_XML_Field::ResetSettings()
{
    mType = 0;
    mFlags = 0;
    mMaxLength = 0;
    mTarget.remove();
    mDeletionControl = 1;
    mSegmentSize = 0;
    mMethod.remove();
    mIndexStyleName.remove();
}

// Works in both roles: with a field it asks the field for name and table, without one it uses the
// name and table given for loading. The result reads like: field "Price" of table "Item".
String Dumpable_XML_Field::Describe() const
{
    String text("field ");
    text += Quoted(mField ? mField->get_Name() : mName);
    const smart_ptr<I_Table> table = mField ? mField->get_Table() : mTable;
    if (table)
    {
        text += " of table ";
        text += Quoted(table->get_Name());
    }
    return text;
}

// ---- Writing ----

void Dumpable_XML_Field::DumpStructure(smart_ptr<I_Dumper> dumper)
{
    if (!TakeDumper(dumper) || !mField)
        return;
    const String owner = Describe();
    mDumper->WriteIndent();
    mDumper->Write("<FieldDesc Name=\"");
    mDumper->Write(XmlAttributeValue(mField->get_Name(), owner));
    mDumper->Write("\">");
    mDumper->WriteNewLine(1);
    mDumper->Flush();
    mDumper->LevelInc();

    const uint32_t type = mField->get_Type();
    // The name of the type code itself: RecID and OID fields answer their value's type name.
    PrintElement("Type", XmlElementText(TypeCode2String(type, kTypeLocale), owner));
    // Booleans are written as 1 or 0, and OnEnd takes any number other than 0 as set.
    PrintElement("Indexed", mField->get_Indexed() ? 1u : 0u);
    PrintElement("Unique", mField->get_Unique() ? 1u : 0u);
    PrintElement("Nullable", mField->get_Nullable() ? 1u : 0u);
    // Written only when set; on loading, a missing Identity element leaves the flag clear.
    if (mField->get_Identity())
        PrintElement("Identity", 1u);
    if (const smart_ptr<I_FldString> text = smart_ptr<I_FldString>(mField))
        PrintElement("IndexByWords", text->get_IndexByWords() ? 1u : 0u);
    const smart_ptr<I_FldBlob> blob(mField);
    if (blob)
        PrintElement("Compressed", blob->get_Compressed() ? 1u : 0u);
    if (const smart_ptr<I_FldObjectPtr> pointer = smart_ptr<I_FldObjectPtr>(mField))
    {
        const smart_ptr<I_Table> target = pointer->get_Target();
        // A pointer field without a target still gets its Target element, but an empty one, which
        // CreateField reads as no target.
        PrintElement("Target", target ? XmlElementText(target->get_Name(), owner) : String());
        String rule;
        rule.addInt(static_cast<int32_t>(pointer->get_OnDelete()));
        PrintElement("DeletionControl", rule);
    }
    // The same range of types for which CreateField passes on a maximum length; the two tests must
    // agree, or the length is lost in the round trip.
    if (type >= 19 && type <= 22)
        PrintElement("MaxLength", mField->get_MaxLength());
    if (blob)
    {
        String size;
        size.addInt(static_cast<int32_t>(blob->get_SegmentSize()));
        PrintElement("SegmentSize", size);
    }
    if (mField->get_IsMethod())
    {
        String what(owner);
        what += ", method";
        PrintElement("Method", XmlElementText(mField->get_MethodText(), what));
    }
    const smart_ptr<I_IndexStyle> style = mField->get_IndexStyle();
    // A temporary style is skipped, so the dump does not name a style that is only temporary.
    if (style && !style->get_IsTemporary())
        PrintElement("IndexStyleName", XmlElementText(style->get_Name(), owner));
    // Only settings of the field's own are written. Without them the dump has no LocaleInfo, and
    // the loaded field is left with whatever locale settings it gets on creation.
    if (mLocalizable && mLocalizable->get_HasOwnSettings())
        Element_LocaleInfo(*mLocalizable, owner);
    Element_CustomProperties(smart_ptr<I_SchemaStorable>(mField), owner);

    // The level drops before the indent is written, so that the closing tag lines up with the
    // opening one.
    mDumper->LevelDec();
    mDumper->WriteIndent();
    mDumper->Write("</FieldDesc>");
    mDumper->WriteNewLine(1);
    mDumper->Flush();
}

// A null value leaves no element at all, which keeps it apart from an empty text: that one is
// written as an element with an empty CDATA section.
void Dumpable_XML_Field::DumpData(smart_ptr<I_Dumper> dumper)
{
    if (!TakeDumper(dumper) || !mField || mField->get_IsNull())
        return;
    mDumper->WriteIndent();
    mDumper->Write("<f n=\"");
    mDumper->Write(XmlAttributeValue(mField->get_Name(), Describe()));
    mDumper->Write("\">");
    WriteValueText();
    mDumper->Write("</f>");
    mDumper->WriteNewLine(1);
    mDumper->Flush();
}

void Dumpable_XML_Field::WriteValueText()
{
    const uint32_t type = mField->get_Type();
    const smart_ptr<I_Value> value = mField->get_Value();
    switch (type)
    {
    case 19:
    case 20:
    case 24:
    {
        // Inside CDATA every reference is plain text that the loader decodes
        // itself, so controls are carried as references.
        const String text = XmlCDataText(value->get_String(-1), Describe());
        mDumper->Write("<![CDATA[");
        mDumper->Write(text);
        mDumper->Write("]]>");
        return;
    }
    case 21:
    case 22:
        mDumper->Write(DataToHexString(value->begin(), value->get_Length(), false, 0));
        return;
    default:
        break;
    }
    if (IsBlobType(type))
    {
        const smart_ptr<I_FldBlob> blob(mField);
        const uint32_t size = blob ? blob->get_DataSize() : 0;
        std::unique_ptr<char[]> data(new char[size > 0 ? size : 1]);
        // The count that ReadData returns, not the size asked for, decides how many bytes are
        // dumped. An empty blob skips the read and gives a count of 0.
        const uint32_t count = size > 0 ? blob->ReadData(data.get(), size) : 0;
        mDumper->WriteNewLine(1);
        mDumper->Write(
            DataToHexString(reinterpret_cast<const uint8_t*>(data.get()), count, false, mDumper->get_Level()));
        mDumper->WriteIndent();
        return;
    }
    // Numbers and dates in the text that reads back to the same value anywhere.
    mDumper->Write(XmlElementText(ExchangeText(*value), Describe()));
}

// ---- Loading ----

void Dumpable_XML_Field::GetCallbacks(XmlCallbacks& callbacks)
{
    callbacks.start = &Dumpable_XML_Field::OnStart;
    callbacks.end = &Dumpable_XML_Field::OnEnd;
    callbacks.text = &Dumpable_XML_Field::OnText;
}

int32_t Dumpable_XML_Field::ExtractToken(const UChar* name)
{
    static const ElementToken kTokens[] = {
        {kType, "Type"},
        {kIndexed, "Indexed"},
        {kUnique, "Unique"},
        {kNullable, "Nullable"},
        {kMaxLength, "MaxLength"},
        {kCompressed, "Compressed"},
        {kMethod, "Method"},
        {kIndexByWords, "IndexByWords"},
        {kTarget, "Target"},
        {kDeletionControl, "DeletionControl"},
        {kSegmentSize, "SegmentSize"},
        {kFieldDesc, "FieldDesc"},
        {kIndexStyleName, "IndexStyleName"},
        {kLocaleInfo, "LocaleInfo"},
        {kLocaleName, "LocaleName"},
        {kStrength, "Strength"},
        {kCaseFirst, "CaseFirst"},
        {kCaseLevel, "CaseLevel"},
        {kIOEncoding, "IOEncoding"},
        {kStorageEncoding, "StorageEncoding"},
        {kCustomProperty, "CustomProperty"},
        {kIdentity, "Identity"},
    };
    return FindToken(name, kTokens);
}

void Dumpable_XML_Field::OnStart(void* self, const UChar* name, const UChar** attributes)
{
    Dumpable_XML_Field* handler = static_cast<Dumpable_XML_Field*>(self);
    sToken = ExtractToken(name);
    // The property is a single attribute: its name is the property's name and its value the
    // property's value. Both lists grow together, so equal positions belong to one property.
    if (sToken == kCustomProperty && attributes[0] && attributes[1])
    {
        handler->mPropertyNames.AddItem(new String(attributes[0]));
        handler->mPropertyValues.AddItem(new String(attributes[1]));
    }
}

// A method keeps every piece of its text: its line ends and indentation arrive as
// pieces of their own. Elsewhere a piece that begins with a TAB or a line feed is
// the layout between elements.
void Dumpable_XML_Field::OnText(void* self, const UChar* text, int32_t length)
{
    Dumpable_XML_Field* handler = static_cast<Dumpable_XML_Field*>(self);
    if (!IsTextToken(sToken) || length <= 0)
        return;
    if (sToken != kMethod && (text[0] == u'\t' || text[0] == u'\n'))
        return;
    // Appended, not assigned, because the parser may deliver the text of one element in several
    // pieces.
    handler->mText.append(text, length);
}

void Dumpable_XML_Field::OnEnd(void* self, const UChar* name)
{
    Dumpable_XML_Field* handler = static_cast<Dumpable_XML_Field*>(self);
    // A leaf still has its token from OnStart. The end of a container comes after a child has
    // reset the token to 0, so it is looked up by name; this is how the end of FieldDesc is
    // recognized.
    const int32_t token = sToken != 0 ? sToken : ExtractToken(name);
    const String& text = handler->mText;
    switch (token)
    {
    case kType:
        handler->mType = String2TypeCode(text.c_str(), kTypeLocale);
        break;
    case kIndexed:
    case kUnique:
    case kNullable:
    case kCompressed:
    case kIndexByWords:
    {
        // Indexed by token, not by flag: kNullable is token 4 but flag 1. Indexed 1, Unique 1 and
        // Nullable 0 set 2 and 4, so mFlags becomes 6.
        static const uint32_t kBits[] = {
            0, 0, kFlagIndexed, kFlagUnique, kFlagNullable, 0, kFlagCompressed, 0, kFlagIndexByWords};
        if (text.parseUInt() != 0)
            handler->mFlags |= kBits[token];
        break;
    }
    case kIdentity:
        if (text.parseUInt() != 0)
            handler->mFlags |= kFlagIdentity;
        break;
    case kMaxLength:
        handler->mMaxLength = text.parseInt();
        break;
    case kMethod:
        handler->mMethod = text;
        handler->mMethod.trim();
        break;
    case kTarget:
        handler->mTarget = text;
        break;
    case kDeletionControl:
        handler->mDeletionControl = text.parseInt();
        break;
    case kSegmentSize:
        handler->mSegmentSize = text.parseUInt();
        break;
    case kIndexStyleName:
        handler->mIndexStyleName = text;
        break;
    case kLocaleName:
        handler->mHasLocaleName = true;
        handler->mLocaleName = text;
        break;
    case kStrength:
    case kCaseFirst:
    case kCaseLevel:
        // kStrength gives slot 0, kCaseFirst slot 1 and kCaseLevel slot 2, the order of
        // kLoadedAttributes.
        handler->mHasAttribute[token - kStrength] = true;
        handler->mAttribute[token - kStrength] = text.parseInt();
        break;
    case kIOEncoding:
        handler->mHasIOEncoding = true;
        handler->mIOEncoding = text;
        break;
    case kStorageEncoding:
        handler->mHasStorageEncoding = true;
        handler->mStorageEncoding = text;
        break;
    case kFieldDesc:
    {
        sToken = 0;
        handler->mText.remove();
        // The field must exist before the custom properties are set, since they go to mField. They
        // are also set when CreateField found a field of that name already in the table.
        handler->CreateField();
        const smart_ptr<I_SchemaStorable> storable(handler->mField);
        // Positions in these lists start at 1.
        for (uint32_t i = 1; i <= handler->mPropertyNames.get_Count(); ++i)
            CustomProperties_Nandler(storable, *handler->mPropertyNames.get_ItemAt(i),
                                     *handler->mPropertyValues.get_ItemAt(i));
        handler->mDumper->RestorePreviousHandler();
        return;
    }
    default:
        break;
    }
    // Clearing both after each element keeps the layout that follows out of the next element's
    // text.
    sToken = 0;
    handler->mText.remove();
}

// Returns true only when it made a new field. A field of the same name is kept as it is: mField
// points to it, but none of the loaded type, flag, index style or locale settings are applied.
bool Dumpable_XML_Field::CreateField()
{
    {
        const WarningsOff quiet;
        mField = mTable->get_Field(mName);
    }
    if (mField)
        return false;
    const smart_ptr<PropertyContainer> properties(new PropertyContainer());
    const uint32_t type = static_cast<uint32_t>(mType);
    if (type >= 19 && type <= 22)
        properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(static_cast<uint32_t>(mMaxLength))));
    if (type >= 23 && type <= 27)
        properties->Add(smart_ptr<I_Property>(new Prop_SegmentSize(mSegmentSize)));
    if (type == 30)
    {
        const smart_ptr<I_Database> database = mTable->get_Database();
        smart_ptr<I_Table> target;
        if (database && !mTarget.isEmpty())
        {
            const WarningsOff quiet;
            target = database->get_Table(mTarget);
        }
        // When no table of that name is found, the field is created without a target, yet still
        // with its deletion rule.
        if (target)
            properties->Add(smart_ptr<I_Property>(new Prop_Target(target)));
        properties->Add(smart_ptr<I_Property>(new Prop_OnDeletion(static_cast<EOnDeletion>(mDeletionControl))));
    }
    if (!mMethod.isEmpty() && !(mFlags & kFlagIdentity))
        properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(mMethod)));
    mMethod.remove();
    mField = mTable->CreateField(mName, type, static_cast<uint16_t>(mFlags & 0xFFFF),
                                 smart_ptr<const I_PropertyContainer>(properties.get()));
    mLocalizable = mField ? static_cast<I_Localizable*>(mField->QueryInterface(IID_I_Localizable)) : nullptr;
    if (!mField)
        return false;
    if (!mIndexStyleName.isEmpty())
    {
        const smart_ptr<I_Database> database = mTable->get_Database();
        smart_ptr<I_IndexStyle> style;
        if (database)
        {
            const WarningsOff quiet;
            style = database->get_IndexStyle(mIndexStyleName);
        }
        // The name is cleared only once the style is assigned; if the style is not found, it stays
        // in mIndexStyleName.
        if (style)
        {
            mField->put_IndexStyle(style);
            mIndexStyleName.remove();
        }
    }
    ApplyLocaleSettings();
    return true;
}

// Applies just the settings whose elements appeared in the description; the others keep the value
// the new field already has. Fields without a localizable side are skipped.
void Dumpable_XML_Field::ApplyLocaleSettings()
{
    if (!mLocalizable)
        return;
    if (mHasLocaleName)
        mLocalizable->put_LocaleName(mLocaleName);
    for (int32_t i = 0; i < 3; ++i)
        if (mHasAttribute[i])
            mLocalizable->put_CollationAttribute(kLoadedAttributes[i], static_cast<UColAttributeValue>(mAttribute[i]));
    if (mHasIOEncoding)
        mLocalizable->put_IOEncoding(mIOEncoding);
    if (mHasStorageEncoding)
        mLocalizable->put_StorageEncoding(mStorageEncoding);
}

} // namespace qmx
