// qmx::zsql::Node_Show_Statistics: SHOW STATUS / SHOW STATISTIC, the counters of one
// object as rows of "name" VarChar, "value" Long Long and "level" UShort, in the
// order of the object kind's counter dictionary.
//
// Objects: the engine (no target), the server, a database (the statement's own when
// no name is written, else an open one of that name), and, in the statement's own
// database, a table, a link, an index, or a field written as table.column.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/sql/admin/Node_Show.h"

namespace qmx
{

class ENode_Field;
class Statistics;
struct StatisticsEntry;

namespace zsql
{

// The kind of object whose counters are shown.
enum EZObjectType : uint32_t
{
    kZObject_Database = 0,
    kZObject_Engine = 1,
    kZObject_Field = 2,
    kZObject_Link = 3,
    kZObject_Index = 4,
    kZObject_Server = 5,
    kZObject_Table = 6
};

class Node_Show_Statistics : public Node_Show
{
public:
    Node_Show_Statistics(EZObjectType kind, const String& name);
    Node_Show_Statistics(EZObjectType kind, const smart_ptr<ENode_Field>& field);

    void Dump(I_OStream& stream) override;
    // Chooses the counters. Throws, with the name: xDBError ERR_DB_IDENTIFIER_NOT_FOUND
    // (0x51500) for a database that is not open, xFieldError ERR_FIELD_NOT_FOUND
    // (0x8050B, empty name) for a field, xLinkError ERR_LINK_NOT_FOUND (0x81502),
    // xIndexError ERR_INDEX_NOT_FOUND (0x83507), xTableError ERR_TABLE_NOT_FOUND
    // (0x70503); xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000) "Using this object
    // type" for a kind outside 0 to 6.
    void PreprocessSql(SqlEnvironment& environment) override;
    void CreateResult(SqlEnvironment& environment) override;

    EZObjectType get_Kind() const { return mKind; }
    const String& get_Name() const { return mName; }
    const smart_ptr<ENode_Field>& get_FieldDescriptor() const { return mField; }

private:
    EZObjectType mKind;
    String mName;
    smart_ptr<ENode_Field> mField;
    // The counters read and their dictionary; not owned.
    Statistics* mStatistics = nullptr;
    const StatisticsEntry* mDictionary = nullptr;
    uint32_t mCount = 0;
    // Keeps the database whose counters are read open for as long as the node.
    smart_ptr<I_DatabaseEx> mDatabase;
};

} // namespace zsql
} // namespace qmx
