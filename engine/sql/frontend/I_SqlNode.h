// qmx::zsql::I_SqlNode: what every statement node offers, and every part of a
// statement that prepares or executes itself: preparation once, in the statement's
// environment, before the first execution (names bound, checks made), then any
// number of executions in that environment.
//
// Slot order after the five operations of I_Unknown: 1 ExecuteSql, 2 PreprocessSql.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"
#include "engine/expr/Node_Explain.h"

namespace qmx
{
namespace zsql
{

class SqlEnvironment;

class I_SqlNode : public virtual I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_SqlNode;

    // Runs the node; an explain node, when given, receives timings and plan details.
    virtual void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) = 0;
    virtual void PreprocessSql(SqlEnvironment& environment) = 0;
};

} // namespace zsql
} // namespace qmx
