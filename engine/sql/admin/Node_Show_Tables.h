// qmx::zsql::Node_Show_Columns, Node_Show_Tables and Node_Show_Links: the schema of
// a database as SHOW results.
//
// SHOW COLUMNS: one row per field of the table, in field order: "name" VarChar,
// "type" String ("en_US" type name), "id" ULong, "nullable", "indexed",
// "index_by_words", "is_method", "unique", "identity" Boolean, "method_text" VarChar,
// "max_length" ULong (0 for a BLOB kind), "segment_size" ULong (0 unless a BLOB kind).
//
// SHOW TABLES: one row per table, then one per view: "type" ("TABLE" / "VIEW"),
// "name", "id", "locale", "encoding", "field_count", "link_count", "record_count",
// "text" (of a view), "kind" Short, "kind_str" ("USER", "TMP", "SYSTEM",
// "INTERNAL_TMP"), "storage_type" ("DEFAULT", "DISK", "RAM"); a view row leaves the
// table-only columns blank.
//
// SHOW LINKS: one row per link of the database, or of the named table: "ID" Long,
// "Link", "Kind" String 10, "Keys", "Ptrs", "LeftType", "RightType" String 10 ("Many"
// / "One"), "BranchCount" UShort, "Temporary" Boolean, "OnDelete", "OnUpdate" String
// 10, "LinkOwner", "LinkedTables" (each name followed by a blank).
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/sql/admin/Node_Show.h"

namespace qmx
{

class I_Field;
class I_Link;

namespace zsql
{

class Node_Show_Columns : public Node_Show
{
public:
    Node_Show_Columns(const String& tableName, const String& databaseName);

    void Dump(I_OStream& stream) override;
    // The database, then its table (xTableError ERR_TABLE_NOT_FOUND 0x70503 with the
    // name when it has none of that name).
    void PreprocessSql(SqlEnvironment& environment) override;
    void CreateResult(SqlEnvironment& environment) override;

private:
    void MakeRow(I_Field& field);

    String mTableName;
    String mDatabaseName;
    smart_ptr<I_TableEx> mTable;
    smart_ptr<I_Value> mValues[12];
};

class Node_Show_Tables : public Node_Show
{
public:
    explicit Node_Show_Tables(const String& databaseName);

    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    void CreateResult(SqlEnvironment& environment) override;

private:
    String mDatabaseName;
    smart_ptr<I_DatabaseEx> mDatabase;
};

class Node_Show_Links : public Node_Show
{
public:
    Node_Show_Links(const String& tableName, const String& databaseName);

    void Dump(I_OStream& stream) override;
    // The database, then the named table (xDBError ERR_DB_IDENTIFIER_NOT_FOUND 0x51500
    // with the name when it has none).
    void PreprocessSql(SqlEnvironment& environment) override;
    void CreateResult(SqlEnvironment& environment) override;

    // "Many" for 0, "One" for 1, else empty.
    static const char* GetLinkType(uint16_t side);

private:
    void FillRecord(I_Link& link);

    String mDatabaseName;
    String mTableName;
    smart_ptr<I_DatabaseEx> mDatabase;
    smart_ptr<I_TableEx> mTable;
    smart_ptr<I_Value> mValues[13];
};

} // namespace zsql
} // namespace qmx
