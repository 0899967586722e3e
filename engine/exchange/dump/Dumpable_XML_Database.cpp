/*
 * Writes a database's structure and data as XML elements and rebuilds a database from the same
 * elements while a parser reports them. Writing runs from the database's own settings to its
 * tables, links, views, procedures and triggers, with fresh table and link handlers doing their
 * own parts. Loading starts with BeginLoad; the start callback then creates objects or passes
 * control to a child handler, and the end callback applies the collected text. The current token
 * and index style are class-wide, so two loads cannot run interleaved. A load ends by correcting
 * the ObjectPtr fields and dropping temporary ones.
 */
#include "engine/exchange/dump/Dumpable_XML_Database.h"

#include "base/errors/xException.h"
#include "base/io/I_Property.h"
#include "base/object/I_IndexStyle.h"
#include "base/object/I_Link.h"
#include "base/object/I_Table.h"
#include "base/text/I_Localizable.h"
#include "engine/database/Database_imp.h"
#include "engine/database/IndexStyle.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/exchange/dump/Dumpable_XML_Link.h"
#include "engine/exchange/dump/Dumpable_XML_Table.h"
#include "engine/exchange/dump/Dumper_XML.h"
#include "engine/exchange/dump/IgnoreHandler.h"
#include "engine/exchange/dump/XmlText.h"
#include "engine/expr/I_Node.h"
#include "engine/expr/Name_List.h"
#include "engine/expr/SchemaNames.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_SchemaStorable.h"
#include "engine/interfaces/I_StoredProcedure.h"
#include "engine/interfaces/I_Trigger.h"
#include "engine/interfaces/I_View.h"
#include "engine/schema/fields/TmpFields.h"

