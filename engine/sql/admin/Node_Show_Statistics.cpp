/*
 * Turns the counters of one object into rows of name, value and level. PreprocessSql picks three
 * things by object kind: the counter object, the dictionary that names its counters, and their
 * number. CreateResult then walks all three with one index, so it must run afterwards. The three
 * have to come from the same kind of statistics, since nothing later checks that they match.
 */
#include "engine/sql/admin/Node_Show_Statistics.h"

#include "base/object/I_Database.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/database/Database_imp.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/SchemaNames.h"
#include "engine/index/I_Index.h"
#include "engine/index/IndexStatistics.h"
#include "engine/index/xIndexError.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/links/Link_Imp.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrDbIdentifierNotFound = 0x51500; // ERR_DB_IDENTIFIER_NOT_FOUND
constexpr uint32_t kErrFieldNotFound = 0x8050B;        // ERR_FIELD_NOT_FOUND
constexpr uint32_t kErrLinkNotFound = 0x81502;         // ERR_LINK_NOT_FOUND
constexpr uint32_t kErrTableNotFound = 0x70503;        // ERR_TABLE_NOT_FOUND
constexpr uint32_t kErrFeatureNotSupported = 0xA000;   // ERR_FEATURE_NOT_SUPPORTED

} // namespace

// This form leaves mField null, and the one below leaves mName empty. A field kind built with a
// name therefore ends in the field error of PreprocessSql.
Node_Show_Statistics::Node_Show_Statistics(EZObjectType kind, const String& name) : mKind(kind), mName(name) {}

Node_Show_Statistics::Node_Show_Statistics(EZObjectType kind, const smart_ptr<ENode_Field>& field)
    : mKind(kind), mField(field)
{
}

void Node_Show_Statistics::Dump(I_OStream& stream)
{
    print(stream, "Show statistics");
}

void Node_Show_Statistics::PreprocessSql(SqlEnvironment& environment)
{
    const smart_ptr<I_DatabaseEx> own(environment.mDatabase);
    // Covers all the lookups below, so a miss is reported by the exception alone.
    const WarningsOff quiet;
    switch (mKind)
    {
    case kZObject_Database:
    {
        // The statement's own database is only the default. Once a name is written its lookup
        // replaces it even when it finds nothing, so a wrong name ends in the error below and
        // never falls back to the current database.
        mDatabase = own;
        if (!mName.isEmpty())
        {
            const smart_ptr<I_Database> named = get_Database(mName.c_str());
            mDatabase = named ? smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(
                                    named->QueryInterface(IID_I_DatabaseEx)))
                              : nullptr;
        }
        // dynamic_cast of a null pointer gives null, so this one test covers both a name that
        // found no database and a database of another class.
        Database_imp* database = dynamic_cast<Database_imp*>(mDatabase.get());
        if (database == nullptr)
            throw xDBError(kErrDbIdentifierNotFound, mName.c_str());
        mStatistics = database->get_Statistics();
        mDictionary = Db_Statistics::sStatistics_Dict;
        mCount = Db_Statistics::sElementCount;
        return;
    }
    case kZObject_Engine:
        // The engine and server counters are globals, so these two kinds need no name, no lookup
        // and no database.
        mStatistics = &gKernelStatistics;
        mDictionary = Kernel_Statistics::sStatistics_Dict;
        mCount = Kernel_Statistics::sElementCount;
        return;
    case kZObject_Server:
        mStatistics = &gServerStatistics;
        mDictionary = Server_Statistics::sStatistics_Dict;
        mCount = Server_Statistics::sElementCount;
        return;
    case kZObject_Field:
    {
        // Preprocess may hand back another node, which is then the one asked for its field; the
        // original node is asked only if it returned null. A null at any step is passed along, so
        // a missing node, an unresolved column and a field without I_FieldEx all end in the single
        // throw below.
        const smart_ptr<I_ENode> resolved = mField ? mField->Preprocess(&environment) : nullptr;
        I_Field* field = resolved ? resolved->GetSingleField() : (mField ? mField->GetSingleField() : nullptr);
        I_FieldEx* engine = field ? static_cast<I_FieldEx*>(field->QueryInterface(IID_I_FieldEx)) : nullptr;
        if (engine == nullptr)
            throw xFieldError(kErrFieldNotFound, "");
        mStatistics = engine->get_Statistics();
        mDictionary = Field_Statistics::sStatistics_Dict;
        mCount = Field_Statistics::sElementCount;
        return;
    }
    case kZObject_Link:
    {
        const smart_ptr<I_Link> link = Engine(own).get_Link(mName);
        // get_Statistics is called on the concrete class, so a link that is not a Link_Imp is
        // reported as not found, just like a wrong name.
        const Link_Imp* engine = dynamic_cast<const Link_Imp*>(link.get());
        if (engine == nullptr)
            throw xLinkError(kErrLinkNotFound, mName.c_str());
        mStatistics = engine->get_Statistics();
        mDictionary = Link_Statistics::sStatistics_Dict;
        mCount = Link_Statistics::sElementCount;
        return;
    }
    case kZObject_Index:
    {
        const smart_ptr<I_Index> index = Engine(own).get_Index(mName.c_str());
        if (!index)
            throw xIndexError(kErrIndexNotFound, mName.c_str());
        mStatistics = index->get_Statistics();
        mDictionary = Index_Statistics::sStatistics_Dict;
        mCount = Index_Statistics::sElementCount;
        return;
    }
    case kZObject_Table:
    {
        const smart_ptr<I_TableEx> table = Engine(own).get_TableEx(mName);
        if (!table)
            throw xTableError(kErrTableNotFound, mName.c_str());
        mStatistics = table->get_Statistics();
        mDictionary = Table_Statistics::sStatistics_Dict;
        mCount = Table_Statistics::sElementCount;
        return;
    }
    }
    // Each case above returns or throws, so only a value outside the enumeration gets here. A new
    // kind needs its own case that sets all three members.
    throw xFeatureError(kErrFeatureNotSupported, "Using this object type");
}

void Node_Show_Statistics::CreateResult(SqlEnvironment&)
{
    const smart_ptr<I_Value> name = AddVarCharColumn("name");
    const smart_ptr<I_Value> value = AddColumn("value", kTypeLLong);
    const smart_ptr<I_Value> level = AddColumn("level", kTypeUShort);
    // Entry i of the dictionary names counter i, so the index serves both. A count of 0 leaves the
    // columns with no rows.
    for (uint32_t i = 0; i < mCount; ++i)
    {
        const StatisticsEntry& entry = mDictionary[i];
        BlankRow();
        name->put_String(String(entry.name));
        // Each counter is read while its row is being made, so the rows are not a snapshot of a
        // single moment if counters change meanwhile.
        value->put_LLong(mStatistics->Get(i));
        level->put_UShort(entry.level);
        AddRow();
    }
}

} // namespace zsql
} // namespace qmx
