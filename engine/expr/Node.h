// qmx::Node: the base class of every tree node, reference counted like every
// object (count 0 after construction, deleted by the Release that brings it to 0).
//
// Slot order: those of I_Node (destructor, deleting destructor, AddRef, Release,
// QueryInterface, Dump), then 7 Add(String).
#pragma once

#include <string>

#include "base/object/I_Unknown.h"
#include "engine/expr/I_Node.h"

namespace qmx
{

class String;

class Node : public I_Node
{
    QMX_IMPLEMENT_UNKNOWN

public:
    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node() override = default;

    // One row: 1451 I_Node at the start of the object.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // The line "Dummy Node (ops?)": a node class that is ever dumped overrides it.
    void Dump(I_OStream& stream) override;

    // Hands a name to the node; the base ignores it.
    virtual void Add(const String& name);
    // The UTF-8 text (up to its zero) decoded to UTF-16 and passed to Add(String),
    // so that a name reaches the node as the same characters that its column or
    // table was given. A null text is passed on as the empty name.
    void Add(const char* name);
    // The same for the whole text.
    void Add(const std::string& name);
};

} // namespace qmx
