// qmx::Link_Imp: the base of every link of the engine. It keeps what all links
// share (database, ID, name, ON DELETE and ON UPDATE rules, the temporary flag and
// the usage counters), the storage and identity operations of I_Link that need no
// knowledge of how pairs are kept, and the link's common schema items:
//   86 "Name" (text), 87 "LinkID", 88 "LinkType" (the ELinkKind),
//   97 "DeletionControl" (EOnDeletion), 98 "UpdateControl" (EOnUpdate).
// Reference counting and QueryInterface are the final classes'.
//
// A link holds its database by a plain pointer: the database owns its links.
// A temporary link, or one without a schema, changes the object alone and never
// writes an item.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/I_Link.h"
#include "base/object/noncopyable.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/schema/I_SchemaStorable_Impl.h"

namespace qmx
{

class I_DatabaseEx;

class Link_Imp : public I_Link, public I_SchemaStorable_Impl, public noncopyable
{
public:
    // Checks nothing: names and rules are checked by the factories and the setters.
    // The link starts static; its creator or subclass may change that.
    Link_Imp(const smart_ptr<I_DatabaseEx>& database, int32_t id, const String& name, EOnDeletion onDelete,
             EOnUpdate onUpdate, bool temporary);
    ~Link_Imp() override;

    // I_Storage: a link keeps no files here, so it always exists and is open.
    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return false; }
    uint64_t get_Size() const override { return get_SizeOfLink(); }
    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override {}

    // I_Link
    int32_t get_ID() const override { return mID; }
    // The database as I_Database, counted; null without a database.
    smart_ptr<I_Database> get_Database() const override;
    bool get_IsStatic() const override { return I_SchemaStorable_Impl::get_IsStatic(); }
    bool get_IsTemporary() const override { return mIsTemporary; }
    const String& get_LinkName() const override { return mName; }
    // Throws xLinkError ERR_LINK_BAD_NAME (0x81507) with the name when it is not well
    // formed, and ERR_LINK_NAME_NOT_UNIQUE (0x81501) when a table or a link of the
    // database bears it; the old name stays. A name equal to the current one but for
    // letter case changes nothing, not even the case.
    void put_LinkName(const String& name) override;
    EOnDeletion get_OnDelete() const override { return mOnDelete; }
    // A rule outside 1 to 4 throws xInternalError ERR_INTERNAL_INVALID_PARAMETER
    // (0x99513) and keeps the old rule: a stored value the database cannot rebuild
    // would give the link another rule on reopening.
    void put_OnDelete(EOnDeletion rule) override;
    EOnUpdate get_OnUpdate() const override { return mOnUpdate; }
    // As put_OnDelete ("Link_Imp::put_OnUpdate").
    void put_OnUpdate(EOnUpdate rule) override;
    void FlushLink(bool) override {}
    void Compact() override {}
    void Defragment() override {}
    // Writes the link's report section, titled "Link: " and the name, and answers
    // true. The ObjectPtr field, a link of kind 0, answers with its own report.
    bool Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level) override;
    // The same into a new text file at the location (a null location gives a null
    // stream); the file is closed before the answer, also on failure.
    bool Diagnose(smart_ptr<I_Location> report, EVerboseLevel level) override;
    void Repair() override {}

    // I_SchemaStorable_Impl: a link has no sub-elements in the schema.
    smart_ptr<I_SchemaStorable> CreateElementInstance(SysItemKind kind, uint32_t itemId) override;
    void WriteProperties() override { WriteLinkProperties(); }
    void ReadProperties() override { ReadLinkProperties(); }

    // The bytes of the link's own files; none here.
    virtual uint64_t get_SizeOfLink() const { return 0; }
    // Writes 87, 86, 88, 97 and 98 in that order; subclasses call it first and then
    // write their own items.
    virtual void WriteLinkProperties();
    // Reads the ID; a static link also checks the stored kind and throws xLinkError
    // ERR_LINK_WRONG_TYPE (0x81516) with the name and get_Kind in decimal when it
    // differs. Subclasses call it first and then read their own items.
    virtual void ReadLinkProperties();
    Link_Statistics* get_Statistics() const { return &mStatistics; }

    // Compares a static link with what the schema stores for it (tables by object):
    // xLinkError ERR_LINK_WRONG_OWNER (0x81506) (owner's name or empty, link name)
    // unless the stored owner ID is 0; ERR_LINK_WRONG_TABLE (0x81505) (the name of the
    // link's table on the wrong side or empty, link name) for the left, then the
    // right table; ERR_LINK_WRONG_ON_DELETE_FLAG (0x81522) and
    // ERR_LINK_WRONG_ON_UPDATE_FLAG (0x81523) with the link name for the rules.
    // Table IDs are stored as unsigned 16-bit values.
    void CheckLink_StaticWay() const;

protected:
    // The link's schema part, for the items it writes and reads.
    smart_ptr<I_SchemaStorable> Self() const;
    // The schema that writes take, or null for a temporary link or one without schema.
    smart_ptr<I_Schema> get_WritableSchema() const;
    // A link that is also a field (an ObjectPtr) learns its database, ID, temporary
    // flag and chosen name after construction, when its table is known; these write
    // no item and check nothing.
    void put_DatabaseEx(I_DatabaseEx* database) { mDatabase = database; }
    void put_LinkID(int32_t id) { mID = id; }
    void put_IsTemporaryLink(bool temporary) { mIsTemporary = temporary; }
    void put_NameUnchecked(const String& name) { mName = name; }
    // The rule as read back from the link's item; nothing is written.
    void KeepOnDelete(EOnDeletion rule) { mOnDelete = rule; }

private:
    // Refuses a rule outside 1 to 4, else stores it and writes its item.
    template <class Rule> void StoreRule(Rule& field, Rule rule, SysItemKind kind, const char* operation);

    EOnDeletion mOnDelete;
    EOnUpdate mOnUpdate;
    I_DatabaseEx* mDatabase;
    bool mIsTemporary;
    String mName;
    int32_t mID;
    mutable Link_Statistics mStatistics;
};

using LinkArray = ArrayOfSmartPtrs<smart_ptr<I_Link>>;

// The first link of the array whose name equals `name` ignoring letter case; null
// when none does (or there is no array), after logging the warning "Get Link" :
// "No link with name " and the name while the warnings mode is 1.
smart_ptr<I_Link> FindLink(const smart_ptr<LinkArray>& links, const String& name);

} // namespace qmx
