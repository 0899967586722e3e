// qmx::ENode_Field_Desc: a column reference as the SQL text wrote it, before it
// is bound to a table: a name, optionally qualified by a table name or alias, by
// a trigger alias (NEW or OLD) or followed by a pointer path (col->x, t.col.x); or
// the column number of ORDER BY n. The texts are kept as written, in UTF-8.
//
// Preprocess resolves it in an environment and gives the node that takes its
// place: a field leaf, a pointed field, a link node, or a parameter or variable.
// Every leaf made from it holds it, so that the leaf can be resolved again in
// another environment. It is itself a field leaf without a field (reading NULL)
// while it stands unresolved in a tree.
//
// Resolution order of a name without a table qualifier: the columns of the tables
// in scope (two hits in two entries are ambiguous), the links of those tables (a
// name that is both is ambiguous), then the parameters and variables. With a
// qualifier only that table's columns, then the parameters and variables. In a
// correlated subquery, whose scope holds the enclosing query's tables first, its own
// tables are searched before them: a name or qualifier they answer to is theirs.
//
// Every failure throws and leaves the reference as it was.
//
// Slot order: those of ENode_Field; it overrides Preprocess, Dump, PreprocessLite.
#pragma once

#include <cstdint>
#include <string>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/expr/ENode_Field.h"

namespace qmx
{

class ENode_Pointed_Field;
class Environment;
class I_Link;

class ENode_Field_Desc : public ENode_Field
{
public:
    // The field reached through the column, after "->" (or as the third dotted name).
    struct PointerPath
    {
        std::string target;
    };

    // ORDER BY n: no texts; node type 5.
    explicit ENode_Field_Desc(uint32_t columnNumber);
    // col, or NEW.col / OLD.col inside a trigger body; node type 5.
    explicit ENode_Field_Desc(const std::string& name, ETriggerReferencing referencing = kTriggerRef_None);
    // t.col; node type 0, and the inherited name is the qualifier.
    ENode_Field_Desc(const std::string& table, const std::string& name);
    // col->x; node type 5.
    ENode_Field_Desc(const std::string& name, const PointerPath& path);
    // t.col.x; node type 0, and the inherited name is the qualifier.
    ENode_Field_Desc(const std::string& table, const std::string& name, const PointerPath& path);
    ~ENode_Field_Desc() override;

    const std::string& get_TableQualifier() const { return mTableQualifier; }
    const std::string& get_FieldName() const { return mFieldName; }
    const std::string& get_PointerQualifier() const { return mPointerQualifier; }
    uint32_t get_ColumnNumber() const { return mColumnNumber; }

    // The replacement node; never none. Throws:
    //   xTableError ERR_WRONG_TABLENAME_USED (0x70507) for a qualifier that names no
    //     table in scope (no table of the database when nothing is in scope);
    //   xFieldError ERR_FIELD_NAME_NOT_UNIQUE (0x80501) for a column of two entries;
    //   xMethodError ERR_METHOD_AMBIGUOUS_IDENTIFIER (0x90510) for a name that is a
    //     column and a link, with the name, the column's table and the link;
    //   xDBError ERR_DB_IDENTIFIER_NOT_FOUND (0x51500) for a name that is nothing;
    //   xTriggerError ERR_TRIGGER_ALIAS_ERROR (0x91507) for NEW or OLD where the
    //     trigger has no such row;
    //   xLinkError ERR_LINK_NOT_FOUND (0x81502) "->" for a pointer path over a
    //     field that is no pointer;
    //   xFieldError ERR_FIELD_NOT_FOUND (0x8050B) for a path target that is not a
    //     column of the linked table.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    // The leaf of the column of that name in that one table; qualifier, pointer
    // path, join column and rollup index play no part. Throws xDBError
    // ERR_DB_IDENTIFIER_NOT_FOUND (0x51500) when the table has no such column.
    smart_ptr<I_ENode> PreprocessLite(const smart_ptr<I_Table>& table) override;
    // The column number alone; else "t.c->x mRollupIndex = n" with only the parts
    // that are there, then "TriggerReferencing - NEW" or "- OLD" on its own line.
    void Dump(I_OStream& stream) override;

private:
    // A parameter or variable node, or none with the field or the link found and
    // the 1-based position of the field's table in scope (0 when not known).
    smart_ptr<I_ENode> Preprocess_CollectInfo(Environment* environment, smart_ptr<I_FieldEx>& field,
                                              smart_ptr<I_Link>& link, uint32_t& position);
    // The searches take the name as SearchName gives it, made once per resolution,
    // and look at the entries first..last (1-based) of the tables in scope; NEW and
    // OLD name the trigger's row whatever the entries.
    smart_ptr<I_FieldEx> SearchForField(Environment* environment, const String& name, uint32_t first, uint32_t last,
                                        uint32_t& position);
    smart_ptr<I_Link> SearchForLink(Environment* environment, const String& name, uint32_t first, uint32_t last);
    smart_ptr<I_ENode> Preprocess_Field(const smart_ptr<I_FieldEx>& field, uint32_t position);
    smart_ptr<I_ENode> Preprocess_Link(const smart_ptr<I_Link>& link);
    smart_ptr<ENode_Pointed_Field> PreprocessPointedFld(const smart_ptr<I_FieldEx>& field, const String& target);
    smart_ptr<ENode_Pointed_Field> PreprocessPointedFld(const smart_ptr<I_Link>& link, const String& target);

    // The name as the searches and the parameter lookup take it.
    String SearchName() const;

    const std::string mTableQualifier;
    const std::string mFieldName;
    const std::string mPointerQualifier;
    const uint32_t mColumnNumber = 0;
};

using ENodeArray = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

// 8-bit UTF-8 text as a String.
String toString(const std::string& text);

// Resolves the column references of a column list in place, first to last: each
// becomes the leaf of its column (through Replace_ENodeField_Item). The table form
// (INSERT columns, UPDATE SET targets) looks the names up in that one table, the
// environment form (DIAGNOSE and REINDEX lists) resolves them in the environment.
// With `check` it gives the fields used, in list order, and a column named twice
// throws xInterruptError ERR_DUPLICATE_COLUMN (0x57502) with the field's name;
// without it gives none. An item that does not resolve to a column throws xDBError
// ERR_DB_IDENTIFIER_NOT_FOUND (0x51500) with its name, so no list is left with an
// unresolved item. Errors of the resolution pass through.
smart_ptr<I_ENode::FieldExArray> Preprocess_ArrayOfFieldDesc(const smart_ptr<ENodeArray>& list,
                                                             const smart_ptr<I_Table>& table, bool check);
smart_ptr<I_ENode::FieldExArray> Preprocess_ArrayOfFieldDesc(const smart_ptr<ENodeArray>& list,
                                                             Environment* environment, bool check);

// Puts the leaf at the 1-based position of the list. With `check` its field joins
// the used fields, and a field already there throws xInterruptError
// ERR_DUPLICATE_COLUMN (0x57502) with the field's name before the list changes.
void Replace_ENodeField_Item(const smart_ptr<ENode_Field>& leaf, uint32_t position, const smart_ptr<ENodeArray>& list,
                             const smart_ptr<I_ENode::FieldExArray>& usedFields, bool check);

} // namespace qmx