namespace qmx
{

namespace
{

// Zero is left out because sToken uses it for "no current element", and FindToken returns -1 for
// an unknown name. The order matters: CollectsText tests ranges of these values, and the end
// handler turns kStrength to kCaseLevel into array positions.
enum EDatabaseToken : int32_t
{
    kDatabaseDesc = 1,
    kDatabaseMode = 2,
    kDatabaseSegment = 3,
    kSchemaVersion = 4,
    kDateFormat = 5,
    kDateSeparator = 6,
    kTimeSeparator = 7,
    kBaseObjectCount = 8,
    kBaseObjectDesc = 9,
    kLinkDesc = 10,
    kDatabaseData = 11,
    kBaseObjectData = 12,
    kLocaleInfo = 13,
    kLocaleName = 14,
    kStrength = 15,
    kCaseFirst = 16,
    kCaseLevel = 17,
    kIOEncoding = 18,
    kStorageEncoding = 19,
    kIndexStyleCount = 20,
    kIndexStyle = 21,
    kIgnoreLength = 22,
    kIgnoreWords = 23,
    kBinaryLinkData = 24,
    kViewCount = 25,
    kView = 26,
    kStoredProcedureCount = 27,
    kStoredProcedure = 28,
    kTriggerCount = 29,
    kTrigger = 30,
    kCustomProperty = 31
};

constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER
constexpr uint32_t kTableStorageKind = 1;
constexpr uint32_t kObjectPtrType = 30;
// These two numbers are compared with the ObjectType of a trigger both when dumping and when
// loading, so changing them would alter the meaning of dumps already written.
constexpr uint32_t kTriggerOnTable = 1;
constexpr uint32_t kTriggerOnView = 2;

// Only leaf elements whose text is used at their end tag are listed. Containers such as
// DatabaseDesc are left out, so the line breaks and indentation between their children are not
// gathered. A new leaf element has to be added here, or its text arrives empty.
bool CollectsText(int32_t token)
{
    return (token >= kDatabaseMode && token <= kBaseObjectCount) ||
           (token >= kLocaleInfo && token <= kStorageEncoding) || token == kIgnoreLength || token == kIgnoreWords;
}

// The value of the attribute at `position` (0-based), empty when the element has
// fewer.
String AttributeAt(const UChar** attributes, int position)
{
    // The parser passes names and values alternately, ended by a null name. Each earlier name is
    // checked so that the read never goes beyond that end: with one attribute, position 1 finds
    // the null at index 2 and gives an empty string, and position 2 stops in this loop.
    for (int i = 0; i < position; ++i)
        if (!attributes[2 * i])
            return String();
    return attributes[2 * position] ? String(attributes[2 * position + 1]) : String();
}

smart_ptr<I_SchemaStorable> SchemaSide(const smart_ptr<I_DatabaseEx>& database)
{
    return smart_ptr<I_SchemaStorable>(
        database ? static_cast<I_SchemaStorable*>(database->QueryInterface(IID_I_SchemaStorable)) : nullptr);
}

} // namespace

// Shared by the static callbacks of this class. It holds the token of the element opened last and
// goes back to 0 when an element ends or another handler takes over.
int32_t Dumpable_XML_Database::sToken = 0;
// A plain pointer that holds no reference. It names the style made by the latest IndexStyle
// element, which is where the option elements after it are stored.
I_IndexStyle* Dumpable_XML_Database::sCurrentIndexStyle = nullptr;

// mEngine is null when the database is not a Database_imp, and DumpStructure then writes nothing.
// mLocalizable is null without a database, so its uses are guarded.
Dumpable_XML_Database::Dumpable_XML_Database(smart_ptr<I_DatabaseEx> database)
    : mDatabase(std::move(database)), mPublic(mDatabase), mEngine(dynamic_cast<Database_imp*>(mDatabase.get()))
{
    if (mDatabase)
        mLocalizable = static_cast<I_Localizable*>(mDatabase->QueryInterface(IID_I_Localizable));
}

// Covers a load that stopped before the end of DatabaseData. BeginLoad sets the pending flag and
// FinalizeCorrection clears it, so after a complete load, or when the handler only dumped, there
// is nothing to do here.
Dumpable_XML_Database::~Dumpable_XML_Database()
{
    if (!mCorrectionPending || !mPublic || !mPublic->get_IsOpen())
        return;
    try
    {
        FinalizeCorrection();
        mDatabase->put_CurrentSession_TriggersEnabled(true);
    }
    catch (...)
    {
        // A destructor reports nothing; the load that ended here has reported its own
        // failure, if any.
    }
}

// Gives the owner text used in error messages, such as: database "Sales".
String Dumpable_XML_Database::Describe() const
{
    String text("database \"");
    text += mPublic->get_Name();
    text += "\"";
    return text;
}

// ---- Writing ----

void Dumpable_XML_Database::DumpStructure(smart_ptr<I_Dumper> dumper)
{
    // TakeDumper has to succeed first, because the writers below go through mDumper.
    if (!TakeDumper(dumper) || !mPublic || !mEngine)
        return;
    const String owner = Describe();
    // The closing tag is written when this object leaves scope at the end of the method, after
    // LevelDec has brought the level back to that of the opening tag.
    const StContainerTag description(*mDumper, "DatabaseDesc", "Name", XmlAttributeValue(mPublic->get_Name(), owner));
    mDumper->LevelInc();
    Element_Number("DatabaseMode", mPublic->get_Mode());
    Element_Number("DatabaseSegment", static_cast<int32_t>(mPublic->get_SegmentSize()));
    Element_Number("SchemaVersion", mPublic->get_SchemaVersion());
    Element_Number("DateFormat", mPublic->get_DateFormat());
    Element_Separator("DateSeparator", mPublic->get_DateSep());
    Element_Separator("TimeSeparator", mPublic->get_TimeSep());
    if (mLocalizable)
        Element_LocaleInfo(*mLocalizable, owner, false);
    Element_CustomProperties(SchemaSide(mDatabase), owner);
    Element_IndexStyle();
    // Tables come before links, views, procedures and triggers. The loader creates objects in the
    // order it meets them, and a trigger looks up its table or view by name, so that object has to
    // exist already.
    Element_BaseObjectsDesc();
    Element_Number("LinkCount", mPublic->get_LinkCount());
    Element_LinksDesc();
    Element_Number("ViewCount", mEngine->get_ViewCount());
    Element_ViewsDesc();
    Element_Number("SToredProcedureCount", mEngine->get_StoredProcedureCount());
    Element_StoredProceduresDesc();
    Element_Number("TriggerCount", mEngine->get_TriggerCount());
    Element_TriggersDesc();
    mDumper->LevelDec();
}

// The 64-bit parameter takes signed settings and unsigned 32-bit counts alike, so a count above
// 2147483647 does not turn negative.
void Dumpable_XML_Database::Element_Number(const char* name, int64_t value)
{
    String text;
    text.addLLong(value);
    PrintElement(name, text);
}

void Dumpable_XML_Database::Element_Separator(const char* name, uint16_t separator)
{
    String text;
    // A separator of 0 gives an empty element, which the end handler reads back as 0.
    if (separator != 0)
        text += static_cast<UChar>(separator);
    String owner = Describe();
    owner += ", ";
    owner += name;
    PrintElement(name, XmlElementText(text, owner));
}

void Dumpable_XML_Database::Element_IndexStyle()
{
    const uint32_t count = mPublic->get_IndexStyleCount();
    Element_Number("IndexStyleCount", count);
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_IndexStyle> style = mPublic->get_IndexStyle_ByIndex(i);
        if (!style)
            continue;
        String owner("index style \"");
        owner += style->get_Name();
        owner += "\"";
        const StContainerTag tag(*mDumper, "IndexStyle", "Name", XmlAttributeValue(style->get_Name(), owner));
        mDumper->LevelInc();
        // A style that offers no property container still gets its IndexStyle element, just
        // without options.
        const I_PropertyContainer* options = dynamic_cast<const I_PropertyContainer*>(style.get());
        for (uint32_t j = 1; options && j <= options->get_Count(); ++j)
        {
            const smart_ptr<I_Property> option = options->get_Property(j);
            if (!option)
                continue;
            String text;
            switch (option->get_Type())
            {
            case kPropertyBoolean:
                text.addUInt(option->get_Boolean() ? 1 : 0);
                break;
            case kPropertyLong:
                text.addInt(option->get_Long());
                break;
            case kPropertyString:
                text = XmlElementText(option->get_String(), owner);
                break;
            default:
                // This continue belongs to the loop around the switch, so an option of any other
                // type is left out completely instead of being written as an empty element.
                continue;
            }
            // The option's name becomes the element's name, so it is checked before the opening
            // tag is begun and a refused option leaves no partial element behind.
            if (!IsXmlName(option->get_Name()))
            {
                String what(owner);
                what += ", option \"";
                what += option->get_Name();
                what += "\": the name is not an XML name";
                throw xInternalError(kErrInvalidParameter, what.c_str());
            }
            mDumper->WriteIndent();
            mDumper->Write("<");
            mDumper->Write(option->get_Name());
            mDumper->Write(">");
            mDumper->Write(text);
            mDumper->Write("</");
            mDumper->Write(option->get_Name());
            mDumper->Write(">");
            mDumper->WriteNewLine(1);
            mDumper->Flush();
        }
        mDumper->LevelDec();
    }
}

