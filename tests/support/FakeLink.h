// A link double: it has a name and a kind and is stored nowhere; every other
// operation is an unexpected call. FakeLinkOf<Base> builds it on any interface
// derived from I_Link (a value link, say), whose own operations the test's class
// adds; FakeLink is the plain I_Link one.
#pragma once

#include <cstdint>

#include "base/object/I_Link.h"
#include "base/text/String.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

// Base must derive from I_Link, since the interface table and the overrides depend on it.
// Operations that Base adds as pure virtuals stay open, and the class built on top has to define
// them before it can be created. The messages are fixed text, so an unexpected call is reported
// under "FakeLink::" whatever Base is.
template <class Base> class FakeLinkOf : public Base
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // The kind is set here once and has no setter; the name can be changed later through
    // put_LinkName.
    explicit FakeLinkOf(const UChar* name, ELinkKind kind = kLinkKind_Binary) : mName(name), mKind(kind) {}

    // Answers I_Link.
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // Each Base gets its own static table, because the offset of I_Link may differ between
        // instantiations. Only I_Link is listed, even when Base is a more derived interface.
        static const INTERFACE_ITEM table[] = {{IID_I_Link, OffsetOf<I_Link>(this)}, {0, 0}};
        return table;
    }

    // I_Storage
    bool get_Exists() const override { return true; }
    // Together with the neighbouring answers this describes a link that exists, is open and
    // writable and has size 0, so code that checks the state first has no reason to call Create or
    // Open, which are unexpected here.
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return false; }
    uint64_t get_Size() const override { return 0; }
    void Create() override { UnexpectedCall("FakeLink::Create"); }
    void Open() override { UnexpectedCall("FakeLink::Open"); }
    void Close() override { UnexpectedCall("FakeLink::Close"); }
    void Flush() override { UnexpectedCall("FakeLink::Flush"); }
    void ThrowOut() override { UnexpectedCall("FakeLink::ThrowOut"); }

    // I_Link
    uint16_t get_BranchCount() const override { return 2; }
    // No value is returned after the call, here and in the other operations with a result, so
    // UnexpectedCall must not return.
    int32_t get_ID() const override { UnexpectedCall("FakeLink::get_ID"); }
    bool get_IsBetween(smart_ptr<const I_Table>, smart_ptr<const I_Table>) const override
    {
        UnexpectedCall("FakeLink::get_IsBetween");
    }
    smart_ptr<I_Database> get_Database() const override { UnexpectedCall("FakeLink::get_Database"); }
    bool get_IsStatic() const override { return false; }
    bool get_IsTemporary() const override { return false; }
    ELinkKind get_Kind() const override { return mKind; }
    // Returns a reference to the member: it is valid only while the link lives, and a later
    // put_LinkName changes what it shows.
    const String& get_LinkName() const override { return mName; }
    void put_LinkName(const String& name) override { mName = name; }
    EOnDeletion get_OnDelete() const override { UnexpectedCall("FakeLink::get_OnDelete"); }
    void put_OnDelete(EOnDeletion) override { UnexpectedCall("FakeLink::put_OnDelete"); }
    EOnUpdate get_OnUpdate() const override { UnexpectedCall("FakeLink::get_OnUpdate"); }
    void put_OnUpdate(EOnUpdate) override { UnexpectedCall("FakeLink::put_OnUpdate"); }
    // Virtual like the rest, so a derived double can replace just the operations its test needs;
    // MappedLink does so for this one, FindLinked and FindLinkedAsBitSet.
    smart_ptr<I_Table> get_Table(uint32_t) const override { UnexpectedCall("FakeLink::get_Table"); }
    smart_ptr<I_Table> get_Owner() const override { UnexpectedCall("FakeLink::get_Owner"); }
    void put_Owner(smart_ptr<I_Table>) override { UnexpectedCall("FakeLink::put_Owner"); }
    uint32_t CountLinked(uint32_t, smart_ptr<const I_Table>, smart_ptr<const I_Table>,
                         ERecursionDirection) const override
    {
        UnexpectedCall("FakeLink::CountLinked");
    }
    smart_ptr<ArraySet> FindLinked(uint32_t, smart_ptr<const I_Table>, smart_ptr<const I_Table>,
                                   ERecursionDirection) const override
    {
        UnexpectedCall("FakeLink::FindLinked");
    }
    smart_ptr<ArraySet> FindExclusivelyLinked(uint32_t, smart_ptr<const I_Table>, smart_ptr<const I_Table>,
                                              ERecursionDirection) const override
    {
        UnexpectedCall("FakeLink::FindExclusivelyLinked");
    }
    smart_ptr<BitSet> FindAllLinked(smart_ptr<const I_Table>, smart_ptr<const I_Table>,
                                    ERecursionDirection) const override
    {
        UnexpectedCall("FakeLink::FindAllLinked");
    }
    smart_ptr<BitSet> FindLinkedAsBitSet(smart_ptr<Set>, smart_ptr<const I_Table>, smart_ptr<const I_Table>,
                                         ERecursionDirection) const override
    {
        UnexpectedCall("FakeLink::FindLinkedAsBitSet");
    }
    bool get_IsLinked(uint32_t*) const override { UnexpectedCall("FakeLink::get_IsLinked"); }
    void LinkRecords(uint32_t*) override { UnexpectedCall("FakeLink::LinkRecords"); }
    void UnlinkRecords(uint32_t*) override { UnexpectedCall("FakeLink::UnlinkRecords"); }
    // Reports the same name as the overload above that takes an array, so the message alone does
    // not tell which of the two was called.
    void UnlinkRecords(uint32_t, smart_ptr<const I_Table>, ERecursionDirection) override
    {
        UnexpectedCall("FakeLink::UnlinkRecords");
    }
    void DeleteLinkedRecords(uint32_t, smart_ptr<const I_Table>, bool, ERecursionDirection) override
    {
        UnexpectedCall("FakeLink::DeleteLinkedRecords");
    }
    void DeleteAllLinkedRecords(smart_ptr<const I_Table>, bool, ERecursionDirection) override
    {
        UnexpectedCall("FakeLink::DeleteAllLinkedRecords");
    }
    void UpdateLinkedRecords(uint32_t, smart_ptr<I_Table>, bool, ERecursionDirection) override
    {
        UnexpectedCall("FakeLink::UpdateLinkedRecords");
    }
    bool IsUpdateAllowedFor(smart_ptr<const I_Table>, uint32_t, ERecursionDirection) const override
    {
        UnexpectedCall("FakeLink::IsUpdateAllowedFor");
    }
    bool IsDeletionAllowedFor(smart_ptr<const I_Table>, uint32_t, ERecursionDirection) const override
    {
        UnexpectedCall("FakeLink::IsDeletionAllowedFor");
    }
    void FlushLink(bool) override { UnexpectedCall("FakeLink::FlushLink"); }
    void Compact() override { UnexpectedCall("FakeLink::Compact"); }
    void Defragment() override { UnexpectedCall("FakeLink::Defragment"); }
    // Both Diagnose overloads also share one message.
    bool Diagnose(smart_ptr<I_OStream>, EVerboseLevel) override { UnexpectedCall("FakeLink::Diagnose"); }
    bool Diagnose(smart_ptr<I_Location>, EVerboseLevel) override { UnexpectedCall("FakeLink::Diagnose"); }
    void Repair() override { UnexpectedCall("FakeLink::Repair"); }
    smart_ptr<I_ForeignPlugin> get_ForeignPlugin() override { UnexpectedCall("FakeLink::get_ForeignPlugin"); }

private:
    String mName;
    ELinkKind mKind;
};

// Keeps files that include this header from instantiating the I_Link version themselves:
// FakeLink.cpp holds the one explicit instantiation, so a test program using FakeLink must link
// it. Other bases are instantiated where they are used.
extern template class FakeLinkOf<I_Link>;

// Adds nothing but the inherited constructor, so a name alone makes a link of kind
// kLinkKind_Binary. Being an ordinary class, it can serve as a base for doubles such as
// MappedLink.
class FakeLink : public FakeLinkOf<I_Link>
{
public:
    using FakeLinkOf<I_Link>::FakeLinkOf;
};

} // namespace test
} // namespace qmx
