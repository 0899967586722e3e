#include "engine/expr/ENode_Field_Desc.h"

#include <algorithm>
#include <vector>

#include "base/object/I_Link.h"
#include "base/object/I_Table.h"
#include "base/text/TextRoutines.h"
#include "base/values/TypeCodes.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/ENode_Link.h"
#include "engine/expr/ENode_Pointed_Field.h"
#include "engine/expr/Environment.h"
#include "engine/expr/FindTableEx.h"
#include "engine/expr/Get_Param.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/xInterruptError.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_OneValueLink.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_Trigger.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrIdentifierNotFound = 0x51500;  // ERR_DB_IDENTIFIER_NOT_FOUND
constexpr uint32_t kErrDuplicateColumn = 0x57502;     // ERR_DUPLICATE_COLUMN
constexpr uint32_t kErrWrongTableName = 0x70507;      // ERR_WRONG_TABLENAME_USED
constexpr uint32_t kErrFieldNameNotUnique = 0x80501;  // ERR_FIELD_NAME_NOT_UNIQUE
constexpr uint32_t kErrFieldNotFound = 0x8050B;       // ERR_FIELD_NOT_FOUND
constexpr uint32_t kErrLinkNotFound = 0x81502;        // ERR_LINK_NOT_FOUND
constexpr uint32_t kErrAmbiguousIdentifier = 0x90510; // ERR_METHOD_AMBIGUOUS_IDENTIFIER
constexpr uint32_t kErrTriggerAlias = 0x91507;        // ERR_TRIGGER_ALIAS_ERROR

// Trigger events (I_Trigger).
constexpr uint32_t kEventInsert = 1;
constexpr uint32_t kEventDelete = 2;

// The table of a link's branch that holds the target of a pointer (1) and the one
// that holds the pointer (2).
constexpr uint32_t kTargetBranch = 1;
constexpr uint32_t kSourceBranch = 2;

// The engine side of a table, or none when it is not an engine table.
smart_ptr<I_TableEx> EngineTable(const smart_ptr<I_Table>& table)
{
    return smart_ptr<I_TableEx>(table);
}

// The name of the table the field belongs to; empty when it has none.
String TableNameOf(const I_FieldEx& field)
{
    const smart_ptr<I_Table> table = field.get_Table();
    return table ? table->get_Name() : String();
}

// The value link of the field's table whose pointer field is this field; none
// when the table has no such link.
smart_ptr<I_Link> FindValueLinkOf(const smart_ptr<I_FieldEx>& field)
{
    const smart_ptr<I_Table> table = field->get_Table();
    if (!table)
        return nullptr;
    const I_Field* pointer = field.get();
    const uint16_t count = table->get_LinkCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_Link> link = table->get_Link(i);
        const I_OneValueLink* valueLink = dynamic_cast<const I_OneValueLink*>(link.get());
        if (valueLink && valueLink->get_PTRField().get() == pointer)
            return link;
    }
    return nullptr;
}

// The node as a field leaf that has a field, or none.
ENode_Field* AsFieldLeaf(I_ENode* node)
{
    ENode_Field* leaf = FieldLeafOf(node);
    return leaf && leaf->get_Field() ? leaf : nullptr;
}

// The name of a column-list item for an error message.
String ItemName(I_ENode* item)
{
    if (const ENode_Field_Desc* desc = dynamic_cast<const ENode_Field_Desc*>(item))
        return toString(desc->get_FieldName());
    if (const ENode_Field* leaf = AsFieldLeaf(item))
        return leaf->get_Name();
    return String();
}

template <class Resolve>
smart_ptr<I_ENode::FieldExArray> ResolveColumnList(const smart_ptr<ENodeArray>& list, bool check, Resolve resolve)
{
    const uint32_t count = list ? list->get_Count() : 0;
    smart_ptr<I_ENode::FieldExArray> used;
    if (check)
        used = smart_ptr<I_ENode::FieldExArray>(new I_ENode::FieldExArray(count, true));
    for (uint32_t i = 1; i <= count; ++i)
    {
        // Held: the replacement below drops the list's reference to the item.
        const smart_ptr<I_ENode> item = list->get_ItemAt(i);
        ENode_Field* reference = FieldLeafOf(item.get());
        const smart_ptr<I_ENode> resolved = reference ? resolve(*reference) : nullptr;
        ENode_Field* leaf = AsFieldLeaf(resolved.get());
        // A pointed field, a link or a variable is no column of the table the list
        // is for: reject it rather than run the statement on an unresolved item.
        if (!leaf)
            throw xDBError(kErrIdentifierNotFound, ItemName(item.get()).c_str());
        Replace_ENodeField_Item(leaf, i, list, used, check);
    }
    return used;
}