void Dumpable_XML_Database::Element_BaseObjectsDesc()
{
    const smart_ptr<TableExArray> tables = GetPermanentAndSystemTablesEx(mDatabase);
    const uint32_t count = tables ? tables->get_Count() : 0;
    Element_Number("BaseObjectCount", count);
    const smart_ptr<I_Dumper> dumper(mDumper);
    // Each table gets a handler of its own, released at the end of the statement, so no state
    // passes from one table to the next. The level raised by DumpStructure is still in force and
    // indents their output.
    for (uint32_t i = 1; i <= count; ++i)
        smart_ptr<Dumpable_XML_Table>(new Dumpable_XML_Table(tables->get_ItemAt(i)))->DumpStructure(dumper);
}

void Dumpable_XML_Database::Element_LinksDesc()
{
    const smart_ptr<I_Dumper> dumper(mDumper);
    const uint32_t count = mPublic->get_LinkCount();
    for (uint32_t i = 1; i <= count; ++i)
        smart_ptr<Dumpable_XML_Link>(new Dumpable_XML_Link(mPublic->get_Link(i)))->DumpStructure(dumper);
}

// Writes a container that has two attributes and no children. Values are put out unchanged, so
// callers have to convert them with XmlAttributeValue first.
void Dumpable_XML_Database::EmptyContainer(const char* name, const char* n1, const String& v1, const char* n2,
                                           const String& v2)
{
    mDumper->WriteIndent();
    mDumper->Write("<");
    mDumper->Write(name);
    mDumper->Write(" ");
    mDumper->Write(n1);
    mDumper->Write("=\"");
    mDumper->Write(v1);
    mDumper->Write("\" ");
    mDumper->Write(n2);
    mDumper->Write("=\"");
    mDumper->Write(v2);
    mDumper->Write("\">");
    mDumper->WriteNewLine(1);
    CloseElement(name);
}

