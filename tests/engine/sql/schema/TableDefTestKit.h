// Shared pieces of the CREATE TABLE tests: a database that records the tables it is
// asked to create and drop (each a real in-memory engine table) and the builders of
// column definitions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/object/I_Database.h"
#include "base/text/String.h"
#include "base/values/TypeCodes.h"
#include "engine/expr/ENode_TypeDef.h"
#include "engine/expr/Name_List.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/interfaces/I_View.h"
#include "engine/schema/tables/Table.h"
#include "engine/sql/frontend/SqlPlan.h"
#include "engine/sql/schema/Node_FieldDef.h"
#include "engine/sql/schema/References_Clause.h"
#include "engine/sql/schema/Tbl_Constraint.h"
#include "engine/sql/schema/Tbl_ConstraintFactory.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/support/FakeSqlDatabaseEx.h"
#include "tests/support/UnexpectedCall.h"
#include "tests/support/ViewStubs.h"

namespace qmx
{
namespace test
{
namespace ddl
{

// Stands in for a database under CREATE TABLE and builds the parsed pieces of such a statement by
// hand, without SQL text. CreateTable and DropTable log what they are asked, yet the tables they
// add or remove are real engine tables in RAM, so a test can check both the calls and the schema
// that results. The table list of the base class is the shared state: Add appends to it, DropTable
// replaces it and Find searches it. Column, Names and ForeignKey return nodes that a test passes
// on to the statement under test.
struct CreateCall
{
    std::string mName;
    int32_t mKind;
    int32_t mStorage;
    uint32_t mStorageKind;
};

class CreatingDatabase : public FakeSqlDatabaseEx
{
public:
    // Add, Find and DropTable all work through get_Tables(), so the list has to be in place before
    // the first of them is called.
    CreatingDatabase() { put_Tables(smart_ptr<TableExArray>(new TableExArray(4, true))); }

    // The requested kind and storage are recorded but not acted on: Add makes a permanent RAM
    // table whatever the caller asked for.
    smart_ptr<I_Table> CreateTable(const String& name, ETableKind kind, EStorageType storage,
                                   uint32_t storageKind) override
    {
        mCreated.push_back({Narrow(name), kind, storage, storageKind});
        return Add(name);
    }
    void DropTable(smart_ptr<I_Table> table) override
    {
        mDropped.push_back(Narrow(table->get_Name()));
        smart_ptr<TableExArray> kept(new TableExArray(4, true));
        // Items count from 1. The list is rebuilt from the tables that stay, so dropping t2 from
        // t1, t2, t3 leaves t1 and t3 in that order. The argument arrives as I_Table while the
        // list holds I_TableEx, so it is converted first and both sides compare as the same
        // interface pointer.
        for (uint32_t i = 1; i <= get_Tables()->get_Count(); ++i)
            if (get_Tables()->get_ItemAt(i).get() != static_cast<I_TableEx*>(table->QueryInterface(IID_I_TableEx)))
                kept->AddItem(get_Tables()->get_ItemAt(i));
        put_Tables(kept);
    }
    zsql::SqlPlanPool* get_PlansPool() override { return &mPool; }

    // A table of the database, kept in memory.
    smart_ptr<I_Table> Add(const String& name)
    {
        // Ids start at 1 and grow with each table; a drop does not give an id back.
        smart_ptr<Table> table(new Table(this, name, ++mLastId, kTblPermanent, kStorage_RAM, 1));
        table->get_Storage()->Create();
        get_Tables()->AddItem(smart_ptr<I_TableEx>(table.get()));
        return smart_ptr<I_Table>(table.get());
    }
    // Compares names exactly, case included, and gives a null pointer when nothing matches, which
    // is how tests see that a table was dropped.
    smart_ptr<I_TableEx> Find(const char* name) const
    {
        for (uint32_t i = 1; i <= get_Tables()->get_Count(); ++i)
            if (Narrow(get_Tables()->get_ItemAt(i)->get_Name()) == name)
                return get_Tables()->get_ItemAt(i);
        return smart_ptr<I_TableEx>();
    }

    std::vector<CreateCall> mCreated;
    std::vector<std::string> mDropped;
    zsql::SqlPlanPool mPool;

private:
    int32_t mLastId = 0;
};

// A view that is only found by name.
class NamedView : public ViewStubs<>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_View, OffsetOf<I_View>(this)}, {0, 0}};
        return table;
    }
};

inline smart_ptr<zsql::Node_FieldDef> Column(const char* name, uint32_t type, uint32_t length = 0,
                                             uint16_t precision = 0, uint16_t scale = 0)
{
    smart_ptr<zsql::Node_FieldDef> column(new zsql::Node_FieldDef());
    column->mName = String(name);
    smart_ptr<ENode_TypeDef> typeDef(new ENode_TypeDef());
    typeDef->mType = static_cast<int32_t>(type);
    typeDef->mLength = length;
    typeDef->mPrecision = precision;
    typeDef->mScale = scale;
    column->mType = typeDef;
    return column;
}

inline smart_ptr<ColumnName_List> Names(std::vector<const char*> names)
{
    smart_ptr<ColumnName_List> list(new ColumnName_List());
    for (const char* name : names)
        list->Add(String(name));
    return list;
}

// FOREIGN KEY (referencing) REFERENCES table (referenced) ON DELETE ... ON UPDATE ...,
// as the grammar builds it (an empty `referenced`: no column list).
inline smart_ptr<zsql::Tbl_Constraint> ForeignKey(const char* name, std::vector<const char*> referencing,
                                                  const char* table, std::vector<const char*> referenced,
                                                  EOnDeletion onDelete = kOnDelete_Restrict,
                                                  EOnUpdate onUpdate = kOnUpdate_Restrict)
{
    smart_ptr<zsql::Fld_References_Specification> references(new zsql::Fld_References_Specification());
    references->mTableName = String(table);
    // Without referenced columns mColumns stays as the node's constructor left it, so a missing
    // list differs from a list with no entries.
    if (!referenced.empty())
        references->mColumns = Names(referenced);
    references->mOnDelete = onDelete;
    references->mOnUpdate = onUpdate;
    smart_ptr<zsql::Tbl_References_Specification> clause(
        new zsql::Tbl_References_Specification(kConstraintLevel_Field));
    clause->mReferencingColumns = Names(referencing);
    clause->mReferences = references;
    return zsql::make_tbl_constraint_reference(name, clause, kConstraintLevel_Field);
}

} // namespace ddl
} // namespace test
} // namespace qmx