// Entries first..last (1-based) of the tables in scope; none when first > last.
struct ScopeLevel
{
    uint32_t first;
    uint32_t last;
};

// The levels a name is looked up in, nearest first: in a correlated subquery its own
// tables (the entries after the enclosing query's), then the enclosing query's;
// elsewhere all the tables in scope. A name that a nearer level has is that level's,
// also when a farther one has it too. At least one level, so that NEW and OLD are
// looked up once.
std::vector<ScopeLevel> ScopeLevels(const Environment* environment)
{
    const uint32_t count = environment && environment->mTables ? environment->mTables->get_Count() : 0;
    const uint32_t outer = environment ? std::min<uint32_t>(environment->mOuterTableCount, count) : 0;
    std::vector<ScopeLevel> levels{{outer + 1, count}};
    if (outer > 0)
        levels.push_back({1, outer});
    return levels;
}

// The table of the level's first entry that answers to the name (its alias, or its
// table's name without one, ignoring case), with the entry's position; none.
smart_ptr<I_TableEx> FindEntryTable(const Environment::TableList& entries, const ScopeLevel& level, const String& name,
                                    uint32_t& position)
{
    for (uint32_t i = level.first; i <= level.last; ++i)
    {
        const smart_ptr<TableOrAlias>& entry = entries.get_ItemAt(i);
        if (entry && entry->get_Name().caseCompare(name) == 0)
        {
            position = i;
            return entry->get_Table();
        }
    }
    return nullptr;
}

} // namespace

String toString(const std::string& text)
{
    // An empty text (no qualifier, no correlation name: most of them) is the empty
    // string the conversion would give, without running the converter.
    if (text.empty())
        return String(u"", 0);
    return String(text.c_str(), static_cast<int32_t>(text.size()), GetConverter_UTF8());
}

ENode_Field_Desc::ENode_Field_Desc(uint32_t columnNumber)
    : ENode_Field(nullptr, nullptr, kTriggerRef_None), mColumnNumber(columnNumber)
{
}

ENode_Field_Desc::ENode_Field_Desc(const std::string& name, ETriggerReferencing referencing)
    : ENode_Field(nullptr, nullptr, referencing), mFieldName(name)
{
}

ENode_Field_Desc::ENode_Field_Desc(const std::string& table, const std::string& name)
    : ENode_Field(nullptr, nullptr, toString(table), kTriggerRef_None), mTableQualifier(table), mFieldName(name)
{
}

ENode_Field_Desc::ENode_Field_Desc(const std::string& name, const PointerPath& path)
    : ENode_Field(nullptr, nullptr, kTriggerRef_None), mFieldName(name), mPointerQualifier(path.target)
{
}

ENode_Field_Desc::ENode_Field_Desc(const std::string& table, const std::string& name, const PointerPath& path)
    : ENode_Field(nullptr, nullptr, toString(table), kTriggerRef_None), mTableQualifier(table), mFieldName(name),
      mPointerQualifier(path.target)
{
}

ENode_Field_Desc::~ENode_Field_Desc() = default;

String ENode_Field_Desc::SearchName() const
{
    return toString(mFieldName);
}

smart_ptr<I_ENode> ENode_Field_Desc::Preprocess(Environment* environment)
{
    smart_ptr<I_FieldEx> field;
    smart_ptr<I_Link> link;
    uint32_t position = 0;
    if (smart_ptr<I_ENode> parameter = Preprocess_CollectInfo(environment, field, link, position))
        return parameter;
    if (!field)
        return Preprocess_Link(link);
    const smart_ptr<I_ENode> leaf = Preprocess_Field(field, position);
    if (environment && position != 0 && position <= environment->mOuterTableCount)
        if (auto* fieldLeaf = FieldLeafOf(leaf.get()))
            fieldLeaf->put_ReadsCurrentRecord(true);
    return leaf;
}