void Dumpable_XML_Database::CloseElement(const char* name)
{
    mDumper->WriteIndent();
    mDumper->Write("</");
    mDumper->Write(name);
    mDumper->Write(">");
    mDumper->WriteNewLine(1);
    mDumper->Flush();
}

void Dumpable_XML_Database::Element_ViewsDesc()
{
    for (uint32_t i = 1; i <= mEngine->get_ViewCount(); ++i)
    {
        const smart_ptr<I_View> view = mEngine->get_View(i);
        String owner("view \"");
        owner += view->get_Name();
        owner += "\"";
        // The whole SQL text travels as an attribute value, so the loader can create the view
        // directly from the start tag.
        EmptyContainer("View", "ViewName", XmlAttributeValue(view->get_Name(), owner), "ViewText",
                       XmlAttributeValue(view->get_Text(), owner));
    }
}

void Dumpable_XML_Database::Element_StoredProceduresDesc()
{
    for (uint32_t i = 1; i <= mEngine->get_StoredProcedureCount(); ++i)
    {
        const smart_ptr<I_StoredProcedure> procedure = mEngine->get_StoredProcedure(i);
        String owner("stored procedure \"");
        owner += procedure->get_Name();
        owner += "\"";
        EmptyContainer("StoredProcedure", "StoredProcedureName", XmlAttributeValue(procedure->get_Name(), owner),
                       "StoredProcedureText", XmlAttributeValue(procedure->get_Text(), owner));
    }
}

void Dumpable_XML_Database::Element_TriggersDesc()
{
    for (uint32_t i = 1; i <= mEngine->get_TriggerCount(); ++i)
    {
        const smart_ptr<I_Trigger> trigger = mEngine->get_Trigger(i);
        String owner("trigger \"");
        owner += trigger->get_Name();
        owner += "\"";
        const uint32_t type = trigger->get_TriggeringObjectType();
        // The name stays empty when the type is neither table nor view, or when the trigger gives
        // no such object.
        String objectName;
        if (type == kTriggerOnTable && trigger->get_TriggeringTable())
            objectName = trigger->get_TriggeringTable()->get_Name();
        else if (type == kTriggerOnView && trigger->get_TriggeringView())
            objectName = trigger->get_TriggeringView()->get_Name();
        // The loader reads these attributes by position and not by name, so their order has to
        // match the indexes in OnTrigger. Events is cut to its low 16 bits, the width used on
        // loading: 0x10005 would be written as 5.
        const StContainerTag tag(
            *mDumper, "Trigger", "TriggerName", XmlAttributeValue(trigger->get_Name(), owner), "TriggerText",
            XmlAttributeValue(trigger->get_Text(), owner), "ObjectType", static_cast<int32_t>(type), "ObjectName",
            XmlAttributeValue(objectName, owner), "ForEachRow", trigger->get_ForEachRow() ? 1 : 0, "IsEnabled",
            trigger->get_Enabled() ? 1 : 0, "ActionTime", static_cast<int32_t>(trigger->get_TriggerTime()), "Events",
            static_cast<int32_t>(trigger->get_TriggerEvents() & 0xFFFF));
        mDumper->LevelInc();
        mDumper->LevelDec();
    }
}

