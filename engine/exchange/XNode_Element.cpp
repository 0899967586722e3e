/*
 * Prints one XML element and passes the preparing and finishing calls on to its nodes. ToStream
 * fixes the order of the parts and leaves each to a virtual print method, so a derived class can
 * replace one part and keep the rest. Attribute nodes and element nodes sit in separate lists,
 * which keeps attributes inside the start tag.
 */
#include "engine/exchange/XNode_Element.h"

#include <memory>

#include "base/io/I_Stream.h"
#include "engine/expr/I_ENode.h"

namespace qmx
{

namespace
{

constexpr uint32_t kNodeCapacity = 64;

} // namespace

XNode_Element::XNode_Element(I_XNode* parent, const String& name, const smart_ptr<I_ENode>& value)
    : XNode(parent, name), mAttributes(new NodeArray(kNodeCapacity, true)),
      mElements(new NodeArray(kNodeCapacity, true)), mValue(value)
{
}

uint32_t XNode_Element::get_ChildCount() const
{
    return mElements->get_Count();
}

smart_ptr<I_XNode> XNode_Element::get_ChildAt(uint32_t index) const
{
    // Positions run from 1 to the count, as in the array itself; 0 and anything beyond the count
    // give null.
    if (index == 0 || index > mElements->get_Count())
        return nullptr;
    return mElements->get_ItemAt(index);
}

void XNode_Element::AddAttribute(const smart_ptr<I_XNode>& node)
{
    // Null nodes are kept out because the loops below call the stored nodes without testing them.
    if (node)
        mAttributes->AddItem(node);
}

void XNode_Element::AddElement(const smart_ptr<I_XNode>& node)
{
    if (node)
        mElements->AddItem(node);
}

void XNode_Element::Preprocess(XEnvironment& environment)
{
    // Attribute nodes are prepared before element nodes, the same order in which they print.
    for (uint32_t i = 1; i <= mAttributes->get_Count(); ++i)
        mAttributes->get_ItemAt(i)->Preprocess(environment);
    for (uint32_t i = 1; i <= mElements->get_Count(); ++i)
        mElements->get_ItemAt(i)->Preprocess(environment);
}

void XNode_Element::Finalize()
{
    for (uint32_t i = 1; i <= mAttributes->get_Count(); ++i)
        mAttributes->get_ItemAt(i)->Finalize();
    for (uint32_t i = 1; i <= mElements->get_Count(); ++i)
        mElements->get_ItemAt(i)->Finalize();
}

void XNode_Element::ToStream(I_OStream& stream, XEnvironment& environment)
{
    // The start tag stays open until the attributes are written; closing it earlier would turn
    // them into content. The value follows the child elements.
    print_start_tag(stream, environment);
    print_attributes(stream, environment);
    print_start_tag_close(stream);
    print_elements(stream, environment);
    print_value(stream, environment);
    print_end_tag(stream, environment);
}

void XNode_Element::print_start_tag(I_OStream& stream, XEnvironment&)
{
    stream.put(u"<", 1);
    WriteEscaped(stream, get_Name(), false);
}

void XNode_Element::print_start_tag_close(I_OStream& stream)
{
    stream.put(u">", 1);
}

void XNode_Element::print_attributes(I_OStream& stream, XEnvironment& environment)
{
    // No separator is written here; a field node in attribute form puts a space before its own
    // name.
    for (uint32_t i = 1; i <= mAttributes->get_Count(); ++i)
        mAttributes->get_ItemAt(i)->ToStream(stream, environment);
}

void XNode_Element::print_elements(I_OStream& stream, XEnvironment& environment)
{
    for (uint32_t i = 1; i <= mElements->get_Count(); ++i)
        mElements->get_ItemAt(i)->ToStream(stream, environment);
}

void XNode_Element::print_value(I_OStream& stream, XEnvironment&)
{
    WriteValue(stream, false);
}

void XNode_Element::print_end_tag(I_OStream& stream, XEnvironment&)
{
    stream.put(u"</", 2);
    WriteEscaped(stream, get_Name(), false);
    stream.put(u">", 1);
}

void XNode_Element::WriteValue(I_OStream& stream, bool attribute) const
{
    // Without an expression nothing is written, and the element prints with empty content.
    if (!mValue)
        return;
    // RecID 0: the fields' current values. A result table reads a position into its
    // columns; reading by number would take the original's record of that number.
    const std::unique_ptr<String> text(mValue->str_val(0, -1));
    // The text is owned here and freed on return. A missing text and a NULL value both write
    // nothing, so the output does not tell them from an empty string.
    if (text && !mValue->is_null())
        WriteEscaped(stream, *text, attribute);
}

} // namespace qmx
