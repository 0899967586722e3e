/*
 * Compiles the SQL text of a calculated field into an expression tree and computes the field's
 * value from it record by record. The text passes through ParseCommand, then BindToTable, and
 * Compile keeps the result in mTree. A null mTree is the only mark of an uncompiled method, and
 * the calls that compile on demand test just that. Parsing swallows its errors while binding lets
 * them out, so Compile can throw and CompileQuietly wraps it for callers that must not.
 */
#include "engine/schema/fields/Method_SQL.h"

#include <sstream>
#include <string>

#include "base/io/Factories.h"
#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/io/I_Stream.h"
#include "base/io/NamedProperties.h"
#include "base/object/I_Table.h"
#include "base/text/Converters.h"
#include "base/values/I_Value.h"
#include "engine/expr/AssignToValue.h"
#include "engine/expr/ENode_Pred_Expr.h"
#include "engine/expr/Environment.h"
#include "engine/expr/I_ENode.h"
#include "engine/expr/I_Node.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_XNode.h"
#include "engine/schema/fields/ConditionParser.h"
#include "engine/schema/fields/Field_Imp.h"

namespace qmx
{

namespace
{

const char kTreeLogName[] = "QMX_TreeParser.txt";
const char kNoTree[] = "No tree produced\n";
const char kEntryEnd[] = "-----------------------------------------------\n";

I_TableEx* AsTableEx(const I_Unknown* table)
{
    return table ? static_cast<I_TableEx*>(table->QueryInterface(IID_I_TableEx)) : nullptr;
}

// One entry of the tree log.
void LogTree(I_OStream& log, const String& text, I_ENode* node)
{
    log.put(text.c_str(), text.length());
    log.put("\n");
    // A node that does not offer I_Node is logged like a missing tree.
    I_Node* printable = node ? static_cast<I_Node*>(node->QueryInterface(IID_I_Node)) : nullptr;
    if (printable)
        printable->Dump(log);
    else
        log.put(kNoTree);
    log.put(kEntryEnd);
    log.Flush();
}

} // namespace

// ---- Method_SQL ----

Method_SQL::Method_SQL() = default;

Method_SQL::Method_SQL(const smart_ptr<I_ENode>& tree, const UChar* text) : mTree(tree)
{
    StoreText(text ? text : u"");
}

Method_SQL::~Method_SQL() = default;

void Method_SQL::put_Text(const UChar* text)
{
    StoreText(text);
    ForgetCompiledCode();
    // Compile reads the stored text, so StoreText has to come first. If Compile throws, the
    // catalogue write below is skipped.
    Compile();
    // Before FinishCreate mField is null, the cast gives null too, and nothing is written.
    if (Field_Imp* field = dynamic_cast<Field_Imp*>(mField))
        field->WriteMethodText(get_Text());
}

bool Method_SQL::get_IsCorrect() const
{
    // Compiling on demand changes mTree, hence the const_cast. A failure is not remembered: a text
    // that gives no tree is compiled again at each call.
    if (!mTree)
        const_cast<Method_SQL*>(this)->CompileQuietly();
    return mTree != nullptr;
}

void Method_SQL::Compile()
{
    // Dropped before anything can fail, so a binding error never leaves the tree of an earlier
    // text behind.
    mTree = nullptr;
    I_TableEx* table = mTable;
    smart_ptr<I_TableEx> fieldTable;
    if (!table && mField)
    {
        // `table` is a bare pointer; fieldTable keeps the reference to the field's table until
        // Compile returns.
        fieldTable = mField->get_TableEx();
        table = fieldTable.get();
    }
    if (!table)
        return;
    smart_ptr<I_ENode> node = ParseCommand(table->get_DatabaseEx().get(), get_Text().c_str());
    if (node)
        node = BindToTable(*table, node);
    // Child 1 of the value predicate is the value expression itself, so evaluation yields the
    // value and not the predicate's result. The test follows binding because binding may return a
    // different root.
    if (node && dynamic_cast<ENode_Pred_Expr*>(node.get()))
        node = node->get_Child(1);
    mTree = node;
}

void Method_SQL::CompileQuietly()
{
    try
    {
        Compile();
    }
    catch (...)
    {
        // The callers that compile on demand answer for a method without a tree.
        mTree = nullptr;
    }
}

void Method_SQL::Evaluate(uint32_t recId, const smart_ptr<I_Value>& value)
{
    if (!mTree)
        CompileQuietly();
    // mTree may still be null here; AssignToValue is called all the same and handles that case.
    AssignToValue(value, mTree, recId);
}

bool Method_SQL::get_IsDirty() const
{
    // Without a tree the answer is false, even if the text names a dirty field.
    return mTree && mTree->get_IsDirty();
}

bool Method_SQL::DependOn(smart_ptr<const I_Field> field) const
{
    return mTree && mTree->DependOn(field);
}

void Method_SQL::FinishCreate(I_Field* field)
{
    mField = field ? static_cast<I_FieldEx*>(field->QueryInterface(IID_I_FieldEx)) : nullptr;
}

void Method_SQL::UsePrevValues(bool use)
{
    if (!mTree)
        CompileQuietly();
    // The setting goes to the current tree and is not kept in the method.
    if (mTree)
        mTree->UsePrevValues(use);
}

void Method_SQL::ForgetCompiledCode()
{
    mTree = nullptr;
}

// ---- Factories ----

smart_ptr<I_Method> CreateMethod_SQL(const smart_ptr<I_Table>& table, const UChar* text)
{
    const smart_ptr<Method_SQL> method(new Method_SQL());
    // The table must be set before Compile: no field is attached yet, so there is no other way to
    // find one.
    method->put_Table(AsTableEx(table.get()));
    // StoreText through put_Text of the base: no compile and no catalogue write yet.
    method->Method_Imp::put_Text(text ? text : u"");
    try
    {
        method->Compile();
    }
    catch (...)
    {
        // The method is handed out uncompiled; it compiles again when used.
    }
    return smart_ptr<I_Method>(method.get());
}

smart_ptr<I_Method> CreateMethod_SQL(const smart_ptr<I_Table>& table, const String& text)
{
    return CreateMethod_SQL(table, text.c_str());
}

smart_ptr<I_Method> CreateMethod(const smart_ptr<I_Table>& table, const smart_ptr<I_Property>& property)
{
    if (!property)
        return nullptr;
    const Prop_Method* method = dynamic_cast<const Prop_Method*>(property.get());
    // A failed cast is no refusal: a property that is not a Prop_Method passes as SQL text, and
    // only a Prop_Method of another kind is turned away.
    if (method && method->get_MethodKind() != Prop_MethodSql::kKindSql)
        return nullptr;
    return CreateMethod_SQL(table, property->get_String());
}

// ---- Parsing ----

smart_ptr<I_ENode> ParseCommand(I_DatabaseEx* database, const UChar* text)
{
    smart_ptr<I_ENode> node;
    try
    {
        const String source(text ? text : u"");
        // The parser reads a byte stream, so the UTF-16 text is converted first. The string is
        // built with its explicit length, and a null conversion result becomes empty input.
        const StFromUTF16 utf8(source, "UTF-8");
        std::istringstream input(utf8.c_str() ? std::string(utf8.c_str(), static_cast<size_t>(utf8.length()))
                                              : std::string());
        const smart_ptr<I_OStream> log = gProduceTreeParserLog ? GetSqlTreeLog() : smart_ptr<I_OStream>();
        if (!ParseCondition(database, input, log.get(), node))
            return nullptr;
        if (log)
            LogTree(*log, source, node.get());
    }
    catch (...)
    {
        // Scanner, parser and tree-parser errors all mean: the text gives no tree.
        node = nullptr;
    }
    return node;
}

smart_ptr<I_ENode> BindToTable(I_TableEx& table, const smart_ptr<I_ENode>& tree)
{
    const smart_ptr<I_DatabaseEx> database = table.get_DatabaseEx();
    Environment environment(database);
    // With a single table in the environment, a name has no other table to resolve against.
    environment.mTables->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_TableEx>(&table), String())));
    const smart_ptr<I_ENode> bound = tree->Preprocess(&environment);
    return bound ? bound : tree;
}

