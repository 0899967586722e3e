// CREATE BINARY LINK and DROP LINK. Preparation finds the tables and links the
// statement names and keeps them; execution changes the database.
#pragma once

#include <cstdint>

#include "base/object/Enumerations.h"
#include "base/object/I_Link.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{
namespace zsql
{

class Node_CreateBinaryLink : public SqlNode
{
public:
    Node_CreateBinaryLink(const String& name, bool orReplace, bool ifNotExists, const String& firstTable,
                          const String& secondTable, uint16_t firstKind, uint16_t secondKind, EOnDeletion onDelete,
                          const String& owner);
    ~Node_CreateBinaryLink() override;

    // The left table is the first one, or the OWNER (which must be one of the two:
    // xTableError ERR_TABLE_BAD_NAME 0x70502); a missing table is xTableError
    // ERR_TABLE_NOT_FOUND (0x70503) with its name. With OR REPLACE or IF NOT EXISTS
    // the link of that name is looked up; without one the name must be free
    // (xLinkError ERR_LINK_NAME_NOT_UNIQUE 0x81501).
    void PreprocessSql(SqlEnvironment& environment) override;
    // An existing link stays with IF NOT EXISTS and is dropped with OR REPLACE; then
    // the binary link is created, not temporary, with the first kind on the left.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Create_Link", the name, "on tables", then the flags, the tables, the kinds,
    // the rule and the owner.
    void Dump(I_OStream& stream) override;

    const String mName;
    const String mFirstTable;
    const String mSecondTable;
    const uint16_t mFirstKind;
    const uint16_t mSecondKind;
    const EOnDeletion mOnDelete;
    const String mOwner;
    const bool mOrReplace;
    const bool mIfNotExists;
    smart_ptr<I_TableEx> mLeft;
    smart_ptr<I_TableEx> mRight;
    smart_ptr<I_Link> mExisting;
};

class Node_DropLink : public SqlNode
{
public:
    explicit Node_DropLink(const String& name);
    ~Node_DropLink() override;

    // xLinkError ERR_LINK_NOT_FOUND (0x81502) with the name when there is none.
    void PreprocessSql(SqlEnvironment& environment) override;
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Drop_Link", then the name.
    void Dump(I_OStream& stream) override;

    const String mName;
    smart_ptr<I_Link> mLink;
};

} // namespace zsql
} // namespace qmx
