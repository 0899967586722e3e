// qmx::XNode: what every node of an XML output tree shares: its parent and its name.
//
// A node lives in its parent's lists, so the parent is not counted: a counted parent
// and counted children would keep each other alive forever. Hold the tree by its
// root. Without a parent a node reports join column 0; with one, the parent's.
//
// Names and values are written as UTF-16 text, escaped for XML (WriteEscaped).
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "engine/interfaces/I_XNode.h"

namespace qmx
{

class XNode : public I_XNode
{
    QMX_IMPLEMENT_UNKNOWN

public:
    XNode(I_XNode* parent, const String& name);

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_XNode, OffsetOf<I_XNode>(this)}, {0, 0}};
        return table;
    }

    // The operations a plain node has no use for do nothing.
    uint32_t get_JoinColumnIndex() const override;
    void put_CurrentJoinPosition(uint32_t) override {}
    uint32_t get_ChildCount() const override { return 0; }
    smart_ptr<I_XNode> get_ChildAt(uint32_t) const override { return nullptr; }
    void AddAttribute(const smart_ptr<I_XNode>&) override {}
    void AddElement(const smart_ptr<I_XNode>&) override {}
    void AddContent(const smart_ptr<I_ENode>&) override {}
    void Preprocess(XEnvironment&) override {}
    void Finalize() override {}

    I_XNode* get_Parent() const { return mParent; }
    const String& get_Name() const { return mName; }

    // `text` with '&', '<' and '>' as entities, control characters other than tab,
    // line feed and carriage return as character references, and, in attribute form,
    // '"' as "&quot;".
    static void WriteEscaped(I_OStream& stream, const String& text, bool attribute);

private:
    I_XNode* const mParent;
    const String mName;
};

} // namespace qmx