void Dumpable_XML_Database::DumpData(smart_ptr<I_Dumper> dumper)
{
    if (!TakeDumper(dumper) || !mPublic)
        return;
    mDumper->WriteIndent();
    mDumper->Write("<DatabaseData>");
    mDumper->WriteNewLine(1);
    mDumper->Flush();
    mDumper->LevelInc();
    try
    {
        // Table data is written before link data, and the loader handles the elements in that same
        // order, so the records are present when links are read.
        const smart_ptr<TableExArray> tables = GetPermanentAndSystemTablesEx(mDatabase);
        for (uint32_t i = 1; tables && i <= tables->get_Count(); ++i)
            smart_ptr<Dumpable_XML_Table>(new Dumpable_XML_Table(tables->get_ItemAt(i)))->DumpData(dumper);
        for (uint32_t i = 1; i <= mPublic->get_LinkCount(); ++i)
            smart_ptr<Dumpable_XML_Link>(new Dumpable_XML_Link(mPublic->get_Link(i)))->DumpData(dumper);
    }
    catch (...)
    {
        // The level is lowered before the closing tag so that it lines up with the opening one. A
        // further failure while closing is dropped in favour of the exception being rethrown.
        mDumper->LevelDec();
        try
        {
            CloseElement("DatabaseData");
        }
        catch (...)
        {
            // The first failure is the one reported.
        }
        throw;
    }
    mDumper->LevelDec();
    CloseElement("DatabaseData");
}

// ---- Loading ----

void Dumpable_XML_Database::GetCallbacks(XmlCallbacks& callbacks)
{
    // The parser calls plain functions, so these are static members that get the handler back
    // through their user data argument.
    callbacks.start = &Dumpable_XML_Database::_XML_StartElementHandler;
    callbacks.end = &Dumpable_XML_Database::_XML_EndElementHandler;
    callbacks.text = &Dumpable_XML_Database::_XML_CharacterDataHandler;
}

int32_t Dumpable_XML_Database::ExtractToken(const UChar* name)
{
    // These names are the element names of the file format. Names that are absent here, such as
    // LinkCount, give -1 and are passed over by both callbacks.
    static const ElementToken kTokens[] = {
        {kDatabaseDesc, "DatabaseDesc"},
        {kDatabaseMode, "DatabaseMode"},
        {kDatabaseSegment, "DatabaseSegment"},
        {kSchemaVersion, "SchemaVersion"},
        {kDateFormat, "DateFormat"},
        {kDateSeparator, "DateSeparator"},
        {kTimeSeparator, "TimeSeparator"},
        {kBaseObjectCount, "BaseObjectCount"},
        {kBaseObjectDesc, "BaseObjectDesc"},
        {kLinkDesc, "LinkDesc"},
        {kDatabaseData, "DatabaseData"},
        {kBaseObjectData, "BaseObjectData"},
        {kLocaleInfo, "LocaleInfo"},
        {kLocaleName, "LocaleName"},
        {kStrength, "Strength"},
        {kCaseFirst, "CaseFirst"},
        {kCaseLevel, "CaseLevel"},
        {kIOEncoding, "IOEncoding"},
        {kStorageEncoding, "StorageEncoding"},
        {kIndexStyleCount, "IndexStyleCount"},
        {kIndexStyle, "IndexStyle"},
        {kIgnoreLength, "IgnoreLength"},
        {kIgnoreWords, "IgnoreWords"},
        {kBinaryLinkData, "BinaryLinkData"},
        {kViewCount, "ViewCount"},
        {kView, "View"},
        {kStoredProcedureCount, "StoredProcedureCount"},
        {kStoredProcedure, "StoredProcedure"},
        {kTriggerCount, "TriggerCount"},
        {kTrigger, "Trigger"},
        {kCustomProperty, "CustomProperty"},
    };
    return FindToken(name, kTokens);
}

// Has to be called before parsing starts. It clears the class-wide token and index style that an
// earlier, perhaps interrupted, load may have left, and arms the correction done in OnEndOfData or
// the destructor.
void Dumpable_XML_Database::BeginLoad()
{
    mCorrectionPending = true;
    sCurrentIndexStyle = nullptr;
    sToken = 0;
    mText.remove();
}

// Creation waits until the first element that needs an open database. Settings such as mode,
// segment size and date format come earlier in the dump and are therefore applied while the
// database is still closed.
void Dumpable_XML_Database::EnsureCreated()
{
    if (!mPublic->get_IsOpen())
        mPublic->Create();
}

// Used for data elements, which may belong to a database that already exists on disk; that one is
// opened, and a new one is created only if there is none.
void Dumpable_XML_Database::EnsureOpen()
{
    if (mPublic->get_IsOpen())
        return;
    if (mPublic->get_Exists())
        mPublic->Open();
    else
        mPublic->Create();
}