smart_ptr<I_OStream> GetSqlTreeLog()
{
    // The log follows the application folder: a host (or a test) that moves the
    // folder gets its entries in the new folder's file from then on.
    static smart_ptr<I_OStream> sTreeLog;
    static std::u16string sTreeLogFolder;
    try
    {
        const smart_ptr<I_Disk_Location> folder = I_Disk_Location::GetAppLocation();
        const String* const path = folder ? folder->get_Path() : nullptr;
        const std::u16string current = path && !path->isEmpty()
                                           ? std::u16string(path->begin(), static_cast<size_t>(path->length()))
                                           : std::u16string();
        // Both conditions count: after a move from folder A to folder B the paths differ and a new
        // file is opened, and after a failed open sTreeLog is null, so the next call tries again
        // although the folder is unchanged.
        if (sTreeLog && current == sTreeLogFolder)
            return sTreeLog;
        // The old stream is let go before the new one is opened, so a failure further down returns
        // null and not the previous folder's log.
        sTreeLog = nullptr;
        sTreeLogFolder = current;
        const smart_ptr<I_Location> file = folder ? folder->get_ChildLocation(kTreeLogName) : nullptr;
        const smart_ptr<I_IStream> stream(file ? CreateTextStream(file) : nullptr);
        // The factory returns the stream as an input interface; the cast finds its output side,
        // and a stream without one leaves the log null.
        sTreeLog = smart_ptr<I_OStream>(dynamic_cast<I_OStream*>(stream.get()));
    }
    catch (...)
    {
        // Without a log nothing is logged; compiling goes on.
    }
    return sTreeLog;
}

} // namespace qmx
