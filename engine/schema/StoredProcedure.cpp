/*
 * Keeps a procedure's ID, name and text in step between memory, the schema and the database's name
 * map, and holds the compiled body that put_Query hands in. A change of name or text is written
 * through at once when there is a schema; the body never is. WriteProperties and ReadProperties
 * are the two halves of one storage format, so the choice of text column in WriteText must match
 * the order in which ReadProperties tries them.
 */
#include "engine/schema/StoredProcedure.h"

#include "engine/expr/I_Node.h"
#include "engine/expr/SchemaNames.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/schema/HashMap.h"

namespace qmx
{

namespace
{

// Texts of this many characters or more go to the item's text column.
constexpr int32_t kLongTextLength = 504;

I_SchemaStorable* SchemaParentOf(I_DatabaseEx* database)
{
    // Without a database the object gets a null schema parent. The static_cast adjusts nothing, so
    // it relies on QueryInterface returning a pointer that already is an I_SchemaStorable.
    return database ? static_cast<I_SchemaStorable*>(database->QueryInterface(IID_I_SchemaStorable)) : nullptr;
}

} // namespace

StoredProcedure::StoredProcedure(I_DatabaseEx* database, const String& name)
    : I_SchemaStorable_Impl(SchemaParentOf(database), kSysItem_Procedure), mDatabase(database), mName(name)
{
}

StoredProcedure::StoredProcedure(I_DatabaseEx* database, int32_t id, const String& name, const String& text,
                                 const smart_ptr<I_Node>& query)
    : I_SchemaStorable_Impl(SchemaParentOf(database), kSysItem_Procedure), mDatabase(database), mID(id),
      mName(name), mText(text), mQuery(query)
{
}

StoredProcedure::~StoredProcedure()
{
    UnregisterFromAllGoods();
}

const INTERFACE_ITEM* StoredProcedure::GetInterfaceTable() const
{
    // Built once, from the first object that asks; the offsets are the same for every object of
    // the class. The zero row ends the table.
    static const INTERFACE_ITEM table[] = {{IID_I_Goods, OffsetOf<I_Goods>(this)},
                                           {IID_I_Consumer, OffsetOf<I_Consumer>(this)},
                                           {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                           {IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)},
                                           {IID_I_StoredProcedure, OffsetOf<I_StoredProcedure>(this)},
                                           {0, 0}};
    return table;
}

smart_ptr<I_SchemaStorable> StoredProcedure::Self()
{
    return smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(static_cast<I_SchemaStorable_Impl*>(this)));
}

void StoredProcedure::put_Name(const String& name)
{
    // The comparison ignores case, so a new name that differs only in case changes nothing,
    // neither here nor in the schema.
    if (mName.caseCompare(name) == 0)
        return;
    // Checked before anything changes: if this throws, the schema, mName and the map all still
    // hold the old name.
    if (mDatabase)
        CheckStoredProcedureNameIsUnique(smart_ptr<I_DatabaseEx>(mDatabase), name);
    if (const smart_ptr<I_Schema> schema = get_Schema())
        schema->SetProperty(Self(), kSysItem_ProcedureName, name);
    // Copied because the map needs both names after mName has been overwritten.
    const String oldName = mName;
    mName = name;
    if (HashMap* names = mDatabase ? mDatabase->get_HashOfStoredProcedures() : nullptr)
        names->Change(oldName, mName, static_cast<I_StoredProcedure*>(this));
}

void StoredProcedure::put_Text(const String& text)
{
    mText = text;
    // The body was compiled from the old text, so get_Query returns null until put_Query supplies
    // a new one.
    mQuery = nullptr;
    WriteText();
}

smart_ptr<I_Node> StoredProcedure::get_Query() const
{
    mStatistics.Increment(SP_Statistics::kExecute);
    return mQuery;
}

void StoredProcedure::put_Query(smart_ptr<I_Node> query)
{
    mQuery = query;
    // mQuery is already null here, so a consumer that asks for the body while being notified does
    // not get the old one. Setting a new body notifies nobody.
    if (!mQuery)
        NotifyAllConsumers();
}

String StoredProcedure::DescribeSelf() const
{
    String description("stored procedure '");
    description += mName;
    description += "'";
    return description;
}

smart_ptr<I_SchemaStorable> StoredProcedure::CreateElementInstance(SysItemKind, uint32_t)
{
    return nullptr;
}

void StoredProcedure::WriteProperties()
{
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema)
        return;
    schema->SetProperty(Self(), kSysItem_ProcedureID, mID);
    schema->SetProperty(Self(), kSysItem_ProcedureName, mName);
    WriteText();
}

void StoredProcedure::WriteText()
{
    // Tested here as well as in WriteProperties, because put_Text calls this method directly.
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema)
        return;
    if (mText.length() < kLongTextLength)
        schema->SetProperty(Self(), kSysItem_ProcedureText, mText);
    else
        schema->SetPropertyText(Self(), kSysItem_ProcedureText, mText);
}

void StoredProcedure::ReadProperties()
{
    const smart_ptr<I_Schema> schema = get_Schema();
    mID = schema->GetPropertyAsLong(Self(), kSysItem_ProcedureID, nullptr);
    mName = schema->GetProperty(Self(), kSysItem_ProcedureName, nullptr);
    mText = schema->GetProperty(Self(), kSysItem_ProcedureText, nullptr);
    // A text of 504 characters or more was written to the text column, so an empty plain property
    // sends the read there. A procedure with an empty text takes this path too.
    if (mText.length() == 0)
        mText = schema->GetPropertyText(Self(), kSysItem_ProcedureText, nullptr);
}

} // namespace qmx
