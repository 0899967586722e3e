/*
 * Returns the last inserted record id of a database. Preprocess keeps the environment's database
 * in mDatabase; an argument makes long_val replace it by a lookup at each evaluation, and
 * llong_val goes through long_val.
 */
#include "engine/expr/functions/ENode_Func_LastRecID.h"

#include <memory>

#include "base/object/I_Database.h"
#include "base/object/InterfaceIds.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/Environment.h"
#include "engine/expr/SchemaNames.h"
#include "engine/interfaces/I_DatabaseEx.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrDbNotFound = 0x51504; // ERR_DB_NOT_FOUND

// The units of the name; an empty text for an empty name.
const UChar* NameText(const String& name)
{
    return name.isEmpty() ? u"" : name.getBuffer();
}

} // namespace

ENode_Func_LastRecID::ENode_Func_LastRecID()
{
    InitInfo();
}

ENode_Func_LastRecID::ENode_Func_LastRecID(const smart_ptr<I_ENode>& databaseName) : ENode_Func_Int(databaseName)
{
    InitInfo();
}

// Defined here, where I_DatabaseEx is a complete type; the header only declares it, and the smart
// pointer member has to release it.
ENode_Func_LastRecID::~ENode_Func_LastRecID() = default;

void ENode_Func_LastRecID::InitInfo()
{
    ENode_Func::InitInfo("Last_RecID", 0, 1);
}

int32_t ENode_Func_LastRecID::long_val(uint32_t recId)
{
    mIsNull = false;
    String name;
    if (get_ChildCount() >= 1)
    {
        // The returned String is owned by this call and freed at the end of the block. A null one
        // leaves the name empty, and the lookup still runs.
        const std::unique_ptr<String> text(ChildAt(1)->str_val(recId, -1));
        if (text)
            name = *text;
        const smart_ptr<I_Database> database = get_Database(NameText(name));
        // A failed lookup empties mDatabase, so the test below throws instead of answering for the
        // database of an earlier evaluation.
        mDatabase =
            database ? smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(database->QueryInterface(IID_I_DatabaseEx)))
                     : smart_ptr<I_DatabaseEx>();
    }
    I_Database* database = mDatabase ? static_cast<I_Database*>(mDatabase->QueryInterface(IID_I_Database)) : nullptr;
    if (!database)
        throw xDBError(kErrDbNotFound, NameText(name));
    return static_cast<int32_t>(database->get_LastInserted_RecID());
}

int64_t ENode_Func_LastRecID::llong_val(uint32_t recId)
{
    return long_val(recId);
}

smart_ptr<I_ENode> ENode_Func_LastRecID::Preprocess(Environment* environment)
{
    ENode_Func::Preprocess(environment);
    mDatabase = environment ? smart_ptr<I_DatabaseEx>(environment->mDatabase) : smart_ptr<I_DatabaseEx>();
    return nullptr;
}

} // namespace qmx
