// qmx::I_XNode: a node of the XML output tree of a query: an element, an attribute,
// a field's value, the rows of a table or of a joined table. The select list hands
// such a tree down unchanged; a null node means that the query writes no XML.
//
// Slot order after the five operations of I_Unknown is the numbering below (1-13).
// Positions are 1-based; texts given as `const UChar*` are zero-terminated UTF-16.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"
#include "base/text/UChar.h"

namespace qmx
{

class I_ENode;
class I_FieldEx;
class I_OStream;
class XEnvironment;

class I_XNode : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_XNode;

    // The join column of the table whose rows the node prints; 0 for none.
    /* 1*/ virtual uint32_t get_JoinColumnIndex() const = 0;
    /* 2*/ virtual void put_CurrentJoinPosition(uint32_t position) = 0;
    /* 3*/ virtual void put_IsAttribute(bool isAttribute) = 0;
    /* 4*/ virtual uint32_t get_ChildCount() const = 0;
    // Null for 0 or beyond the count.
    /* 5*/ virtual smart_ptr<I_XNode> get_ChildAt(uint32_t index) const = 0;
    /* 6*/ virtual void AddAttribute(const smart_ptr<I_XNode>& node) = 0;
    /* 7*/ virtual void AddElement(const smart_ptr<I_XNode>& node) = 0;
    // An SQL condition that selects the rows printed.
    /* 8*/ virtual void AddFilter(const UChar* condition) = 0;
    // Prints only the rows whose field holds the value.
    /* 9*/ virtual void AddLimitField(const smart_ptr<I_FieldEx>& field, const UChar* value) = 0;
    /*10*/ virtual void AddContent(const smart_ptr<I_ENode>& value) = 0;
    /*11*/ virtual void Preprocess(XEnvironment& environment) = 0;
    /*12*/ virtual void Finalize() = 0;
    /*13*/ virtual void ToStream(I_OStream& stream, XEnvironment& environment) = 0;
};

} // namespace qmx
