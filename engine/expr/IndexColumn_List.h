// qmx::IndexColumn_List: the column list of a CREATE INDEX statement, one name and
// one key length per entry. Entry i of the names belongs to entry i of the lengths.
//
// Slot order: those of Node, then 8 AddPair.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/expr/Node.h"
#include "engine/expr/NodePrint.h"

namespace qmx
{

class IndexColumn_List : public Node
{
public:
    using LengthArray = ArrayOfSimples<uint32_t>;

    // Both arrays with room for 10; the names are owned.
    IndexColumn_List();

    // Names reach the list only through AddPair: Node's Add(String) ignores them.
    using Node::Add;

    // Appends an owned copy of the name and the length; returns the new number of
    // lengths.
    virtual uint32_t AddPair(const String& name, uint32_t length);

    // The line "IndexColumn_List and LengthList", IndentRight, every name on its own
    // line, then every length on its own line in decimal, IndentLeft.
    void Dump(I_OStream& stream) override;

    const smart_ptr<NameArray>& get_Names() const { return mNames; }
    const smart_ptr<LengthArray>& get_Lengths() const { return mLengths; }

private:
    const smart_ptr<NameArray> mNames;
    const smart_ptr<LengthArray> mLengths;
};

} // namespace qmx
