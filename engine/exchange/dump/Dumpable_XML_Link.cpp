/*
 * Writes a link between tables as XML and rebuilds it when a dump is loaded. DumpStructure and
 * DumpData take the dumper, check that the object holds a link and print it. Loading is driven by
 * parser events: OnStart notes the element, OnText gathers its text and OnEnd turns the text into
 * a setting, with sToken and mContext telling where in the element tree an event falls. The link
 * is made at the end tag of LinkDesc, when its settings are known. Pairs are linked one by one as
 * they arrive, so PrepareCorrections has to run before them.
 */
#include "engine/exchange/dump/Dumpable_XML_Link.h"

#include "base/io/LinkProperties.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "engine/database/Database_imp.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/exchange/dump/Dumper_XML.h"
#include "engine/exchange/dump/XmlText.h"
#include "engine/interfaces/I_SchemaStorable.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/fields/TmpFields.h"

namespace qmx
{

namespace
{

enum ELinkToken : int32_t
{
    kLinkDesc = 1,
    kKind = 2,
    kOnUpdate = 4,
    kOnDelete = 5,
    kKey = 6,
    kPtr = 7,
    kTable = 8,
    kField = 9,
    kLeft = 10,
    kRight = 11,
    kType = 12,
    kPair = 13,
    kBinaryLinkData = 14,
    kCustomProperty = 15
};

// The container the parser is inside. Table occurs in all four containers, Field in Key and Ptr,
// Type in Left and Right, so a leaf alone does not say which member it fills.
enum EContext : int32_t
{
    kContextNone = 0,
    kContextKey = 1,
    kContextPtr = 2,
    kContextLeft = -1,
    kContextRight = -2
};

// Other tokens, among them -1 for unknown names and 0 between elements, drop their text, which
// keeps line ends and indentation out of mText.
bool CollectsText(int32_t token)
{
    return token == kKind || token == kOnUpdate || token == kOnDelete || token == kTable || token == kField ||
           token == kType;
}

smart_ptr<I_SchemaStorable> SchemaSideOf(I_Link* link)
{
    I_SchemaStorable_Impl* part = LinkSchemaPart(link);
    return smart_ptr<I_SchemaStorable>(part ? static_cast<I_SchemaStorable*>(part) : nullptr);
}

String NameOf(const smart_ptr<I_Table>& table)
{
    return table ? table->get_Name() : String();
}

} // namespace

// One value for all objects of the class, so the elements of two links cannot be read interleaved.
// It holds 0 from a handled end tag to the next start tag.
int32_t Dumpable_XML_Link::sToken = 0;

// The parameter has been moved from, so the body asks mLink. mDatabase stays null here, which is
// why OnEnd makes no link with such an object.
Dumpable_XML_Link::Dumpable_XML_Link(smart_ptr<I_Link> link) : mLink(std::move(link))
{
    if (mLink)
    {
        mLeftTable = mLink->get_Table(1);
        mRightTable = mLink->get_Table(2);
    }
}

Dumpable_XML_Link::Dumpable_XML_Link(smart_ptr<I_Database> database, const String& name)
    : mDatabase(std::move(database)), mName(name)
{
}

Dumpable_XML_Link::~Dumpable_XML_Link() = default;

String Dumpable_XML_Link::Describe() const
{
    String text("link \"");
    text += mLink->get_LinkName();
    text += "\"";
    return text;
}

// ---- Writing ----

void Dumpable_XML_Link::DumpStructure(smart_ptr<I_Dumper> dumper)
{
    if (!TakeDumper(dumper) || !mLink)
        return;
    const String owner = Describe();
    const ELinkKind kind = mLink->get_Kind();
    const smart_ptr<I_LinkOnValues> onValues(mLink);
    // Key and Ptr have room for one field each, so a link on values needs exactly one field pair
    // to be written. The test precedes the first write, and a skipped link leaves nothing in the
    // output.
    if (kind == kLinkKind_OnValues && (!onValues || onValues->get_FieldCount() != 1))
    {
        String text("Dump XML: a link on several fields is not dumped: ");
        text += mLink->get_LinkName();
        LogWarning("Dumpable_XML_Link::DumpStructure()", text.c_str(), true);
        return;
    }
    // Escaping comes before the first write: a name that XML cannot carry is refused while no tag
    // is open yet.
    const String name = XmlElementText(mLink->get_LinkName(), owner);
    mDumper->WriteIndent();
    mDumper->Write("<LinkDesc Name=\"");
    mDumper->Write(XmlAttributeValue(mLink->get_LinkName(), owner));
    mDumper->Write("\">");
    mDumper->WriteNewLine(1);
    mDumper->Flush();
    mDumper->LevelInc();
    try
    {
        String number;
        number.addInt(kind);
        PrintElement("Kind", number);
        PrintElement("Name", name);
        number.remove();
        number.addInt(mLink->get_OnDelete());
        PrintElement("OnDelete", number);
        number.remove();
        number.addInt(mLink->get_OnUpdate());
        PrintElement("OnUpdate", number);
        if (kind == kLinkKind_OnValues)
        {
            const smart_ptr<I_Field> key = onValues->get_PrimaryKeyField(1);
            const smart_ptr<I_Field> pointer = onValues->get_ForeignKeyField(1);
            PrintContainer("Key", "Table", NameOf(key->get_Table()), "Field", key->get_Name());
            PrintContainer("Ptr", "Table", NameOf(pointer->get_Table()), "Field", pointer->get_Name());
        }
        else if (kind == kLinkKind_ObjectPtr)
        {
            const smart_ptr<I_Field> field(mLink);
            if (field)
                PrintContainer("Ptr", "Table", NameOf(field->get_Table()), "Field", field->get_Name());
        }
        else if (kind == kLinkKind_Binary)
        {
            const smart_ptr<I_Link2> binary(mLink);
            String type;
            type.addInt(binary ? binary->get_LeftType() : 0);
            PrintContainer("Left", "Table", NameOf(mLeftTable), "Type", type);
            type.remove();
            type.addInt(binary ? binary->get_RightType() : 0);
            PrintContainer("Right", "Table", NameOf(mRightTable), "Type", type);
        }
        Element_CustomProperties(SchemaSideOf(mLink.get()), owner);
    }
    catch (...)
    {
        // The element is closed so that what was written stays readable.
        try
        {
            CloseElement("LinkDesc");
        }
        catch (...)
        {
            // The first failure is the one reported.
        }
        throw;
    }
    CloseElement("LinkDesc");
}

// `table` and `second` are leaf elements; the texts are escaped here.
void Dumpable_XML_Link::PrintContainer(const char* name, const char* table, const String& tableName, const char* second,
                                       const String& secondValue)
{
    const String owner = Describe();
    const String tableText = XmlElementText(tableName, owner);
    const String secondText = XmlElementText(secondValue, owner);
    mDumper->WriteIndent();
    mDumper->Write("<");
    mDumper->Write(name);
    mDumper->Write(">");
    mDumper->WriteNewLine(1);
    mDumper->Flush();
    mDumper->LevelInc();
    PrintElement(table, tableText);
    PrintElement(second, secondText);
    CloseElement(name);
}

void Dumpable_XML_Link::CloseElement(const char* name)
{
    mDumper->LevelDec();
    mDumper->WriteIndent();
    mDumper->Write("</");
    mDumper->Write(name);
    mDumper->Write(">");
    mDumper->WriteNewLine(1);
    mDumper->Flush();
}

// Walks the linked records of the first table and, for each, its partners in the second. Record 3
// linked to 5 and 8 becomes two pair elements, l=3 r=5 and l=3 r=8.
void Dumpable_XML_Link::DumpData(smart_ptr<I_Dumper> dumper)
{
    if (!TakeDumper(dumper) || !mLink || mLink->get_Kind() != kLinkKind_Binary)
        return;
    const smart_ptr<I_Link2> binary(mLink);
    if (!binary)
        return;
    const smart_ptr<BitSet> ones = binary->FindAllLinkedIn1Table();
    if (!ones || ones->get_Count() == 0)
        return;
    const String owner = Describe();
    mDumper->WriteIndent();
    mDumper->Write("<BinaryLinkData Name=\"");
    mDumper->Write(XmlAttributeValue(mLink->get_LinkName(), owner));
    mDumper->Write("\">");
    mDumper->WriteNewLine(1);
    mDumper->Flush();
    mDumper->LevelInc();
    try
    {
        const smart_ptr<SetIterator> walk = ones->get_Iterator();
        // The iterator's 0 ends the walk, so 0 cannot be a record id here.
        for (uint32_t one = walk->FirstItem(); one != 0; one = walk->NextItem())
        {
            const smart_ptr<ArraySet> many = binary->FindLinkedFrom1ToMany(one);
            if (!many)
                continue;
            for (const uint32_t* other = many->get_Begin(); other != many->get_End(); ++other)
            {
                mDumper->WriteIndent();
                mDumper->Write("<pair l=\"");
                mDumper->WriteUInt(one);
                mDumper->Write("\" r=\"");
                mDumper->WriteUInt(*other);
                mDumper->Write("\"/>");
                mDumper->WriteNewLine(1);
            }
        }
        mDumper->Flush();
    }
    catch (...)
    {
        try
        {
            CloseElement("BinaryLinkData");
        }
        catch (...)
        {
            // The first failure is the one reported.
        }
        throw;
    }
    CloseElement("BinaryLinkData");
}

// ---- Loading ----

void Dumpable_XML_Link::GetCallbacks(XmlCallbacks& callbacks)
{
    callbacks.start = &Dumpable_XML_Link::OnStart;
    callbacks.end = &Dumpable_XML_Link::OnEnd;
    callbacks.text = &Dumpable_XML_Link::OnText;
}

// The element Name has no entry and gets -1, so its text is ignored; the link's name is the one
// given to the constructor.
int32_t Dumpable_XML_Link::ExtractToken(const UChar* name)
{
    static const ElementToken kTokens[] = {
        {kLinkDesc, "LinkDesc"},
        {kKind, "Kind"},
        {kOnUpdate, "OnUpdate"},
        {kOnDelete, "OnDelete"},
        {kKey, "Key"},
        {kPtr, "Ptr"},
        {kTable, "Table"},
        {kField, "Field"},
        {kLeft, "Left"},
        {kRight, "Right"},
        {kType, "Type"},
        {kPair, "pair"},
        {kBinaryLinkData, "BinaryLinkData"},
        {kCustomProperty, "CustomProperty"},
    };
    return FindToken(name, kTokens);
}

// Reads mLeftTable and mRightTable, which the constructor that takes a link has set. Until this
// has run both key fields are null, and the ids of the pairs go in untranslated.
void Dumpable_XML_Link::PrepareCorrections()
{
    mLeftKeyField = Get_TMPKey_Field(smart_ptr<I_TableEx>(mLeftTable));
    mRightKeyField = Get_TMPKey_Field(smart_ptr<I_TableEx>(mRightTable));
}

// The parameters are local copies, which ConvertRecIDs_ translates before the records are linked.
// A link that is not binary takes no pairs.
void Dumpable_XML_Link::LoadValuesToLink(uint32_t left, uint32_t right)
{
    const smart_ptr<I_Link2> binary(mLink);
    if (!binary)
        return;
    ConvertRecIDs_(mLeftKeyField, mRightKeyField, left, right);
    binary->LinkRecords(left, right);
}

void Dumpable_XML_Link::OnStart(void* self, const UChar* name, const UChar** attributes)
{
    Dumpable_XML_Link* handler = static_cast<Dumpable_XML_Link*>(self);
    handler->mText.remove();
    sToken = ExtractToken(name);
    switch (sToken)
    {
    case kKey:
        handler->mContext = kContextKey;
        break;
    case kPtr:
        handler->mContext = kContextPtr;
        break;
    case kLeft:
        handler->mContext = kContextLeft;
        break;
    case kRight:
        handler->mContext = kContextRight;
        break;
    // Attributes come as alternating names and values ended by a null: for l="3" r="8" the ids are
    // entries 1 and 3. They are taken by position, so the writer's order, l before r, is part of
    // the format. Testing entry 0 first keeps entry 2 from being read beyond the end of an empty
    // list.
    case kPair:
        // A pair lacking one of its two record ids names no pair.
        if (attributes[0] && attributes[2])
            handler->LoadValuesToLink(String(attributes[1]).parseUInt(), String(attributes[3]).parseUInt());
        break;
    // The link does not exist yet, so the property waits for MakeLink. The attribute's name is the
    // property's name, and only the first attribute counts.
    case kCustomProperty:
        if (attributes[0])
            handler->mCustomProperties.emplace_back(String(attributes[0]), String(attributes[1]));
        break;
    default:
        break;
    }
}

// Leaf elements hold no formatting, so every piece of their text counts.
void Dumpable_XML_Link::OnText(void* self, const UChar* text, int32_t length)
{
    Dumpable_XML_Link* handler = static_cast<Dumpable_XML_Link*>(self);
    if (length > 0 && CollectsText(sToken))
        handler->mText.append(text, length);
}

void Dumpable_XML_Link::OnTableText()
{
    if (mContext == kContextNone || !mDatabase)
        return;
    smart_ptr<I_Table> table;
    {
        const WarningsOff quiet;
        table = mDatabase->get_Table(mText);
    }
    if (mContext == kContextKey)
        mKeyTable = table;
    else if (mContext == kContextPtr)
        mPtrTable = table;
    else if (mContext == kContextLeft)
        mLeftTable = table;
    else if (mContext == kContextRight)
        mRightTable = table;
}

// Table has to come before Field in its container, because the field is looked up in the table
// that OnTableText stored. A missing table gives a null field. Contexts other than Key count as
// Ptr.
void Dumpable_XML_Link::OnFieldText()
{
    const smart_ptr<I_Table>& table = mContext == kContextKey ? mKeyTable : mPtrTable;
    smart_ptr<I_Field> field;
    if (table)
    {
        const WarningsOff quiet;
        field = table->get_Field(mText);
    }
    if (mContext == kContextKey)
        mKeyField = field;
    else
        mPtrField = field;
}

// The database creates a binary link or a link on values; for an ObjectPtr link the field already
// is the link and is only named and configured. A Kind that matches none of these, such as the
// initial -1, leaves mLink null, and the custom properties are then passed over too.
void Dumpable_XML_Link::MakeLink()
{
    const EOnDeletion onDelete = static_cast<EOnDeletion>(mOnDelete);
    const EOnUpdate onUpdate = static_cast<EOnUpdate>(mOnUpdate);
    if (mKind == kLinkKind_Binary)
    {
        const smart_ptr<I_PropertyContainer> properties =
            Create_Binary_Link_Properties(mLeftTable, mRightTable, mLeftType, mRightType, onDelete, kStorage_Default);
        mLink = mDatabase->CreateLink(mName, kLinkKind_Binary, smart_ptr<const I_PropertyContainer>(properties.get()),
                                      false, true);
    }
    else if (mKind == kLinkKind_OnValues)
    {
        const smart_ptr<I_PropertyContainer> properties =
            Create_ForeignKey_Properties(mKeyField, mPtrField, onDelete, onUpdate);
        mLink = mDatabase->CreateLink(mName, kLinkKind_OnValues, smart_ptr<const I_PropertyContainer>(properties.get()),
                                      false, true);
    }
    else if (mKind == kLinkKind_ObjectPtr)
    {
        mLink = smart_ptr<I_Link>(mPtrField);
        if (mLink)
        {
            mLink->put_LinkName(mName);
            // A rule that was not read stays as the field has it, unlike the delete rule of the
            // other two kinds, which falls back to the initial Restrict.
            if (mHasOnDelete)
                mLink->put_OnDelete(onDelete);
            if (mHasOnUpdate)
                mLink->put_OnUpdate(onUpdate);
        }
    }
    if (!mLink)
        return;
    const smart_ptr<I_SchemaStorable> storable = SchemaSideOf(mLink.get());
    for (std::pair<String, String>& property : mCustomProperties)
        CustomProperties_Nandler(storable, property.first, property.second);
}

void Dumpable_XML_Link::OnEnd(void* self, const UChar* name)
{
    Dumpable_XML_Link* handler = static_cast<Dumpable_XML_Link*>(self);
    // At the end of a leaf sToken still names it. A container ends after its children have reset
    // sToken to 0, so there the name decides: the end of Key, coming after that of Field, is found
    // by name.
    const int32_t token = sToken != 0 ? sToken : ExtractToken(name);
    switch (token)
    {
    case kKind:
        handler->mKind = handler->mText.parseInt();
        break;
    case kOnUpdate:
        handler->mOnUpdate = handler->mText.parseInt();
        handler->mHasOnUpdate = true;
        break;
    case kOnDelete:
        handler->mOnDelete = handler->mText.parseInt();
        handler->mHasOnDelete = true;
        break;
    case kKey:
    case kPtr:
    case kLeft:
    case kRight:
        handler->mContext = kContextNone;
        break;
    case kTable:
        handler->OnTableText();
        break;
    case kField:
        handler->OnFieldText();
        break;
    case kType:
        if (handler->mContext == kContextLeft)
            handler->mLeftType = static_cast<uint16_t>(handler->mText.parseInt());
        else if (handler->mContext == kContextRight)
            handler->mRightType = static_cast<uint16_t>(handler->mText.parseInt());
        break;
    case kLinkDesc:
    case kBinaryLinkData:
        if (token == kLinkDesc && handler->mDatabase)
            handler->MakeLink();
        // State is cleared before control goes back to the previous handler, and the return keeps
        // the lines below from touching this object afterwards.
        sToken = 0;
        handler->mText.remove();
        handler->mDumper->RestorePreviousHandler();
        return;
    default:
        break;
    }
    // Without the reset the next end tag, that of the container, would be taken for this leaf
    // again.
    sToken = 0;
    handler->mText.remove();
}

} // namespace qmx