smart_ptr<I_ENode> ENode_Field_Desc::Preprocess_CollectInfo(Environment* environment, smart_ptr<I_FieldEx>& field,
                                                            smart_ptr<I_Link>& link, uint32_t& position)
{
    const String name = SearchName();
    if (!mTableQualifier.empty())
    {
        const String qualifier = toString(mTableQualifier);
        smart_ptr<I_TableEx> table;
        const smart_ptr<Environment::TableList> inScope = environment ? environment->mTables : nullptr;
        if (inScope && inScope->get_Count() > 0)
        {
            for (const ScopeLevel& level : ScopeLevels(environment))
                if ((table = FindEntryTable(*inScope, level, qualifier, position)))
                    break;
        }
        else if (environment && environment->mDatabase)
            table = FindTableEx(environment->mDatabase->get_Tables(), qualifier);
        if (!table)
            throw xTableError(kErrWrongTableName, qualifier.c_str());
        field = table->get_FieldEx(name);
    }
    else
    {
        for (const ScopeLevel& level : ScopeLevels(environment))
        {
            field = SearchForField(environment, name, level.first, level.last, position);
            link = SearchForLink(environment, name, level.first, level.last);
            if (field || link)
                break;
        }
        if (field && link)
        {
            throw xMethodError(kErrAmbiguousIdentifier, name.c_str(), TableNameOf(*field).c_str(),
                               link->get_LinkName().c_str());
        }
    }
    if (field || link)
        return nullptr;
    if (smart_ptr<I_ENode> parameter = Get_Param(environment, name))
        return parameter;
    throw xDBError(kErrIdentifierNotFound, name.c_str());
}

smart_ptr<I_FieldEx> ENode_Field_Desc::SearchForField(Environment* environment, const String& name,
                                                      uint32_t first, uint32_t last, uint32_t& position)
{
    if (!environment)
        return nullptr;
    const ETriggerReferencing referencing = get_Referencing();
    if (referencing == kTriggerRef_None)
    {
        const smart_ptr<Environment::TableList>& entries = environment->mTables;
        const WarningsOff quiet;
        smart_ptr<I_FieldEx> found;
        for (uint32_t i = first; i <= last; ++i)
        {
            const smart_ptr<TableOrAlias>& entry = entries->get_ItemAt(i);
            const smart_ptr<I_TableEx>& table = entry ? entry->get_Table() : smart_ptr<I_TableEx>();
            if (!table)
                continue;
            smart_ptr<I_FieldEx> field = table->get_FieldEx(name);
            if (!field)
                continue;
            if (found)
                throw xFieldError(kErrFieldNameNotUnique, name.c_str());
            found = field;
            position = i;
        }
        return found;
    }

    // A NEW or OLD reference is only made inside a trigger body; without the
    // trigger there is no row to name.
    I_Trigger* trigger = environment->mTrigger;
    if (!trigger)
        return nullptr;
    const UChar* triggerName = trigger->get_Name().c_str();
    if (!trigger->get_ForEachRow())
        throw xTriggerError(kErrTriggerAlias, triggerName, u"NEW or OLD", u"for each statement");
    const uint32_t events = trigger->get_TriggerEvents();
    if ((events & kEventInsert) && referencing == kTriggerRef_Old)
        throw xTriggerError(kErrTriggerAlias, triggerName, u"OLD", u"on insert");
    if ((events & kEventDelete) && referencing == kTriggerRef_New)
        throw xTriggerError(kErrTriggerAlias, triggerName, u"NEW", u"on delete");
    const smart_ptr<I_TableEx> table = EngineTable(trigger->get_TriggeringTable());
    return table ? table->get_FieldEx(name) : nullptr;
}

smart_ptr<I_Link> ENode_Field_Desc::SearchForLink(Environment* environment, const String& name, uint32_t first,
                                                  uint32_t last)
{
    const smart_ptr<Environment::TableList> entries = environment ? environment->mTables : nullptr;
    for (uint32_t i = first; i <= last; ++i)
    {
        const smart_ptr<TableOrAlias>& entry = entries->get_ItemAt(i);
        if (!entry || !entry->get_Table())
            continue;
        if (smart_ptr<I_Link> link = entry->get_Table()->get_Link(name))
            return link;
    }
    return nullptr;
}

smart_ptr<I_ENode> ENode_Field_Desc::Preprocess_Field(const smart_ptr<I_FieldEx>& field, uint32_t position)
{
    if (!mPointerQualifier.empty())
    {
        const smart_ptr<ENode_Pointed_Field> pointed = PreprocessPointedFld(field, String(mPointerQualifier.c_str()));
        pointed->put_JoinColumnIndex(position);
        return pointed;
    }
    const smart_ptr<ENode_Field> leaf = Factory(this, field, get_Referencing());
    leaf->put_JoinColumnIndex(position);
    leaf->put_Name(toString(mTableQualifier));
    leaf->put_RollupIndex(get_RollupIndex());
    return leaf;
}

