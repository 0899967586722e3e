// Name lists that the SQL tree parser fills: a list of names with a title line of
// its kind. ColumnName_List holds the column names of a view, a WITH query or a
// column list; ErrorCodeName_List is the condition list of an exception handler.
//
// Slot order: those of Node, then 8 DumpOn.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/expr/Node.h"
#include "engine/expr/NodePrint.h"

namespace qmx
{

class Name_List : public Node
{
public:
    // The names: an owning array with room for 10.
    Name_List();

    using Node::Add;
    // Appends an owned copy of the name.
    void Add(const String& name) override;
    // The title line, IndentRight, every name on its own line, IndentLeft.
    void Dump(I_OStream& stream) override;
    // Writes the title line of the list's kind.
    virtual void DumpOn(I_OStream& stream) = 0;

    // The names in the order they were added.
    const smart_ptr<NameArray>& get_Names() const { return mNames; }

private:
    const smart_ptr<NameArray> mNames;
};

// Column names as written (case and duplicates kept), in written order.
class ColumnName_List : public Name_List
{
public:
    // The line "FieldName_List".
    void DumpOn(I_OStream& stream) override;
};

// Variable names as written, in written order: the targets of SELECT ... INTO.
class VariableName_List : public Name_List
{
public:
    // The line "VariableName_List".
    void DumpOn(I_OStream& stream) override;
};

// The WHEN conditions of an SQL exception handler: the SQLSTATE texts as written
// (the names) and, once the handler is prepared, their error codes in the same order.
class ErrorCodeName_List : public Name_List
{
public:
    using CodeArray = ArrayOfSimples<uint32_t>;

    ErrorCodeName_List();

    // The line "ErrorCode_List"; the codes are not dumped.
    void DumpOn(I_OStream& stream) override;

    // Appends the code; returns the new number of codes.
    uint32_t AddULong(uint32_t code);

    const smart_ptr<CodeArray>& get_Codes() const { return mCodes; }

private:
    const smart_ptr<CodeArray> mCodes;
};

} // namespace qmx
