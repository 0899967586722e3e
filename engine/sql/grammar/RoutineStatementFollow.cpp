// The follow test of the routine grammar: which tokens may stand after ITERATE or
// LEAVE, so that a name after the keyword is taken as its label only when the token
// after the name may follow the statement.
#include "engine/sql/grammar/ZSQL_Parser.hpp"

#include <antlr/NoViableAltException.hpp>

namespace qmx
{
namespace zsql
{

bool ZSQL_Parser::IsRoutineStatementFollow(int type)
{
    return IsAmong(type, {
        // The first tokens of the SQL statements.
        LITERAL_set, LITERAL_commit, LITERAL_rollback, IDENTIFIER, DELIMITED, LITERAL_x, LPAREN, LITERAL_with,
        LITERAL_new, LITERAL_old, LITERAL_values, LITERAL_table, LITERAL_select, LITERAL_create, LITERAL_delete,
        LITERAL_update, LITERAL_alter, LITERAL_drop, LITERAL_link, LITERAL_grant, LITERAL_insert, LITERAL_revoke,
        LITERAL_call, LITERAL_unlink, LITERAL_diagnose, LITERAL_repair, LITERAL_reindex, LITERAL_get,
        LITERAL_compact, LITERAL_defragment, LITERAL_convert, LITERAL_copy, LITERAL_clone, LITERAL_backup,
        LITERAL_use, LITERAL_show, LITERAL_print,
        // The statements of routine bodies only.
        LITERAL_open, LITERAL_close, LITERAL_fetch, LITERAL_case, LITERAL_if, LITERAL_while, LITERAL_repeat,
        LITERAL_loop, LITERAL_iterate, LITERAL_leave, LITERAL_return, LITERAL_begin, LITERAL_declare,
        LITERAL_raise, LITERAL_raiseerror,
        // What closes a statement list.
        LITERAL_end, LITERAL_when, LITERAL_else, LITERAL_elseif, LITERAL_until, LITERAL_exception,
    });
}

bool ZSQL_Parser::ExpectRoutineStatementFollow()
{
    if (!IsRoutineStatementFollow(LA(1)))
        throw antlr::NoViableAltException(LT(1), getFilename());
    return true;
}

} // namespace zsql
} // namespace qmx
