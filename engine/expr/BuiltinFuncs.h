// The factories of the built-in functions, one per function class (round and
// truncate, dateround and datetrunc differ by the truncating flag). Each gives a
// new node with reference count 0 and no children.
//
// The calls of user-defined functions are made by the routine layer: until it is
// there their factories throw xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000).
#pragma once

namespace qmx
{

// Naming the class is enough here, because the factories only return pointers to it; code that
// uses a node through the pointer needs the full class definition. The node classes in the lists
// below are not declared in this header at all: they are macro arguments that the declaring macros
// drop. They matter in BuiltinFuncs.cpp, where each is created with new and converted to
// ENode_Func*, so a class added to a list must derive from ENode_Func and have its header included
// there.
class ENode_Func;

// ENode_Func_Mod, display name "%".
ENode_Func* make_mod();

// X(factory, class): the numeric, mathematical and bit functions, each a new node
// of its class.
#define QMX_NUMERIC_FUNC_FACTORIES(X)                                                                                  \
    X(make_abs, ENode_Func_Abs)                                                                                        \
    X(make_sign, ENode_Func_Sign)                                                                                      \
    X(make_sqrt, ENode_Func_Sqrt)                                                                                      \
    X(make_square, ENode_Func_Square)                                                                                  \
    X(make_pow, ENode_Func_Pow)                                                                                        \
    X(make_ceiling, ENode_Func_Ceil)                                                                                   \
    X(make_floor, ENode_Func_Floor)                                                                                    \
    X(make_exp, ENode_Func_Exp)                                                                                        \
    X(make_ln, ENode_Func_Ln)                                                                                          \
    X(make_log2, ENode_Func_Log2)                                                                                      \
    X(make_log10, ENode_Func_Log10)                                                                                    \
    X(make_log, ENode_Func_Log)                                                                                        \
    X(make_radians, ENode_Func_Radians)                                                                                \
    X(make_sin, ENode_Func_Sin)                                                                                        \
    X(make_cos, ENode_Func_Cos)                                                                                        \
    X(make_tan, ENode_Func_Tan)                                                                                        \
    X(make_asin, ENode_Func_ASin)                                                                                      \
    X(make_acos, ENode_Func_ACos)                                                                                      \
    X(make_atan, ENode_Func_ATan)                                                                                      \
    X(make_sinh, ENode_Func_Sinh)                                                                                      \
    X(make_cosh, ENode_Func_Cosh)                                                                                      \
    X(make_tanh, ENode_Func_Tanh)                                                                                      \
    X(make_bit_and, ENode_Func_BitAnd)                                                                                 \
    X(make_bit_or, ENode_Func_BitOr)                                                                                   \
    X(make_bit_xor, ENode_Func_BitXor)                                                                                 \
    X(make_bit_not, ENode_Func_BitNot)                                                                                 \
    X(make_bit_count, ENode_Func_BitCount)

// Takes the class name because each row passes two arguments, but leaves it out of the result:
// X(make_abs, ENode_Func_Abs) becomes "ENode_Func* make_abs();". The semicolon is part of the
// macro, which is why the expansion on the next line has none. BuiltinFuncs.cpp expands the same
// row with a macro that uses both arguments, so a declaration and its definition cannot come to
// differ in name.
#define QMX_DECLARE_NUMERIC_FACTORY(factory, type) ENode_Func* factory();
// The helper is undefined after use, but the list macro itself must stay defined for whoever
// includes this header, since BuiltinFuncs.cpp expands it again to write the bodies. When a row is
// appended, the row that was last needs a trailing backslash, or the list ends there. make_mod is
// not in the list because it has a body of its own; listing it as well would define it twice.
QMX_NUMERIC_FUNC_FACTORIES(QMX_DECLARE_NUMERIC_FACTORY)
#undef QMX_DECLARE_NUMERIC_FACTORY

// X(factory, class): the date and time functions, each a new node of its class.
#define QMX_DATETIME_FUNC_FACTORIES(X)                                                                                 \
    X(make_year, ENode_Func_Year)                                                                                      \
    X(make_month, ENode_Func_Month)                                                                                    \
    X(make_dayofmonth, ENode_Func_DayOfMonth)                                                                          \
    X(make_dayofweek, ENode_Func_WeekDay)                                                                              \
    X(make_dayofyear, ENode_Func_DayOfYear)                                                                            \
    X(make_week, ENode_Func_Week)                                                                                      \
    X(make_quarter, ENode_Func_Quarter)                                                                                \
    X(make_period_add, ENode_Func_Period_Add)                                                                          \
    X(make_period_diff, ENode_Func_Period_Diff)                                                                        \
    X(make_to_days, ENode_Func_To_Days)                                                                                \
    X(make_from_days, ENode_Func_From_Days)                                                                            \
    X(make_hour, ENode_Func_Hour)                                                                                      \
    X(make_minute, ENode_Func_Minute)                                                                                  \
    X(make_second, ENode_Func_Second)                                                                                  \
    X(make_sec_to_time, ENode_Func_Sec_To_Time)                                                                        \
    X(make_time_to_sec, ENode_Func_Time_To_Sek)                                                                        \
    X(make_now, ENode_Func_Now)                                                                                        \
    X(make_curdate, ENode_Func_CurrDate)                                                                               \
    X(make_curtime, ENode_Func_CurrTime)                                                                               \
    X(make_datepart, ENode_Func_DatePart)                                                                              \
    X(make_dayname, ENode_Func_DayName)                                                                                \
    X(make_monthname, ENode_Func_MonthName)                                                                            \
    X(make_datename, ENode_Func_DateName)                                                                              \
    X(make_getdate, ENode_Func_GetDate)                                                                                \
    X(make_gettime, ENode_Func_GetTime)

#define QMX_DECLARE_DATETIME_FACTORY(factory, type) ENode_Func* factory();
QMX_DATETIME_FUNC_FACTORIES(QMX_DECLARE_DATETIME_FACTORY)
#undef QMX_DECLARE_DATETIME_FACTORY

// ENode_Func_DateRound rounding (dateround) and truncating (datetrunc).
ENode_Func* make_dateround();
// Makes the same class as make_dateround, with the flag set to true instead of false. The pair
// stands outside the lists because the shared macro writes "new type" without arguments, while
// this class is built with a flag. A factory takes no parameters, so the choice between rounding
// and truncating is made by choosing the function, and the two must not be swapped where they are
// bound to names.
ENode_Func* make_datetrunc();

// ENode_Func_Round rounding (round) and truncating (trunc, truncate).
ENode_Func* make_round();
// Follows the date pair: make_round builds ENode_Func_Round(false) and this one
// ENode_Func_Round(true). Both have the same signature as every other factory here, no parameters
// and an ENode_Func* result, so a single function pointer type can refer to any of them. A factory
// that took a parameter would no longer fit that type.
ENode_Func* make_truncate();

// X(factory, class): the aggregates over links, each a new node of its class.
#define QMX_LINK_FUNC_FACTORIES(X)                                                                                     \
    X(make_count_linked, ENode_Link_Count)                                                                             \
    X(make_sum_linked, ENode_Link_Sum)                                                                                 \
    X(make_max_linked, ENode_Link_Max)                                                                                 \
    X(make_min_linked, ENode_Link_Min)                                                                                 \
    X(make_avg_linked, ENode_Link_Avg)

// Works as the numeric helper does: X(make_count_linked, ENode_Link_Count) becomes "ENode_Func*
// make_count_linked();". The return type is ENode_Func although these classes carry a different
// prefix, so the definitions compile only while each link class converts to ENode_Func*. A caller
// sees no difference in type between an aggregate over links and an ordinary function.
#define QMX_DECLARE_LINK_FACTORY(factory, type) ENode_Func* factory();
// The lists may be expanded in any order, because the declarations do not depend on each other;
// BuiltinFuncs.cpp expands the text list before this one. A factory name may stand in one list
// only. Repeating a declaration is legal, so this header would still compile, but the second
// expansion in BuiltinFuncs.cpp would define the function again and fail there.
QMX_LINK_FUNC_FACTORIES(QMX_DECLARE_LINK_FACTORY)
#undef QMX_DECLARE_LINK_FACTORY

// X(factory, class): the text, length, hexadecimal, cipher and version functions,
// each a new node of its class.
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
    X(make_format, ENode_Func_Format)                                                                                  \
    X(make_rawtohex, ENode_Func_RAWTOHEX)                                                                              \
    X(make_hex, ENode_Func_HEX)                                                                                        \
    X(make_KernelVersion, ENode_Func_KernelVersion)                                                                    \
    X(make_DatabaseVersion, ENode_Func_DatabaseVersion)                                                                \
    X(make_SchemaVersion, ENode_Func_SchemaVersion)                                                                    \
    X(make_encode, ENode_Func_Encode)                                                                                  \
    X(make_decode, ENode_Func_Decode)

#define QMX_DECLARE_TEXT_FACTORY(factory, type) ENode_Func* factory();
QMX_TEXT_FUNC_FACTORIES(QMX_DECLARE_TEXT_FACTORY)
#undef QMX_DECLARE_TEXT_FACTORY

// ENode_Func_If without arguments; registered under no name, since the parser
// builds the IF nodes itself.
ENode_Func* make_if();

// ENode_Func_IfNull, registered as "ifnull".
ENode_Func* make_ifnull();

// "not": a new ENode_Pred_Not without operand; the function-call machinery assigns
// the argument.
ENode_Func* make_not();

// The user-defined function nodes, of result type 0 (unknown), 1 (integer),
// 2 (double), 3 (string), 4 (date-time), 5 (date) and 6 (time), chosen by the
// function's declared return type.
ENode_Func* make_user_defined_func_null();
// Builds ENode_Func_UDF with I_ENode::kResult_Int. The variants share that one class, so the
// result type is settled when the node is created, by the factory that was called. The factory has
// no parameter through which it could check the choice; matching it to the declared return type is
// the caller's duty.
ENode_Func* make_user_defined_func_int();
// Passes I_ENode::kResult_Double. The bodies use the enumerators by name and not the numbers given
// above, so if the I_ENode result types were renumbered, the factories would follow without a
// change and only the comment would need one.
ENode_Func* make_user_defined_func_double();
// Passes I_ENode::kResult_String. Like the other variants it says nothing about which user-defined
// function is to be called: the node gets a result type and no more from here, so the function and
// its arguments have to be supplied after creation.
ENode_Func* make_user_defined_func_str();
// Passes I_ENode::kResult_DateTime, which is a type apart from the date and the time below. The
// difference shows when a result is stored: AssignToValue documents that a date-time result gives
// its date part to a date value and its time part to a time value, so both halves remain usable.
ENode_Func* make_user_defined_func_datetime();
// Passes I_ENode::kResult_Date. By the rules documented for AssignToValue, such a result stored
// into a time value gives 0, and stored into a date-time value it fills the date part with time 0.
// A function that also returns a time of day therefore belongs to the date-time variant.
ENode_Func* make_user_defined_func_date();
// Passes I_ENode::kResult_Time, the mirror case: stored into a date value it is documented to give
// 0, and into a date-time value it fills the time part with date 0. A further result type needs
// both a declaration here and a body in BuiltinFuncs.cpp; with the declaration alone, callers
// compile and the error appears only at link time.
ENode_Func* make_user_defined_func_time();

} // namespace qmx
