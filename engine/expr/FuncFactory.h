// The function registry: maps from lower-case function names to factories of
// function nodes. gFuncFactory holds the built-in functions (filled once by
// register_standart_funcs at engine start-up, emptied at shut-down; read without a
// lock in between); each database keeps a map of the same form for the functions
// that CREATE FUNCTION registers.
#pragma once

#include <map>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"

namespace qmx
{

class ENode_Func;
class I_DatabaseEx;
class I_ENode;

// A new function node, reference count 0, no children, its display name and
// argument bounds set by its class.
using FuncFactory = ENode_Func* (*)();

// Ordered by String's less-than; keys are lower-case names.
class FuncMap : public std::map<String, FuncFactory>
{
};

extern FuncMap gFuncFactory;

// A new node from the factory of exactly that key, with its node name set to the
// key; none when the key is absent (the caller lower-cases).
smart_ptr<ENode_Func> CreateFunc(const String& name, const FuncMap& map);
// False, the map unchanged, when the name is already a key.
bool RegisterFunc(const String& name, FuncFactory factory, FuncMap& map);
// False when the name is absent. Throws xUDFError ERR_UDF_MASK_STANDARD_FUNCTION
// (0x94502) with the name, the map unchanged, for a built-in function.
bool UnRegisterFunc(const String& name, FuncMap& map);
// The 105 built-in names into gFuncFactory, in their fixed order.
void register_standart_funcs();
// The number of built-in names, and the i-th of them (0-based) in registration order.
uint32_t get_StandardFuncCount();
const char* get_StandardFuncName(uint32_t index);

// The node of the function called `name` (8-bit text, any case): a built-in one
// first, else one of the database's user-defined functions, with the arguments
// assigned. Throws xMethodError ERR_METHOD_BAD_NAME (0x9050E) with the name as
// written when neither has it, and the argument-count errors of AssignArgs.
smart_ptr<ENode_Func> make_func(const char* name, const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_ENode>>>& args,
                                const smart_ptr<I_DatabaseEx>& database);

} // namespace qmx
