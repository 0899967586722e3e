// qmx::XNode_Element_Field: a field's value for the current record, printed as an
// element "<name>value</name>" or, as an attribute, " name=\"value\"".
//
// Preprocess finds the value: over a result table, the column of the environment's
// table whose base field is the node's field; over any other table, the node's
// field itself. Without a field, or when no column matches, the node keeps what it
// had and only the element's Preprocess runs. Finalize drops the value.
#pragma once

#include "engine/exchange/XNode_Element.h"
#include "engine/interfaces/I_FieldEx.h"

namespace qmx
{

class XNode_Element_Field : public XNode_Element
{
public:
    XNode_Element_Field(I_XNode* parent, const String& name, const smart_ptr<I_FieldEx>& field);

    void put_IsAttribute(bool isAttribute) override { mIsAttribute = isAttribute; }
    void Preprocess(XEnvironment& environment) override;
    void Finalize() override;
    void ToStream(I_OStream& stream, XEnvironment& environment) override;

private:
    const smart_ptr<I_FieldEx> mField;
    bool mIsAttribute = false;
};

} // namespace qmx