smart_ptr<I_ENode> ENode_Field_Desc::Preprocess_Link(const smart_ptr<I_Link>& link)
{
    if (!mPointerQualifier.empty())
        return PreprocessPointedFld(link, String(mPointerQualifier.c_str()));
    return new ENode_Link(link);
}

smart_ptr<ENode_Pointed_Field> ENode_Field_Desc::PreprocessPointedFld(const smart_ptr<I_FieldEx>& field,
                                                                      const String& target)
{
    // An ObjectPtr field is itself the link it follows.
    const smart_ptr<I_Link> link =
        field->get_Type() == kTypeObjectPtr ? smart_ptr<I_Link>(field) : FindValueLinkOf(field);
    if (!link)
        throw xLinkError(kErrLinkNotFound, "->");
    return PreprocessPointedFld(link, target);
}

smart_ptr<ENode_Pointed_Field> ENode_Field_Desc::PreprocessPointedFld(const smart_ptr<I_Link>& link,
                                                                      const String& target)
{
    const smart_ptr<I_Table> targetTable = link->get_Table(kTargetBranch);
    const smart_ptr<I_Table> sourceTable = link->get_Table(kSourceBranch);
    const smart_ptr<I_FieldEx> targetField(targetTable ? targetTable->get_Field(target) : nullptr);
    if (!targetField)
        throw xFieldError(kErrFieldNotFound, target.c_str());
    const smart_ptr<ENode_Field> leaf = Factory(this, targetField, get_Referencing());
    return new ENode_Pointed_Field(leaf, targetTable, sourceTable, link);
}

smart_ptr<I_ENode> ENode_Field_Desc::PreprocessLite(const smart_ptr<I_Table>& table)
{
    const String name = toString(mFieldName);
    const smart_ptr<I_TableEx> engineTable = EngineTable(table);
    const smart_ptr<I_FieldEx> field = engineTable ? engineTable->get_FieldEx(name) : nullptr;
    if (!field)
        throw xDBError(kErrIdentifierNotFound, name.c_str());
    const smart_ptr<ENode_Field> leaf = Factory(this, field, get_Referencing());
    leaf->put_Name(toString(mTableQualifier));
    return leaf;
}

void ENode_Field_Desc::Dump(I_OStream& stream)
{
    if (mColumnNumber != 0)
    {
        print(stream, static_cast<int>(mColumnNumber));
        return;
    }
    String line;
    if (!mTableQualifier.empty())
    {
        line += toString(mTableQualifier);
        line += ".";
    }
    line += toString(mFieldName);
    if (!mPointerQualifier.empty())
    {
        line += "->";
        line += toString(mPointerQualifier);
    }
    if (const uint32_t rollup = get_RollupIndex())
    {
        line += " mRollupIndex = ";
        line.addUInt(rollup);
    }
    print(stream, line);
    if (get_Referencing() == kTriggerRef_New)
        print(stream, "TriggerReferencing - NEW");
    else if (get_Referencing() == kTriggerRef_Old)
        print(stream, "TriggerReferencing - OLD");
}

smart_ptr<I_ENode::FieldExArray> Preprocess_ArrayOfFieldDesc(const smart_ptr<ENodeArray>& list,
                                                             const smart_ptr<I_Table>& table, bool check)
{
    return ResolveColumnList(list, check, [&table](ENode_Field& reference) { return reference.PreprocessLite(table); });
}

smart_ptr<I_ENode::FieldExArray> Preprocess_ArrayOfFieldDesc(const smart_ptr<ENodeArray>& list,
                                                             Environment* environment, bool check)
{
    return ResolveColumnList(list, check,
                             [environment](ENode_Field& reference) { return reference.Preprocess(environment); });
}

void Replace_ENodeField_Item(const smart_ptr<ENode_Field>& leaf, uint32_t position, const smart_ptr<ENodeArray>& list,
                             const smart_ptr<I_ENode::FieldExArray>& usedFields, bool check)
{
    if (check && usedFields)
    {
        const smart_ptr<I_FieldEx> field(leaf->get_Field());
        if (usedFields->FindIndex(field) != 0)
            throw xInterruptError(kErrDuplicateColumn, leaf->get_Name().c_str());
        usedFields->AddItem(field);
    }
    if (!list || position == 0 || position > list->get_Count())
        return;
    list->RemoveItemAt(position);
    list->InsertAfterAt(smart_ptr<I_ENode>(leaf.get()), position - 1);
}

} // namespace qmx