void Dumpable_XML_Database::OnTableDesc(const UChar** attributes)
{
    EnsureCreated();
    const String kind = AttributeAt(attributes, 1);
    // "System" in any letter case selects kind 2; any other text, or a missing attribute, selects
    // 0.
    const ETableKind tableKind = ETableKind(kind.caseCompare("System") == 0 ? 2 : 0);
    const smart_ptr<I_TableEx> table(
        mPublic->CreateTable(AttributeAt(attributes, 0), tableKind, kStorage_Default, kTableStorageKind));
    // From here on parser events go to the table's handler, until that handler gives control back.
    mDumper->SetCallbackHandler(new Dumpable_XML_Table(table));
}

void Dumpable_XML_Database::OnLinkDesc(const UChar** attributes)
{
    EnsureCreated();
    mDumper->SetCallbackHandler(new Dumpable_XML_Link(mPublic, AttributeAt(attributes, 0)));
}

void Dumpable_XML_Database::OnTableData(const UChar** attributes)
{
    EnsureOpen();
    smart_ptr<I_Table> table;
    {
        // Warnings are silenced just for the lookup, since a missing table is an expected outcome
        // handled below. The inner scope turns them on again before anything else runs.
        const WarningsOff quiet;
        table = mPublic->get_Table(AttributeAt(attributes, 0));
    }
    const smart_ptr<I_TableEx> tableEx(table);
    // Without a table no handler takes over, and this one goes on receiving the events of the
    // element.
    if (!tableEx)
        return;
    const smart_ptr<Dumpable_XML_Table> handler(new Dumpable_XML_Table(tableEx));
    // The preparation runs before the handler is installed, so it is finished by the time the
    // first record arrives.
    handler->PrepareCorrection();
    mDumper->SetCallbackHandler(handler.get());
}

void Dumpable_XML_Database::OnLinkData(const UChar** attributes)
{
    EnsureOpen();
    smart_ptr<I_Link> link;
    {
        const WarningsOff quiet;
        link = mPublic->get_Link(AttributeAt(attributes, 0));
    }
    // As with table data, an unknown link is passed over and the load continues.
    if (!link)
        return;
    const smart_ptr<Dumpable_XML_Link> handler(new Dumpable_XML_Link(link));
    handler->PrepareCorrections();
    mDumper->SetCallbackHandler(handler.get());
}

void Dumpable_XML_Database::OnTrigger(const UChar** attributes)
{
    // The indexes follow the attribute order of Element_TriggersDesc: name, text, object type,
    // object name, for each row, enabled, time, events. A missing attribute reads as empty text.
    const String name = AttributeAt(attributes, 0);
    const String text = AttributeAt(attributes, 1);
    const uint32_t type = AttributeAt(attributes, 2).parseUInt();
    const String objectName = AttributeAt(attributes, 3);
    const bool forEachRow = AttributeAt(attributes, 4).parseUInt() != 0;
    const bool enabled = AttributeAt(attributes, 5).parseUInt() != 0;
    const uint32_t time = AttributeAt(attributes, 6).parseUInt();
    const uint16_t events = static_cast<uint16_t>(AttributeAt(attributes, 7).parseUInt());
    smart_ptr<I_Trigger> trigger;
    if (type == kTriggerOnTable)
    {
        EnsureCreated();
        smart_ptr<I_Table> table;
        {
            const WarningsOff quiet;
            table = mPublic->get_Table(objectName);
        }
        trigger = mDatabase->CreateTrigger(name, smart_ptr<I_TableEx>(table), forEachRow, text, enabled, time, events);
    }
    else if (type == kTriggerOnView)
    {
        EnsureCreated();
        smart_ptr<I_View> view;
        {
            const WarningsOff quiet;
            view = mDatabase->get_View(objectName);
        }
        trigger = mDatabase->CreateTrigger(name, view, forEachRow, text, enabled, time, events);
    }
    // The trigger keeps the enabled state given at its creation but is switched off for this
    // session, so that loading records does not fire it. Session triggers are enabled again at the
    // end of the data.
    if (trigger)
        trigger->put_CurrentSession_Enabled(false);
}

