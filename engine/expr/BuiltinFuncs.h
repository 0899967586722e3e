// The factories of the built-in functions, one per function class (round and
// truncate, dateround and datetrunc differ by the truncating flag). Each gives a
// new node with reference count 0 and no children.
//
// The factories listed in QMX_BUILTIN_FUNC_FACTORIES make classes that are not part
// of the engine yet: they throw xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000)
// with the function's name. A factory leaves the list when its class lands.
#pragma once

namespace qmx
{

class ENode_Func;

// ENode_Func_Mod, display name "%".
ENode_Func* make_mod();

// X(factory, name): the built-in factories still to come, with the name their error
// carries.
#define QMX_BUILTIN_FUNC_FACTORIES(X)                                                                                  \
    X(make_abs, "abs")                                                                                                 \
    X(make_sign, "sign")                                                                                               \
    X(make_sqrt, "sqrt")                                                                                               \
    X(make_square, "square")                                                                                           \
    X(make_pow, "pow")                                                                                                 \
    X(make_ceiling, "ceiling")                                                                                         \
    X(make_floor, "floor")                                                                                             \
    X(make_round, "round")                                                                                             \
    X(make_truncate, "truncate")                                                                                       \
    X(make_exp, "exp")                                                                                                 \
    X(make_ln, "ln")                                                                                                   \
    X(make_log2, "log2")                                                                                               \
    X(make_log10, "log10")                                                                                             \
    X(make_log, "log")                                                                                                 \
    X(make_radians, "radians")                                                                                         \
    X(make_sin, "sin")                                                                                                 \
    X(make_cos, "cos")                                                                                                 \
    X(make_tan, "tan")                                                                                                 \
    X(make_asin, "asin")                                                                                               \
    X(make_acos, "acos")                                                                                               \
    X(make_atan, "atan")                                                                                               \
    X(make_sinh, "sinh")                                                                                               \
    X(make_cosh, "cosh")                                                                                               \
    X(make_tanh, "tanh")                                                                                               \
    X(make_bit_and, "bit_and")                                                                                         \
    X(make_bit_or, "bit_or")                                                                                           \
    X(make_bit_xor, "bit_xor")                                                                                         \
    X(make_bit_not, "bit_not")                                                                                         \
    X(make_bit_count, "bit_count")                                                                                     \
    X(make_rawtohex, "rawtohex")                                                                                       \
    X(make_hex, "hex")                                                                                                 \
    X(make_KernelVersion, "version")                                                                                   \
    X(make_DatabaseVersion, "databaseversion")                                                                         \
    X(make_SchemaVersion, "schemaversion")                                                                             \
    X(make_encode, "encode")                                                                                           \
    X(make_decode, "decode")                                                                                           \
    X(make_year, "year")                                                                                               \
    X(make_month, "month")                                                                                             \
    X(make_dayofmonth, "dayofmonth")                                                                                   \
    X(make_dayofweek, "dayofweek")                                                                                     \
    X(make_dayofyear, "dayofyear")                                                                                     \
    X(make_week, "week")                                                                                               \
    X(make_quarter, "quarter")                                                                                         \
    X(make_period_add, "dateadd")                                                                                      \
    X(make_period_diff, "datediff")                                                                                    \
    X(make_dateround, "dateround")                                                                                     \
    X(make_datetrunc, "datetrunc")                                                                                     \
    X(make_to_days, "to_days")                                                                                         \
    X(make_from_days, "from_days")                                                                                     \
    X(make_hour, "hour")                                                                                               \
    X(make_minute, "minute")                                                                                           \
    X(make_second, "second")                                                                                           \
    X(make_sec_to_time, "sec_to_time")                                                                                 \
    X(make_time_to_sec, "time_to_sec")                                                                                 \
    X(make_now, "now")                                                                                                 \
    X(make_curdate, "curdate")                                                                                         \
    X(make_curtime, "curtime")                                                                                         \
    X(make_datepart, "datepart")                                                                                       \
    X(make_dayname, "dayname")                                                                                         \
    X(make_monthname, "monthname")                                                                                     \
    X(make_datename, "datename")                                                                                       \
    X(make_getdate, "getdate")                                                                                         \
    X(make_gettime, "gettime")                                                                                         \
    X(make_ifnull, "ifnull")                                                                                           \
    X(make_count_linked, "count_linked")                                                                               \
    X(make_sum_linked, "sum_linked")                                                                                   \
    X(make_max_linked, "max_linked")                                                                                   \
    X(make_min_linked, "min_linked")                                                                                   \
    X(make_avg_linked, "avg_linked")

#define QMX_DECLARE_BUILTIN_FACTORY(factory, name) ENode_Func* factory();
QMX_BUILTIN_FUNC_FACTORIES(QMX_DECLARE_BUILTIN_FACTORY)
#undef QMX_DECLARE_BUILTIN_FACTORY

// X(factory, class): the text and length functions, each a new node of its class.
#define QMX_TEXT_FUNC_FACTORIES(X)                                                                                     \
    X(make_length, ENode_Func_Length)                                                                                  \
    X(make_concat, ENode_Func_Concat)                                                                                  \
    X(make_substr, ENode_Func_SubStr)                                                                                  \
    X(make_locate, ENode_Func_Locate)                                                                                  \
    X(make_ltrim, ENode_Func_LTrim)                                                                                    \
    X(make_rtrim, ENode_Func_RTrim)                                                                                    \
    X(make_trim, ENode_Func_Trim)                                                                                      \
    X(make_upper, ENode_Func_Upper)                                                                                    \
    X(make_lower, ENode_Func_Lower)                                                                                    \
    X(make_lastrecid, ENode_Func_LastRecID)                                                                            \
    X(make_left, ENode_Func_Left)                                                                                      \
    X(make_right, ENode_Func_Right)                                                                                    \
    X(make_insert_, ENode_Func_Insert)                                                                                 \
    X(make_replace, ENode_Func_Replace)                                                                                \
    X(make_reverse, ENode_Func_Reverse)                                                                                \
    X(make_space, ENode_Func_Space)                                                                                    \
    X(make_repeat, ENode_Func_Repeat)                                                                                  \
    X(make_lpad, ENode_Func_LPad)                                                                                      \
    X(make_rpad, ENode_Func_RPad)                                                                                      \
    X(make_strspn, ENode_Func_StrSpn)                                                                                  \
    X(make_strcspn, ENode_Func_StrcSpn)                                                                                \
    X(make_head, ENode_Func_Head)                                                                                      \
    X(make_tail, ENode_Func_Tail)                                                                                      \
    X(make_chr, ENode_Func_CHR)                                                                                        \
    X(make_initcap, ENode_Func_INITCAP)                                                                                \
    X(make_greatest, ENode_Func_GREATEST)                                                                              \
    X(make_format, ENode_Func_Format)

#define QMX_DECLARE_TEXT_FACTORY(factory, type) ENode_Func* factory();
QMX_TEXT_FUNC_FACTORIES(QMX_DECLARE_TEXT_FACTORY)
#undef QMX_DECLARE_TEXT_FACTORY

// ENode_Func_If without arguments; registered under no name, since the parser
// builds the IF nodes itself.
ENode_Func* make_if();

// "not": a new ENode_Pred_Not without operand; the function-call machinery assigns
// the argument.
ENode_Func* make_not();

// The user-defined function nodes, of result type 0 (unknown), 1 (integer),
// 2 (double), 3 (string), 4 (date-time), 5 (date) and 6 (time), chosen by the
// function's declared return type.
ENode_Func* make_user_defined_func_null();
ENode_Func* make_user_defined_func_int();
ENode_Func* make_user_defined_func_double();
ENode_Func* make_user_defined_func_str();
ENode_Func* make_user_defined_func_datetime();
ENode_Func* make_user_defined_func_date();
ENode_Func* make_user_defined_func_time();

} // namespace qmx
