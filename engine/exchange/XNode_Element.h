// qmx::XNode_Element: an XML element: its attribute nodes, its element nodes and an
// optional value expression. It prints
//     "<" name, every attribute node, ">", every element node, the value, "</" name ">"
// where the value is the expression's text over the current values, those of the
// record the environment's table stands at (nothing without an expression or for
// NULL). get_ChildCount and get_ChildAt see
// the element nodes only. Preprocess and Finalize reach every attribute node, then
// every element node, in order.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "engine/exchange/XNode.h"
#include "engine/expr/I_ENode.h"

namespace qmx
{

class XNode_Element : public XNode
{
public:
    XNode_Element(I_XNode* parent, const String& name, const smart_ptr<I_ENode>& value);

    uint32_t get_ChildCount() const override;
    smart_ptr<I_XNode> get_ChildAt(uint32_t index) const override;
    void AddAttribute(const smart_ptr<I_XNode>& node) override;
    void AddElement(const smart_ptr<I_XNode>& node) override;
    // An element is never an attribute and selects no rows.
    void put_IsAttribute(bool) override {}
    void AddFilter(const UChar*) override {}
    void AddLimitField(const smart_ptr<I_FieldEx>&, const UChar*) override {}
    void Preprocess(XEnvironment& environment) override;
    void Finalize() override;
    void ToStream(I_OStream& stream, XEnvironment& environment) override;

protected:
    virtual void print_start_tag(I_OStream& stream, XEnvironment& environment);
    virtual void print_start_tag_close(I_OStream& stream);
    virtual void print_attributes(I_OStream& stream, XEnvironment& environment);
    virtual void print_elements(I_OStream& stream, XEnvironment& environment);
    virtual void print_value(I_OStream& stream, XEnvironment& environment);
    virtual void print_end_tag(I_OStream& stream, XEnvironment& environment);

    // The value's text, escaped (for an attribute: quotes too).
    void WriteValue(I_OStream& stream, bool attribute) const;

    const smart_ptr<I_ENode>& get_Value() const { return mValue; }
    void put_Value(const smart_ptr<I_ENode>& value) { mValue = value; }
    bool get_IsActive() const { return mActive; }
    void put_IsActive(bool active) { mActive = active; }

private:
    using NodeArray = ArrayOfSmartPtrs<smart_ptr<I_XNode>>;

    const smart_ptr<NodeArray> mAttributes;
    const smart_ptr<NodeArray> mElements;
    smart_ptr<I_ENode> mValue;
    bool mActive = false;
};

} // namespace qmx
