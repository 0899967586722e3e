// How stored procedures and SQL functions are found, compiled and run.
//
// A routine's body is compiled once (at CREATE, once its database has read the
// schema, or at the first use after the body was dropped) and kept by the
// stored-procedure object; every call binds its argument nodes to the body's
// declared parameters and runs that same body. Each call binds afresh: a parameter
// that is not IN refers to this call's argument node, so OUT and INOUT values reach
// this caller's variable and no earlier caller's node is written.
#pragma once

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/sql/frontend/I_SqlNode.h"

namespace qmx
{

class I_DatabaseEx;
class I_ENode;
class I_StoredProcedure;
class String;

namespace zsql
{

class SqlEnvironment;

using RoutineArgumentArray = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

// The named routine's body, compiled when it has none, with the arguments bound.
// xStoredProcedureError ERR_SP_NOT_FOUND (0x92501) with the name when the database
// has no routine of that name; the binding's xCardinalitySQLError 0x21501 or
// 0x21502 for a wrong argument count.
smart_ptr<I_SqlNode> PrepareSP(SqlEnvironment& environment, String& name,
                               smart_ptr<RoutineArgumentArray> arguments);
// The routine's body, compiled when it has none; the arguments are bound only when
// `bind` is set. Compiling parses the stored text, whose first statement must be
// the routine's own CREATE PROCEDURE or CREATE FUNCTION (else xInternalError
// ERR_INTERNAL_ERROR, 0x99000, with the routine's name), registers a function,
// prepares the body in an environment of its own and makes the routine depend on
// what the body uses; only then does the routine keep the body, so that a failure
// leaves it without one.
smart_ptr<I_SqlNode> PrepareSP(SqlEnvironment& environment, smart_ptr<I_StoredProcedure> procedure, bool bind,
                               smart_ptr<RoutineArgumentArray> arguments);

} // namespace zsql

// The hook pUDF_Prepare of an SQL database: compiles one stored routine of a
// database that has just read its schema. Nothing for a database that is no SQL
// database. Errors pass on (the database logs them and goes on).
void UDF_Prepare(smart_ptr<I_DatabaseEx> database, smart_ptr<I_StoredProcedure> procedure);
// The hook pUDF_Execute: runs the named function once with the argument nodes, in a
// fresh statement environment; the RETURN expression, not evaluated, or null when
// the body ends without one (or the database is no SQL database). Errors of the
// lookup, the binding and the body pass on to the evaluating expression.
smart_ptr<I_ENode> UDF_Execute(smart_ptr<I_DatabaseEx> database, String& name,
                               smart_ptr<zsql::RoutineArgumentArray> arguments);

} // namespace qmx