void Dumpable_XML_Database::_XML_StartElementHandler(void* self, const UChar* name, const UChar** attributes)
{
    Dumpable_XML_Database* handler = static_cast<Dumpable_XML_Database*>(self);
    // Text gathered so far is dropped, so a leaf element starts with an empty buffer.
    handler->mText.remove();
    sToken = ExtractToken(name);
    switch (sToken)
    {
    case kDatabaseDesc:
        // An open database already has its structure, so an IgnoreHandler takes over the whole
        // description and only the data that follows is loaded.
        if (handler->mPublic->get_IsOpen())
        {
            handler->mDumper->SetCallbackHandler(new IgnoreHandler(name));
            sToken = 0;
        }
        break;
    case kBaseObjectDesc:
        // The token is cleared before control passes to the child handler. When events return
        // here, the end handler finds 0 and identifies the closing element by its name.
        sToken = 0;
        handler->OnTableDesc(attributes);
        break;
    case kLinkDesc:
        sToken = 0;
        handler->OnLinkDesc(attributes);
        break;
    case kBaseObjectData:
        sToken = 0;
        handler->OnTableData(attributes);
        break;
    case kBinaryLinkData:
        sToken = 0;
        handler->OnLinkData(attributes);
        break;
    case kIndexStyle:
        handler->EnsureCreated();
        sCurrentIndexStyle = handler->mPublic->CreateIndexStyle(AttributeAt(attributes, 0), false).get();
        break;
    case kView:
        handler->EnsureCreated();
        handler->mDatabase->CreateView(AttributeAt(attributes, 0), AttributeAt(attributes, 1), nullptr, nullptr);
        break;
    case kStoredProcedure:
        handler->EnsureCreated();
        handler->mDatabase->CreateStoredProcedure(AttributeAt(attributes, 0), AttributeAt(attributes, 1), nullptr);
        break;
    case kTrigger:
        handler->OnTrigger(attributes);
        break;
    case kCustomProperty:
        if (attributes[0])
        {
            // The attribute's name is the property's name and its value the property's text. Only
            // the first attribute is used, and the copies are needed because the callee takes
            // references it could change.
            String property(attributes[0]);
            String value(attributes[1]);
            CustomProperties_Nandler(SchemaSide(handler->mDatabase), property, value);
        }
        break;
    default:
        break;
    }
}

// Leaf elements hold no formatting, so every piece of their text counts (a TAB
// separator arrives as a piece of its own).
void Dumpable_XML_Database::_XML_CharacterDataHandler(void* self, const UChar* text, int32_t length)
{
    // A parser may deliver one text in several pieces, so they are appended and not assigned. The
    // token test keeps out the white space between elements.
    Dumpable_XML_Database* handler = static_cast<Dumpable_XML_Database*>(self);
    if (length > 0 && CollectsText(sToken))
        handler->mText.append(text, length);
}

void Dumpable_XML_Database::OnIndexStyleOption(int32_t token)
{
    // The cast also gives null when no style is current, so an option outside an IndexStyle is
    // ignored.
    I_PropertyContainer* options = dynamic_cast<I_PropertyContainer*>(sCurrentIndexStyle);
    if (!options)
        return;
    if (token == kIgnoreLength)
        options->Add(smart_ptr<I_Property>(new Prop_IgnoreLength(mText.parseInt())));
    else
        options->Add(smart_ptr<I_Property>(new Prop_IgnoreWords(mText)));
}

void Dumpable_XML_Database::OnEndOfData()
{
    // A dump without any tables or other objects has not created the database yet, so that is made
    // up for here. The correction has to precede the enabling of triggers, or its changes to the
    // records could fire them.
    EnsureCreated();
    FinalizeCorrection();
    mDatabase->put_CurrentSession_TriggersEnabled(true);
    mDumper->RestorePreviousHandler();
}

