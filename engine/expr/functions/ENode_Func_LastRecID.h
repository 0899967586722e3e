// qmx::ENode_Func_LastRecID: LAST_RECID([database name]), display name
// "Last_RecID", bounds 0 to 1, integer result: the record id last added to any
// table of the database through that database object, as a signed 32-bit value
// (0 while none has been added). Without an argument the database is the one of
// the environment the node was prepared in; with one, the open database of that
// name, looked up again at every evaluation. No database throws xDBError
// ERR_DB_NOT_FOUND (0x51504) with the name (empty without one). Never NULL.
//
// Slot order: those of ENode_Func_Int, with long_val, llong_val and Preprocess
// overridden.
#pragma once

#include "engine/expr/functions/ENode_Func_Int.h"

namespace qmx
{

class I_DatabaseEx;

class ENode_Func_LastRecID final : public ENode_Func_Int
{
public:
    ENode_Func_LastRecID();
    explicit ENode_Func_LastRecID(const smart_ptr<I_ENode>& databaseName);
    ~ENode_Func_LastRecID() override;

    int32_t long_val(uint32_t recId) override;
    // long_val widened with its sign.
    int64_t llong_val(uint32_t recId) override;
    // ENode_Func's preparation, then the environment's database is kept. Gives none.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;

private:
    void InitInfo();

    smart_ptr<I_DatabaseEx> mDatabase;
};

} // namespace qmx
