/*
 * Maps function names to factories and makes function nodes from them. register_standart_funcs
 * fills the global map from a fixed table, and make_func then looks a name up there first and in
 * the database's own map second, before handing the arguments to the new node. The same create,
 * register and unregister routines work on whichever map they are given. Removal is refused for
 * built-in functions, which are recognised by their factory and not by their name.
 */
#include "engine/expr/FuncFactory.h"

#include <cstdint>
#include <iterator>

#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/BuiltinFuncs.h"
#include "engine/expr/ENode_Func.h"
#include "engine/expr/xUDFError.h"
#include "engine/interfaces/I_DatabaseEx.h"

namespace qmx
{

// Empty until register_standart_funcs runs; before that, make_func can find only what was
// registered by other calls or what the database supplies.
FuncMap gFuncFactory;

namespace
{

constexpr uint32_t kErrBadName = 0x9050E;            // ERR_METHOD_BAD_NAME
constexpr uint32_t kErrMaskStandardFunc = 0x94502;   // ERR_UDF_MASK_STANDARD_FUNCTION

struct StandardFunc
{
    // Written in lower case in the table, because make_func lowers the requested name before it
    // searches.
    const char* name;
    FuncFactory factory;
};

// Registration order; several names share a factory.
const StandardFunc kStandardFuncs[] = {
    {"mod", make_mod},
    {"abs", make_abs},
    {"sign", make_sign},
    {"sqrt", make_sqrt},
    {"square", make_square},
    {"pow", make_pow},
    {"power", make_pow},
    {"ceil", make_ceiling},
    {"ceiling", make_ceiling},
    {"floor", make_floor},
    {"round", make_round},
    {"trunc", make_truncate},
    {"truncate", make_truncate},
    {"exp", make_exp},
    {"ln", make_ln},
    {"log2", make_log2},
    {"log10", make_log10},
    {"log", make_log},
    {"radians", make_radians},
    {"sin", make_sin},
    {"cos", make_cos},
    {"tan", make_tan},
    {"asin", make_asin},
    {"acos", make_acos},
    {"atan", make_atan},
    {"sinh", make_sinh},
    {"cosh", make_cosh},
    {"tanh", make_tanh},
    {"last_recid", make_lastrecid},
    {"bit_and", make_bit_and},
    {"bit_or", make_bit_or},
    {"bit_xor", make_bit_xor},
    {"bit_not", make_bit_not},
    {"bit_count", make_bit_count},
    {"length", make_length},
    {"concat", make_concat},
    {"left", make_left},
    {"right", make_right},
    {"substr", make_substr},
    {"locate", make_locate},
    {"insert", make_insert_},
    {"replace", make_replace},
    {"reverse", make_reverse},
    {"ltrim", make_ltrim},
    {"rtrim", make_rtrim},
    {"trim", make_trim},
    {"upper", make_upper},
    {"lower", make_lower},
    {"space", make_space},
    {"repeat", make_repeat},
    {"lpad", make_lpad},
    {"rpad", make_rpad},
    {"strspn", make_strspn},
    {"strcspn", make_strcspn},
    {"head", make_head},
    {"tail", make_tail},
    {"chr", make_chr},
    {"initcap", make_initcap},
    {"rawtohex", make_rawtohex},
    {"hex", make_hex},
    {"greatest", make_greatest},
    {"format", make_format},
    {"version", make_KernelVersion},
    {"databaseversion", make_DatabaseVersion},
    {"schemaversion", make_SchemaVersion},
    {"encode", make_encode},
    {"decode", make_decode},
    {"not", make_not},
    {"year", make_year},
    {"month", make_month},
    {"dayofmonth", make_dayofmonth},
    {"day", make_dayofmonth},
    {"dayofweek", make_dayofweek},
    {"weekday", make_dayofweek},
    {"dayofyear", make_dayofyear},
    {"week", make_week},
    {"quarter", make_quarter},
    {"dateadd", make_period_add},
    {"datediff", make_period_diff},
    {"dateround", make_dateround},
    {"datetrunc", make_datetrunc},
    {"to_days", make_to_days},
    {"from_days", make_from_days},
    {"hour", make_hour},
    {"minute", make_minute},
    {"second", make_second},
    {"sec_to_time", make_sec_to_time},
    {"time_to_sec", make_time_to_sec},
    {"now", make_now},
    {"curdate", make_curdate},
    {"current_date", make_curdate},
    {"curtime", make_curtime},
    {"current_time", make_curtime},
    {"datepart", make_datepart},
    {"dayname", make_dayname},
    {"monthname", make_monthname},
    {"datename", make_datename},
    {"getdate", make_getdate},
    {"gettime", make_gettime},
    {"ifnull", make_ifnull},
    {"count_linked", make_count_linked},
    {"sum_linked", make_sum_linked},
    {"max_linked", make_max_linked},
    {"min_linked", make_min_linked},
    {"avg_linked", make_avg_linked},
};

// Adding or removing a row stops the build until this number is changed with it.
static_assert(std::size(kStandardFuncs) == 105, "the built-in function names");

// Listed so that IsStandardFactory can answer for these factories without making a node.
const FuncFactory kUserDefinedFactories[] = {make_user_defined_func_null,   make_user_defined_func_int,
                                             make_user_defined_func_double, make_user_defined_func_str,
                                             make_user_defined_func_datetime, make_user_defined_func_date,
                                             make_user_defined_func_time};

template <class Range, class Pred> bool AnyOf(const Range& range, Pred pred)
{
    for (const auto& item : range)
    {
        if (pred(item))
            return true;
    }
    return false;
}

// Whether the nodes the factory makes are built-in functions. Known factories are
// answered without making a node (a built-in whose class is still missing cannot
// make one); any other factory is asked through a probe node.
bool IsStandardFactory(const String& name, const FuncMap& map, FuncFactory factory)
{
    // Compares factories, so a built-in factory registered under another name is protected too: an
    // extra entry "mymod" for make_mod could not be unregistered.
    if (AnyOf(kStandardFuncs, [factory](const StandardFunc& item) { return item.factory == factory; }))
        return true;
    if (AnyOf(kUserDefinedFactories, [factory](FuncFactory item) { return item == factory; }))
        return false;
    // The name must be the one under which map holds this factory, as it is when UnRegisterFunc
    // calls. The probe is released on return, and a missing probe counts as not built in.
    const smart_ptr<ENode_Func> probe = CreateFunc(name, map);
    return probe && probe->get_IsStandard();
}

} // namespace

smart_ptr<ENode_Func> CreateFunc(const String& name, const FuncMap& map)
{
    const auto found = map.find(name);
    // An unknown name is not an error here: make_func takes the null as the sign to try the next
    // map.
    if (found == map.end())
        return smart_ptr<ENode_Func>();
    // A factory has to give a node or throw, because the result is used at once. The node is named
    // after the key stored in the map, not after the argument.
    smart_ptr<ENode_Func> node(found->second());
    node->put_NodeName(found->first);
    return node;
}

bool RegisterFunc(const String& name, FuncFactory factory, FuncMap& map)
{
    // emplace does not overwrite: registering "mod" a second time returns false and leaves the
    // first factory in place.
    return map.emplace(name, factory).second;
}

bool UnRegisterFunc(const String& name, FuncMap& map)
{
    const auto found = map.find(name);
    if (found == map.end())
        return false;
    // Checked before the erase, so a refused removal leaves the map as it was. The check takes the
    // map as const, which keeps the iterator valid for the erase below.
    if (IsStandardFactory(name, map, found->second))
        throw xUDFError(kErrMaskStandardFunc, name.c_str());
    map.erase(found);
    return true;
}

void register_standart_funcs()
{
    // The results are ignored, so a name already in the map keeps its earlier factory and running
    // this twice changes nothing.
    for (const StandardFunc& item : kStandardFuncs)
        RegisterFunc(String(item.name), item.factory, gFuncFactory);
}

uint32_t get_StandardFuncCount()
{
    return static_cast<uint32_t>(std::size(kStandardFuncs));
}

const char* get_StandardFuncName(uint32_t index)
{
    // The index is 0-based, and null past the end lets a caller loop until it sees null. The names
    // are string literals and must not be freed.
    return index < get_StandardFuncCount() ? kStandardFuncs[index].name : nullptr;
}

smart_ptr<ENode_Func> make_func(const char* name, const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_ENode>>>& args,
                                const smart_ptr<I_DatabaseEx>& database)
{
    String key(name);
    key.toLower();
    // The global map comes first, so a database function with the name of a registered built-in is
    // not reached. "MOD" is searched as "mod" in both maps.
    smart_ptr<ENode_Func> node = CreateFunc(key, gFuncFactory);
    if (!node && database)
    {
        // The database may have no function map, in which case the name stays unresolved and ends
        // in the error below.
        if (const FuncMap* userFuncs = database->get_FuncFactory())
            node = CreateFunc(key, *userFuncs);
    }
    // Reports the name as the caller wrote it, not the lowered key.
    if (!node)
        throw xMethodError(kErrBadName, name);
    // Done last, once the node is known to exist; if the arguments are refused with an exception,
    // the smart pointer lets go of the node.
    node->AssignArgs(args);
    return node;
}

} // namespace qmx