void Dumpable_XML_Database::_XML_EndElementHandler(void* self, const UChar* name)
{
    Dumpable_XML_Database* handler = static_cast<Dumpable_XML_Database*>(self);
    // After a child element has ended the token is 0, so a container's end is recognised by name.
    // At the end of DatabaseData, for example, the last table has long reset the token, and
    // ExtractToken supplies kDatabaseData.
    const int32_t token = sToken != 0 ? sToken : ExtractToken(name);
    I_Database& database = *handler->mPublic;
    const String& text = handler->mText;
    switch (token)
    {
    case kDatabaseMode:
        database.put_Mode(static_cast<DbMode>(text.parseUInt()));
        break;
    case kDatabaseSegment:
        database.put_SegmentSize(text.parseUInt());
        break;
    case kSchemaVersion:
        database.put_SchemaVersion(static_cast<uint16_t>(text.parseUInt()));
        break;
    case kDateFormat:
        database.put_DateFormat(static_cast<EDateFormat>(text.parseUInt()));
        break;
    case kDateSeparator:
        // Only the first character counts; an empty element means no separator.
        database.put_DateSep(text.isEmpty() ? 0 : text.charAt(0));
        break;
    case kTimeSeparator:
        database.put_TimeSep(text.isEmpty() ? 0 : text.charAt(0));
        break;
    case kDatabaseData:
        // OnEndOfData gives control back to the previous handler, so the state is cleared
        // beforehand and the method returns without touching this handler again.
        sToken = 0;
        handler->mText.remove();
        handler->OnEndOfData();
        return;
    case kLocaleName:
        if (handler->mLocalizable)
            handler->mLocalizable->put_LocaleName(text);
        break;
    case kStrength:
    case kCaseFirst:
    case kCaseLevel:
    {
        // The order follows the tokens: CaseFirst is 16, less kStrength at 15 gives index 1.
        static const UColAttribute kAttributes[] = {kColAttr_Strength, kColAttr_CaseFirst, kColAttr_CaseLevel};
        if (handler->mLocalizable)
            handler->mLocalizable->put_CollationAttribute(kAttributes[token - kStrength],
                                                          static_cast<UColAttributeValue>(text.parseInt()));
        break;
    }
    case kIOEncoding:
        if (handler->mLocalizable)
            handler->mLocalizable->put_IOEncoding(text);
        break;
    case kStorageEncoding:
        if (handler->mLocalizable)
            handler->mLocalizable->put_StorageEncoding(text);
        break;
    case kIgnoreLength:
    case kIgnoreWords:
        handler->OnIndexStyleOption(token);
        break;
    default:
        break;
    }
    // With the token back at 0, white space up to the next start tag is not collected.
    sToken = 0;
    handler->mText.remove();
}

// ---- Correction ----

void Dumpable_XML_Database::CorrectLinks(smart_ptr<I_TableEx> table)
{
    const uint16_t count = table->get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_FieldEx> field = table->get_FieldEx(i);
        // Temporary fields are skipped because they are the source of a correction and not its
        // target. A field for which Get_TMPPtr_Field finds no partner is left as it was.
        if (!field || field->get_Type() != kObjectPtrType || IsTmpField(*field))
            continue;
        if (const smart_ptr<I_FieldEx> pointers = Get_TMPPtr_Field(field))
            Clone_PTR_(field, pointers);
    }
}

void Dumpable_XML_Database::FinalizeCorrection()
{
    // Cleared before the work begins, so that if a step below throws, the destructor does not run
    // the correction a second time.
    mCorrectionPending = false;
    const smart_ptr<TableExArray> tables = GetPermanentAndSystemTablesEx(mDatabase);
    const uint32_t count = tables ? tables->get_Count() : 0;
    // This pass covers all tables before the second loop drops any temporary field, so the
    // pointers are still there for each CorrectLinks call.
    for (uint32_t i = 1; i <= count; ++i)
        CorrectLinks(tables->get_ItemAt(i));
    // Every field, not only those at the end: a mark left on an ObjectPtr field would
    // name a dropped field to a later load.
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_TableEx>& table = tables->get_ItemAt(i);
        for (uint16_t j = 1; j <= table->get_FieldCount(); ++j)
        {
            const smart_ptr<I_FieldEx> field = table->get_FieldEx(j);
            if (field && field->get_Type() == kObjectPtrType && field->get_JoinColumnIndex() != 0)
                field->put_JoinColumnIndex(0);
        }
        // The marks in this table are reset before its temporary fields are dropped, so no
        // ObjectPtr field refers to a dropped one.
        Drop_TMP_Fields(table);
    }
}

} // namespace qmx
