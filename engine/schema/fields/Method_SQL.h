// qmx::Method_SQL: the method of a calculated field written in SQL. Its text is a
// search condition or value expression over the fields of one table; it compiles
// into an expression tree bound to that table and is evaluated record by record.
//
// Lifecycle: made (text, no tree) -> compiled (tree) -> evaluated -> forgotten by a
// new text or ForgetCompiledCode -> compiled again on the next use. get_IsCorrect,
// Evaluate and UsePrevValues compile on demand and swallow compile errors;
// get_IsDirty and DependOn never compile. A text that does not parse leaves no tree:
// the method is not correct and every evaluation gives NULL.
//
// The table and the field own the method (through the field's storage), so the
// method holds them without counting.
//
// The tree log: while qmx::gProduceTreeParserLog is true every text compiled here is
// appended with its tree to "QMX_TreeParser.txt" in the application folder, each
// entry the text, a newline, the tree's dump (or "No tree produced\n") and a line
// of 47 dashes. The flag starts false: texts hold the data and keys the host put in
// its expressions, so the host opts in.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/schema/fields/Method_Imp.h"

namespace qmx
{

class I_DatabaseEx;
class I_ENode;
class I_FieldEx;
class I_OStream;
class I_Property;
class I_Table;
class I_TableEx;

extern bool gProduceTreeParserLog;

class Method_SQL : public Method_Imp
{
public:
    // Empty text, language 1, no tree, table or field.
    Method_SQL();
    // A method over a tree that was built elsewhere (creation property
    // "METHOD_TREE"): no table, no field.
    Method_SQL(const smart_ptr<I_ENode>& tree, const UChar* text);
    ~Method_SQL() override;

    // Stores the text and compiles it, then writes it to the field's catalogue item
    // "MethodText". A binding error (a field name the table does not have) reaches
    // the caller with the text stored but not written; a text that does not parse
    // is written and leaves the method without a tree.
    void put_Text(const UChar* text) override;
    using Method_Imp::put_Text;
    bool get_IsCorrect() const override;
    // Parses the text in an environment whose only table is the method's own (the
    // table of its field for a method made from a tree), binds its names to that
    // table's fields and keeps the tree, without the predicate wrapper of a plain
    // value expression. Binding errors pass through; without a table nothing
    // compiles.
    void Compile() override;
    // The tree's result for the record, by the value's category; NULL without a tree.
    void Evaluate(uint32_t recId, const smart_ptr<I_Value>& value) override;
    bool get_IsDirty() const override;
    bool DependOn(smart_ptr<const I_Field> field) const override;
    void FinishCreate(I_Field* field) override;
    void UsePrevValues(bool use) override;
    void ForgetCompiledCode() override;

    void put_Table(I_TableEx* table) { mTable = table; }
    const smart_ptr<I_ENode>& get_Tree() const { return mTree; }

private:
    // Compile with its errors swallowed.
    void CompileQuietly();

    smart_ptr<I_ENode> mTree;
    I_TableEx* mTable = nullptr;
    I_FieldEx* mField = nullptr;
};

// A compiled SQL method over the table (a compile failure is swallowed: the method
// comes back uncompiled).
smart_ptr<I_Method> CreateMethod_SQL(const smart_ptr<I_Table>& table, const UChar* text);
smart_ptr<I_Method> CreateMethod_SQL(const smart_ptr<I_Table>& table, const String& text);

// The method of a "METHOD_TEXT" property: an SQL method for a property of language
// 1 (a qmx::Prop_Method of kind 1, or a plain text property), null for any other.
smart_ptr<I_Method> CreateMethod(const smart_ptr<I_Table>& table, const smart_ptr<I_Property>& property);

// Parses the text as one search condition into an expression tree (not yet bound
// to any table): a plain value comes back as the value predicate over it, which
// the method unwraps. Null when the text does not parse as a whole. No error
// escapes.
smart_ptr<I_ENode> ParseCommand(I_DatabaseEx* database, const UChar* text);

// The tree prepared in an environment whose only table is `table`, its names bound to
// that table's fields: the replacement that preparing gives, else the tree itself.
// Binding errors (a name the table has no field for) pass through.
smart_ptr<I_ENode> BindToTable(I_TableEx& table, const smart_ptr<I_ENode>& tree);

// The tree log, opened on first use and kept until the process ends; null when it
// cannot be made.
smart_ptr<I_OStream> GetSqlTreeLog();

} // namespace qmx
