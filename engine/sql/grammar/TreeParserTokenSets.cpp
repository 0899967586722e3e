// The node-type sets of ZSQL_TreeParser. Each is read from a constant array of
// 32-bit words, bit n of the whole array standing for node type n, with as many words
// as the set has always had; the words past the highest node type are 0. Every array
// element holds one 32-bit word, also where unsigned long is wider. The arrays are
// computed by the compiler, so the sets need no work when the library is loaded.
#include <array>
#include <cstddef>
#include <initializer_list>

#include "engine/sql/grammar/ZSQL_TreeParser.hpp"

namespace qmx
{
namespace zsql
{

namespace
{

template <size_t Words> constexpr std::array<unsigned long, Words> NodeTypeWords(std::initializer_list<int> types)
{
    std::array<unsigned long, Words> words{};
    for (const int type : types)
        words[static_cast<size_t>(type) / 32] |= 1UL << (type % 32);
    return words;
}

template <size_t Words> constexpr TokenSet SetOf(const std::array<unsigned long, Words>& words)
{
    return TokenSet(words.data(), static_cast<unsigned int>(Words));
}

// In the scope of the node types, as the sets' own definitions are.
struct NodeTypeSets : ZSQL_TreeParserTokenTypes
{
    static constexpr std::array<unsigned long, 16> kDataTypeParameters =
        NodeTypeWords<16>({MAX_LENGTH, SCALE, PRECISION, ZONE});

    static constexpr std::array<unsigned long, 20> kAlterTableActions =
        NodeTypeWords<20>({LITERAL_alter, LITERAL_add, LITERAL_drop, LITERAL_change, LITERAL_modify, LITERAL_rename});

    static constexpr std::array<unsigned long, 24> kProcedureParameterStarts =
        NodeTypeWords<24>({IDENTIFIER, LITERAL_in, LITERAL_out, LITERAL_inout});

    static constexpr std::array<unsigned long, 28> kCompoundStatements = NodeTypeWords<28>({
        ALTER_TRIGGER,     CASE_SIMPLE,        CASE_SEARCHED,      COLUMN_REFERENCE,   CREATE_INDEX,
        CREATE_VIEW,       CREATE_BINARY_LINK, CREATE_TRIGGER,     CREATE_PROCEDURE,   CREATE_FUNC,
        DATABASE_CREATE,   DATABASE_DROP,      DECLARE_CURSOR,     DECLARE_VARIABLE,   DROP_INDEX,
        DROP_LINK,         DROP_VIEW,          DROP_TRIGGER,       DROP_PROCEDURE,     EVENT_CREATE,
        EVENT_DROP,        EVENT_ALTER,        INSERT_INTO_TABLE,  VARIABLE_NAME_LIST, SET_PROPERTY,
        SHOW_COLUMNS,      SHOW_LINKS,         SHOW_STATUS,        EVENT_SHOW,         RAISE_ERROR,
        ROLE_CREATE,       ROLE_DROP,          QUERY_EXPRESSION,   LITERAL_set,        LITERAL_commit,
        LITERAL_rollback,  LITERAL_with,       LITERAL_if,         LITERAL_create,     LITERAL_delete,
        LITERAL_update,    LITERAL_alter,      LITERAL_drop,       LITERAL_link,       LITERAL_tables,
        LITERAL_open,      LITERAL_close,      LITERAL_fetch,      LITERAL_begin,      LITERAL_call,
        LITERAL_while,     LITERAL_repeat,     LITERAL_loop,       LITERAL_iterate,    LITERAL_leave,
        LITERAL_return,    LITERAL_unlink,     LITERAL_diagnose,   LITERAL_repair,     LITERAL_reindex,
        LITERAL_get,       LITERAL_compact,    LITERAL_defragment, LITERAL_rdblink,    LITERAL_links,
        LITERAL_clone,     LITERAL_backup,     LITERAL_use,        LITERAL_databases,  LITERAL_zidents,
        LITERAL_zkeywords, LITERAL_procedures, LITERAL_properties, LITERAL_triggers,   LITERAL_users,
        LITERAL_print,
    });

    static constexpr std::array<unsigned long, 24> kSetTransactionWords =
        NodeTypeWords<24>({LITERAL_only, LITERAL_write, LITERAL_uncommitted, LITERAL_committed, LITERAL_repeatable,
                           LITERAL_serializable});

    // clang-format off
    static constexpr std::array<unsigned long, 28> kXmlOperands = NodeTypeWords<28>({
        BINDING, COLUMN_REFERENCE, CONST_STR, CONST_STR_HEX, CONST_UINT, CONST_DOUBLE, CONST_DATE, CONST_DATETIME,
        CONST_TIME, CONST_TIMESTAMP, EXPR, FUNC, QUERY_EXPRESSION, LITERAL_user, LITERAL_current_user,
        LITERAL_session_user, LITERAL_system_user, LITERAL_value, LITERAL_count, LITERAL_std, LITERAL_stddev,
        LITERAL_stddev_pop, LITERAL_corr, LITERAL_covar, LITERAL_bit_and, LITERAL_bit_or, LITERAL_bit_xor,
        LITERAL_position, LITERAL_char_length, LITERAL_chararacter_length, LITERAL_octet_length, LITERAL_bit_length,
        LITERAL_substring, LITERAL_upper, LITERAL_lower, LITERAL_trim, LITERAL_nullif, LITERAL_coalesce, LITERAL_case,
        LITERAL_if, LITERAL_cast, LITERAL_true, LITERAL_false, LITERAL_unknown, LITERAL_xmlelement, LITERAL_xmlforest,
        LITERAL_xmlagg, LITERAL_avg, LITERAL_max, LITERAL_min, LITERAL_sum,
    });
    // clang-format on

    static constexpr std::array<unsigned long, 16> kValuesListConstants =
        NodeTypeWords<16>({CONST_STR, CONST_NEG_UINT, CONST_NEG_DOUBLE, CONST_UINT, CONST_DOUBLE, LITERAL_null});
};

} // namespace

const TokenSet ZSQL_TreeParser::_tokenSet_0 = SetOf(NodeTypeSets::kDataTypeParameters);
const TokenSet ZSQL_TreeParser::_tokenSet_1 = SetOf(NodeTypeSets::kAlterTableActions);
const TokenSet ZSQL_TreeParser::_tokenSet_2 = SetOf(NodeTypeSets::kProcedureParameterStarts);
const TokenSet ZSQL_TreeParser::_tokenSet_3 = SetOf(NodeTypeSets::kCompoundStatements);
const TokenSet ZSQL_TreeParser::_tokenSet_4 = SetOf(NodeTypeSets::kSetTransactionWords);
const TokenSet ZSQL_TreeParser::_tokenSet_5 = SetOf(NodeTypeSets::kXmlOperands);
const TokenSet ZSQL_TreeParser::_tokenSet_6 = SetOf(NodeTypeSets::kValuesListConstants);

} // namespace zsql
} // namespace qmx
