// The LL(2) statement-start tests of ZSQL_Parser::sql_statement and
// sql_data_statement: the first and second tokens with which some statement of
// each family can begin.
#include "engine/sql/grammar/ZSQL_Parser.hpp"

#include <string>

namespace qmx
{
namespace zsql
{

// Tests each position against its own set, not the pair: DROP SELECT passes, as DROP is in the
// first set and SELECT in the second. True therefore means only that a schema statement may begin
// here; the grammar rule still has to parse it.
bool ZSQL_Parser::IsSchemaStatementStart()
{
    // DATABASE is not among the second tokens, so CREATE DATABASE fails here and passes
    // IsExtensionStart. CREATE INDEX passes both tests, so the tokens alone do not always tell the
    // two families apart.
    return IsAmong(LA(1), {LITERAL_create, LITERAL_alter, LITERAL_drop, LITERAL_grant, LITERAL_revoke}) &&
           IsAmong(LA(2), {
            IDENTIFIER, DELIMITED, LITERAL_all, LITERAL_table, LITERAL_select, LITERAL_or,
            LITERAL_unique, LITERAL_global, LITERAL_local, LITERAL_temporary, LITERAL_ram,
            LITERAL_system, LITERAL_delete, LITERAL_update, LITERAL_index, LITERAL_references,
            LITERAL_view, LITERAL_binary, LITERAL_link, LITERAL_grant, LITERAL_insert,
            LITERAL_usage, LITERAL_triger, LITERAL_under, LITERAL_execute, LITERAL_admin,
            LITERAL_trigger, LITERAL_procedure, LITERAL_function, LITERAL_role
           });
}

// Whether a query may begin at the next token. WITH is not among the first tokens;
// IsDataStatementStart tests for it separately.
bool ZSQL_Parser::IsQueryStart()
{
    // The end of input and ';' are second tokens so that a single name can stand as a whole
    // statement. A name followed by '.', '=' or a comma fails here and is left to
    // IsDataChangeStart.
    return IsAmong(LA(1), {IDENTIFIER, DELIMITED, LPAREN, LITERAL_values, LITERAL_table, LITERAL_select, LITERAL_show}) &&
           IsAmong(LA(2), {
            antlr::Token::EOF_TYPE, SEMI, IDENTIFIER, DELIMITED, STRING_LITERAL, LITERAL_x, PLUS,
            MINUS, UINT, NUM_FLOAT, LITERAL_date, LITERAL_time, LITERAL_datetime, LITERAL_timestamp,
            LPAREN, LITERAL_user, LITERAL_current_user, LITERAL_session_user, LITERAL_system_user,
            LITERAL_value, COLON, QUESTION, LITERAL_new, LITERAL_old, LITERAL_count, ASTERISK,
            LITERAL_std, LITERAL_stddev, LITERAL_stddev_pop, LITERAL_corr, LITERAL_covar,
            LITERAL_bit_and, LITERAL_bit_or, LITERAL_bit_xor, LITERAL_position, LITERAL_char_length,
            LITERAL_chararacter_length, LITERAL_octet_length, LITERAL_bit_length, LITERAL_substring,
            LITERAL_upper, LITERAL_lower, LITERAL_trim, LITERAL_nullif, LITERAL_coalesce,
            LITERAL_case, LITERAL_null, LITERAL_if, LITERAL_cast, LITERAL_as, LITERAL_left,
            LITERAL_right, LITERAL_not, LITERAL_replace, LITERAL_default, LITERAL_natural,
            LITERAL_join, LITERAL_pivot, LITERAL_full, LITERAL_inner, DOUBLE_ASTERISK,
            LITERAL_union, LITERAL_except, LITERAL_all, LITERAL_intersect, LITERAL_values,
            LITERAL_table, LITERAL_select, LITERAL_true, LITERAL_false, LITERAL_unknown,
            LITERAL_index, LITERAL_tables, LITERAL_order, LITERAL_xmlelement, LITERAL_xmlforest,
            LITERAL_xmlagg, LITERAL_distinct, LITERAL_avg, LITERAL_max, LITERAL_min, LITERAL_sum,
            LITERAL_links, LITERAL_show, LITERAL_databases, LITERAL_columns, LITERAL_fields,
            LITERAL_events, LITERAL_zidents, LITERAL_zkeywords, LITERAL_procedures,
            LITERAL_properties, LITERAL_triggers, LITERAL_status, LITERAL_statistic, LITERAL_users,
            LITERAL_limit
           });
}

// Whether a data change, a call or an assignment may begin here. The families overlap: two names
// in a row pass this test and IsQueryStart alike, so a true result does not rule out a query.
bool ZSQL_Parser::IsDataChangeStart()
{
    // The names, NEW and OLD among the first tokens, with DOT, ARROW, COMMA, EQ and ASSIGN among
    // the second, let through texts such as "x = 1" or "new.c", which start with their target
    // instead of a keyword.
    return IsAmong(LA(1), {
            LITERAL_set, IDENTIFIER, DELIMITED, LITERAL_x, LITERAL_new, LITERAL_old, LITERAL_delete,
            LITERAL_update, LITERAL_link, LITERAL_insert, LITERAL_call, LITERAL_unlink
           }) &&
           IsAmong(LA(2), {
            IDENTIFIER, DELIMITED, LITERAL_x, LPAREN, COMMA, DOT, ARROW, LITERAL_new, LITERAL_old,
            LITERAL_from, LITERAL_into, EQ, ASSIGN, LITERAL_record, LITERAL_records
           });
}

// Joins both data families and adds WITH, for which one token is enough whatever follows it. The
// tests only look ahead and consume nothing, so their order does not change the result.
bool ZSQL_Parser::IsDataStatementStart()
{
    return IsQueryStart() || IsDataChangeStart() || LA(1) == LITERAL_with;
}

// Only the two tokens; the rule adds the trial parse of COMMIT | ROLLBACK | SET TRANSACTION.
bool ZSQL_Parser::IsTransactionStart()
{
    // The end of input and ';' admit a bare COMMIT or ROLLBACK. SET followed by a name fails here,
    // which leaves it to IsDataChangeStart and IsExtensionStart; SET followed by ';' passes, so
    // the two tokens are not proof enough.
    return IsAmong(LA(1), {LITERAL_set, LITERAL_commit, LITERAL_rollback}) &&
           IsAmong(LA(2), {antlr::Token::EOF_TYPE, SEMI, LITERAL_transaction, LITERAL_work});
}

// Shares first tokens with the other tests: SHOW TABLES also passes IsQueryStart, and DROP TABLE
// also passes IsSchemaStatementStart. A caller that tries several of these tests must choose their
// order with that in mind.
bool ZSQL_Parser::IsExtensionStart()
{
    return IsAmong(LA(1), {
            LITERAL_set, LITERAL_create, LITERAL_alter, LITERAL_drop, LITERAL_diagnose,
            LITERAL_repair, LITERAL_reindex, LITERAL_get, LITERAL_compact, LITERAL_defragment,
            LITERAL_convert, LITERAL_copy, LITERAL_clone, LITERAL_backup, LITERAL_use, LITERAL_show,
            LITERAL_print
           }) &&
           IsAmong(LA(2), {
            antlr::Token::EOF_TYPE, SEMI, IDENTIFIER, DELIMITED, STRING_LITERAL, LITERAL_x, PLUS,
            MINUS, UINT, NUM_FLOAT, LITERAL_date, LITERAL_time, LITERAL_datetime, LITERAL_timestamp,
            LPAREN, LITERAL_with, LITERAL_user, LITERAL_current_user, LITERAL_session_user,
            LITERAL_system_user, LITERAL_value, COLON, QUESTION, LITERAL_new, LITERAL_old,
            LITERAL_count, LITERAL_std, LITERAL_stddev, LITERAL_stddev_pop, LITERAL_corr,
            LITERAL_covar, LITERAL_bit_and, LITERAL_bit_or, LITERAL_bit_xor, LITERAL_position,
            LITERAL_char_length, LITERAL_chararacter_length, LITERAL_octet_length,
            LITERAL_bit_length, LITERAL_substring, LITERAL_upper, LITERAL_lower, LITERAL_trim,
            LITERAL_nullif, LITERAL_coalesce, LITERAL_case, LITERAL_if, LITERAL_cast, LITERAL_left,
            LITERAL_right, LITERAL_not, LITERAL_replace, LITERAL_table, LITERAL_true, LITERAL_false,
            LITERAL_unknown, LITERAL_index, LITERAL_tables, LITERAL_to, LITERAL_xmlelement,
            LITERAL_xmlforest, LITERAL_xmlagg, LITERAL_avg, LITERAL_max, LITERAL_min, LITERAL_sum,
            LITERAL_database, LITERAL_field, LITERAL_property, LITERAL_rdblink, LITERAL_links,
            LITERAL_databases, LITERAL_columns, LITERAL_fields, LITERAL_events, LITERAL_zidents,
            LITERAL_zkeywords, LITERAL_procedures, LITERAL_properties, LITERAL_triggers,
            LITERAL_status, LITERAL_statistic, LITERAL_users, LITERAL_event
           });
}

// Enters one level of nesting for the parser. A guard built at kMaxNesting - 1 succeeds; one built
// at kMaxNesting throws, the same bound that ChainLinks::Add keeps.
ZSQL_Parser::NestingGuard::NestingGuard(ZSQL_Parser& parser) : mParser(parser)
{
    if (++mParser.mNesting > kMaxNesting)
    {
        // The destructor does not run for an object whose constructor throws, so the level is
        // given back by hand. Without this the count would stay one too high after the exception
        // is caught, and later text would reach the limit early.
        --mParser.mNesting;
        const antlr::RefToken at = mParser.LT(1);
        throw NestingLimitException("line " + std::to_string(at->getLine()) + ":" + std::to_string(at->getColumn()) +
                                    ": expression nested deeper than " + std::to_string(kMaxNesting) + " levels");
    }
}

} // namespace zsql
} // namespace qmx
