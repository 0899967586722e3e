/*
 * Evaluates functions over the records that a link connects to a given record: their count, or the
 * sum, minimum, maximum or average of one of their fields. Preparation turns the arguments into a
 * start table, a link with the table at its other end, a field of that table, and a direction.
 * These are kept in the node, and every later read uses them to ask the link for the linked
 * records. The value functions then read the field node once per linked record and skip NULLs.
 * Reads depend on this preparation; without a link they yield 0 for the count and NULL for the
 * others.
 */
#include "engine/expr/functions/ENode_Link_Aggregate.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "base/errors/xException.h"
#include "base/object/I_Link.h"
#include "base/sets/ArraySet.h"
#include "base/sets/SetIterator.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/ENode_Link.h"
#include "engine/expr/Environment.h"
#include "engine/expr/FindTableEx.h"
#include "engine/expr/functions/ENode_Func_Oper.h"
#include "engine/expr/functions/NumberTexts.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrWrongParamValue = 0x9050B;   // ERR_METHOD_WRONG_PARAM_VALUE
constexpr uint32_t kErrParamsTooFew = 0x9050C;      // ERR_METHOD_PARAMS_TOO_FEW
constexpr uint32_t kErrParamsTooMuch = 0x9050D;     // ERR_METHOD_PARAMS_TOO_MUCH
constexpr uint32_t kErrTableNotFound = 0x70503;     // ERR_TABLE_NOT_FOUND
constexpr uint32_t kErrFieldNotFound = 0x8050B;     // ERR_FIELD_NOT_FOUND
constexpr uint32_t kErrLinkNotFound = 0x81502;      // ERR_LINK_NOT_FOUND
constexpr uint32_t kErrLinkWrongTable = 0x81505;    // ERR_LINK_WRONG_TABLE
constexpr uint32_t kErrIdentifierNotFound = 0x51500; // ERR_DB_IDENTIFIER_NOT_FOUND

// The argument as a bare name, none when it is another node.
ENode_Field_Desc* NameNode(I_ENode* argument)
{
    ENode_Field_Desc* name = dynamic_cast<ENode_Field_Desc*>(argument);
    return name && !name->get_FieldName().empty() ? name : nullptr;
}

String TextOf(const std::string& utf8)
{
    return String(utf8.c_str());
}

// Whether the text equals the word, ASCII letters compared without case.
bool SameWord(const std::string& text, const char* word)
{
    const size_t length = std::strlen(word);
    if (text.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        // Only the text is raised to capitals, so the word passed in must already be in capitals:
        // "toChild" matches "TOCHILD", but no text would match a word given as "toChild".
        const char a = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
        if (a != word[i])
            return false;
    }
    return true;
}

I_TableEx* TableNamed(Environment* environment, const String& name)
{
    // A missing environment or database counts as a table that is not found. PreprocessFirstParam
    // relies on this: it throws on null before it uses the environment itself.
    if (!environment || !environment->mDatabase)
        return nullptr;
    return FindTableEx(environment->mDatabase->get_Tables(), name).get();
}

bool SameTable(const smart_ptr<I_Table>& table, const I_TableEx* tableEx)
{
    // Tables are compared by identity, not by name. The cast brings both pointers to the same base
    // type before the comparison.
    return table && tableEx && table.get() == static_cast<const I_Table*>(tableEx);
}

} // namespace

// The base

smart_ptr<I_Link> ENode_Link_Aggregate::get_Link() const
{
    return smart_ptr<I_Link>(mLink);
}

smart_ptr<SetIterator> ENode_Link_Aggregate::SelectLinked(uint32_t recId) const
{
    if (!mLink)
        return smart_ptr<SetIterator>();
    const smart_ptr<ArraySet> linked =
        mLink->FindLinked(recId, smart_ptr<const I_Table>(mTableA), smart_ptr<const I_Table>(mTableB), mDirection);
    // Callers get an empty pointer both when there is no link and when the link returns no set, so
    // one test covers both cases.
    return linked ? linked->get_Iterator() : smart_ptr<SetIterator>();
}

void ENode_Link_Aggregate::ThrowWrongParam(uint32_t index) const
{
    throw xMethodError(kErrWrongParamValue, get_NodeName(), std::to_string(index).c_str());
}

void ENode_Link_Aggregate::CheckCount() const
{
    // The bounds come from InitInfo: 2 to 3 arguments for the count, 3 to 4 for the value
    // functions. The check runs before the arguments are fetched by position.
    if (get_ChildCount() < get_MinArgs())
        throw xMethodError(kErrParamsTooFew, get_NodeName(), std::to_string(get_MinArgs()).c_str());
    if (get_ChildCount() > get_MaxArgs())
        throw xMethodError(kErrParamsTooMuch, get_NodeName(), std::to_string(get_MaxArgs()).c_str());
}

void ENode_Link_Aggregate::PreprocessFirstParam(Environment* environment)
{
    const ENode_Field_Desc* name = NameNode(ChildAt(1));
    // The table must be given as a plain name; a qualified name such as a.b is refused like any
    // other expression.
    if (!name || !name->get_TableQualifier().empty())
        ThrowWrongParam(1);
    const String tableName = TextOf(name->get_FieldName());
    mTableA = TableNamed(environment, tableName);
    if (!mTableA)
        throw xTableError(kErrTableNotFound, tableName.c_str());
    // The position of the start table in the scope counts from 1, and 0 means it is not there. The
    // loop does not stop at a match, so if the table is listed at 1 and 3, the index becomes 3.
    mJoinColumnIndex = 0;
    const smart_ptr<Environment::TableList> inScope = environment->mTables;
    for (uint32_t i = 1, count = inScope ? inScope->get_Count() : 0; i <= count; ++i)
    {
        const smart_ptr<TableOrAlias>& entry = inScope->get_ItemAt(i);
        if (entry && entry->get_Table().get() == mTableA)
            mJoinColumnIndex = i;
    }
}

void ENode_Link_Aggregate::PreprocessSecondParam(Environment* environment)
{
    smart_ptr<I_ENode> argument = get_Child(2);
    // A name resolves to a link node; a link node given as it is needs nothing.
    if (!dynamic_cast<const ENode_Link*>(argument.get()))
    {
        if (const smart_ptr<I_ENode> replacement = argument->Preprocess(environment))
            argument = replacement;
    }
    const ENode_Link* linkNode = dynamic_cast<const ENode_Link*>(argument.get());
    if (!linkNode)
        ThrowWrongParam(2);
    // The resolved link node takes the place of the name, so preparing again finds a link node in
    // this slot and skips the resolution above.
    ReplaceChild(2, argument);
    const smart_ptr<I_Link> link = linkNode->get_Link();
    if (!link)
        throw xLinkError(kErrLinkNotFound, "<UNKNOWN>");
    mLink = link.get();
    const smart_ptr<I_Table> first = link->get_Table(1);
    const smart_ptr<I_Table> second = link->get_Table(2);
    // The other end of the link is the table to read from. If the start table is the link's second
    // table, the first is chosen, and the reverse. For a link from a table to itself the first
    // test holds, and both ends are the same table.
    const smart_ptr<I_Table> other = SameTable(first, mTableA) ? second : SameTable(second, mTableA) ? first : nullptr;
    mTableB = other ? dynamic_cast<I_TableEx*>(other.get()) : nullptr;
    // Reached when the start table is at neither end of the link, or when the other end is not an
    // I_TableEx.
    if (!mTableB)
        throw xLinkError(kErrLinkWrongTable, mTableA->get_Name().c_str(), link->get_LinkName().c_str());
}

void ENode_Link_Aggregate::PreprocessThirdParam(Environment* environment)
{
    ENode_Field_Desc* name = NameNode(ChildAt(3));
    if (!name)
        ThrowWrongParam(3);
    // Holds a reference while the name is being resolved, because the error below still reads the
    // field name from it.
    const smart_ptr<I_ENode> keep(name);
    smart_ptr<I_ENode> resolved;
    if (!name->get_TableQualifier().empty())
    {
        const String qualifier = TextOf(name->get_TableQualifier());
        I_TableEx* table = TableNamed(environment, qualifier);
        if (!table)
            throw xTableError(kErrTableNotFound, qualifier.c_str());
        // A qualifier may only name the table at the far end of the link, even if the other table
        // it names exists in the database.
        if (table != mTableB)
            throw xLinkError(kErrLinkWrongTable, qualifier.c_str(), mLink->get_LinkName().c_str());
        // A result other than 0 means the linked table is already in scope, so the name can be
        // resolved in the environment as it is.
        if (FindTable(environment->mTables, smart_ptr<I_Table>(mTableB)) != 0)
            resolved = name->Preprocess(environment);
        else
        {
            // The linked table joins a copy of the scope for this one name.
            Environment withLinked(*environment);
            // A new list is built because the copied environment still shares the caller's list;
            // adding to that one would leave the linked table visible to the rest of the
            // expression.
            smart_ptr<Environment::TableList> tables(new Environment::TableList(4, true));
            for (uint32_t i = 1, count = environment->mTables ? environment->mTables->get_Count() : 0; i <= count; ++i)
                tables->AddItem(environment->mTables->get_ItemAt(i));
            tables->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_TableEx>(mTableB))));
            withLinked.mTables = tables;
            resolved = name->Preprocess(&withLinked);
        }
    }
    else
    {
        // An unqualified name is looked up in the linked table alone, so a field of the same name
        // in another table of the scope cannot be picked.
        try
        {
            resolved = name->PreprocessLite(smart_ptr<I_Table>(mTableB));
        }
        catch (const xException& error)
        {
            // Only the "identifier not found" error is swallowed. It leaves the result empty, and
            // the check below then reports it as a missing field; other errors pass on unchanged.
            if (error.get_ErrorCode() != kErrIdentifierNotFound)
                throw;
        }
    }
    // The name must lead to a real field. An empty result and a node without a field end in the
    // same error.
    const ENode_Field* field = FieldLeafOf(resolved.get());
    if (!field || !field->get_Field())
        throw xFieldError(kErrFieldNotFound, TextOf(name->get_FieldName()).c_str());
    // The replacement must come before the result type is set, since the type is read from the
    // child in slot 3.
    ReplaceChild(3, resolved);
    SetResultType_BasedOnThirdParam();
}

void ENode_Link_Aggregate::PreprocessDirection(uint32_t index, uint32_t notNameReport)
{
    const ENode_Field_Desc* name = NameNode(ChildAt(index));
    if (!name)
        ThrowWrongParam(notNameReport);
    // The word must stand without a qualifier: T.TOCHILD is refused, while tochild in any case
    // selects direction 0, which is also the default.
    if (name->get_TableQualifier().empty() && SameWord(name->get_FieldName(), "TOCHILD"))
        mDirection = static_cast<ERecursionDirection>(0);
    else if (name->get_TableQualifier().empty() && SameWord(name->get_FieldName(), "TOPARENT"))
        mDirection = static_cast<ERecursionDirection>(1);
    else
        ThrowWrongParam(4);
}

void ENode_Link_Aggregate::SetResultType_BasedOnThirdParam()
{
    const ENode_Field* leaf = FieldLeafOf(ChildAt(3));
    // Type 0 stands for "no field yet" and falls through to kResult_Unknown, so this can also be
    // called before the third argument is resolved. For example, type 12 gives a double, 20 a
    // string and 14 an unknown result.
    const uint32_t type = leaf && leaf->get_Field() ? leaf->get_Field()->get_Type() : 0;
    if ((type >= 1 && type <= 11) || (type >= 16 && type <= 18) || (type >= 28 && type <= 30))
        mResultType = kResult_Int;
    else if (type == 12 || type == 13)
        mResultType = kResult_Double;
    else if (type == 19 || type == 20 || type == 24)
        mResultType = kResult_String;
    else
        mResultType = kResult_Unknown;
}

smart_ptr<I_ENode> ENode_Link_Aggregate::Preprocess(Environment* environment)
{
    CheckCount();
    // The direction is reset at each preparation, because it is only set again when the optional
    // last argument is present.
    mDirection = static_cast<ERecursionDirection>(0);
    // The order is fixed: the first step finds the start table, the second needs it to choose the
    // far end of the link, and the third looks for the field in that far table.
    PreprocessFirstParam(environment);
    PreprocessSecondParam(environment);
    PreprocessThirdParam(environment);
    if (get_ChildCount() >= 4)
        PreprocessDirection(4, 4);
    return smart_ptr<I_ENode>();
}

// count_linked

ENode_Link_Count::ENode_Link_Count()
{
    InitInfo("Count_Linked", 2, 3);
}

int32_t ENode_Link_Count::long_val(uint32_t recId)
{
    return static_cast<int32_t>(llong_val(recId));
}

int64_t ENode_Link_Count::llong_val(uint32_t recId)
{
    // A count is never NULL: a record without linked records, or a node without a link, gives 0.
    mIsNull = false;
    if (!mLink)
        return 0;
    // The count passes through 32 bits here, so the integer accessors and double_val all report
    // the same number.
    return static_cast<int32_t>(
        mLink->CountLinked(recId, smart_ptr<const I_Table>(mTableA), smart_ptr<const I_Table>(mTableB), mDirection));
}

double ENode_Link_Count::double_val(uint32_t recId)
{
    return static_cast<double>(llong_val(recId));
}

smart_ptr<I_ENode> ENode_Link_Count::Preprocess(Environment* environment)
{
    CheckCount();
    mDirection = static_cast<ERecursionDirection>(0);
    PreprocessFirstParam(environment);
    PreprocessSecondParam(environment);
    // There is no field argument, so the direction moves up to slot 3 and the third step of the
    // base preparation is left out.
    if (get_ChildCount() >= 3)
        PreprocessDirection(3, 3);
    return smart_ptr<I_ENode>();
}

void ENode_Link_Count::SetResultType()
{
    // A count is an integer whatever the link connects, so no argument is consulted.
    mResultType = kResult_Int;
}

// The value aggregates

namespace
{

// Integer arithmetic wraps; doubles add as doubles.
template <class T> T WrappingAdd(T a, T b)
{
    if constexpr (std::is_floating_point_v<T>)
        return a + b;
    else
    {
        using Unsigned = std::make_unsigned_t<T>;
        // Signed overflow is undefined in C++, so the sum is formed in the unsigned type. For
        // int32_t, 2147483647 + 1 becomes -2147483648.
        return static_cast<T>(static_cast<Unsigned>(a) + static_cast<Unsigned>(b));
    }
}

// Whether the candidate replaces the kept value.
template <class A, class T> bool Replaces(const T& kept, const T& candidate)
{
    // Both comparisons are strict, so a value equal to the kept one does not replace it.
    if constexpr (std::is_same_v<A, LinkMin>)
        return candidate < kept;
    else
        return kept < candidate;
}

} // namespace

template <class A> ENode_Link_Value<A>::ENode_Link_Value()
{
    InitInfo(A::kName, 3, 4);
}

template <class A> template <class T> T ENode_Link_Value<A>::Aggregate(uint32_t recId)
{
    // The flag doubles as the "nothing taken yet" state of the loop. It stays true when there are
    // no linked records or all their values are NULL, and the result is then NULL, not 0.
    mIsNull = true;
    I_ENode* field = get_ChildCount() >= 3 ? ChildAt(3) : nullptr;
    const smart_ptr<SetIterator> linked = field ? SelectLinked(recId) : smart_ptr<SetIterator>();
    if (!linked)
        return 0;
    T result = 0;
    // The count has the type of the result, so the average is divided in that type. The values 4,
    // NULL and 7 give 11 / 2, which is 5 for the integer types and 5.5 for double.
    T count = 0;
    for (bool more = linked->First(); more; more = linked->Next())
    {
        // The value must be read before the null flag is tested, since the flag belongs to the
        // field node's latest read.
        const T value = oper_detail::ValueOf<T>(*field, **linked);
        if (field->is_null())
            continue;
        // The first value that is not NULL is taken as it is. Comparing it with the initial 0
        // would give a minimum of 0 for the values 5 and 3.
        if (mIsNull)
            result = value;
        else if constexpr (std::is_same_v<A, LinkSum> || std::is_same_v<A, LinkAvg>)
            result = WrappingAdd(result, value);
        else if (Replaces<A>(result, value))
            result = value;
        mIsNull = false;
        ++count;
    }
    if constexpr (std::is_same_v<A, LinkAvg>)
    {
        // A cleared null flag means that at least one value was counted, so the divisor is not 0.
        if (!mIsNull)
            result /= count;
    }
    return mIsNull ? 0 : result;
}

template <class A> int32_t ENode_Link_Value<A>::long_val(uint32_t recId)
{
    // Each numeric accessor aggregates anew in its own type instead of converting another one's
    // result: the average of 1 and 2 is 1 here and 1.5 in double_val.
    return Aggregate<int32_t>(recId);
}

template <class A> int64_t ENode_Link_Value<A>::llong_val(uint32_t recId)
{
    return Aggregate<int64_t>(recId);
}

template <class A> double ENode_Link_Value<A>::double_val(uint32_t recId)
{
    return Aggregate<double>(recId);
}

template <class A> UChar* ENode_Link_Value<A>::str_val(uint32_t recId, UChar* buffer, int32_t limit)
{
    // Sums and averages are computed as doubles and then written as text; minimum and maximum
    // compare the field's texts themselves, so they take the other branch.
    if constexpr (std::is_same_v<A, LinkSum> || std::is_same_v<A, LinkAvg>)
    {
        const double value = double_val(recId);
        return buffer ? WriteDoubleText(value, buffer, limit) : nullptr;
    }
    else
    {
        const std::unique_ptr<String> text(str_val(recId, -1));
        if (!text || !buffer)
            return buffer;
        // With room for 0 units not even the terminator fits, so nothing is written.
        if (limit == 0)
            return buffer;
        int32_t units = text->length();
        // The limit includes the terminator. With limit 4 the text "abcdef" is cut to 3 units, the
        // zero goes to index 3, and buffer + 3 is returned. A negative limit copies the whole
        // text.
        if (limit > 0)
            units = std::min(units, limit - 1);
        std::memcpy(buffer, text->getBuffer(), static_cast<size_t>(units) * sizeof(UChar));
        buffer[units] = 0;
        return buffer + units;
    }
}

template <class A> String* ENode_Link_Value<A>::str_val(uint32_t recId, int32_t limit)
{
    if constexpr (std::is_same_v<A, LinkSum> || std::is_same_v<A, LinkAvg>)
    {
        // The unique_ptr frees the text if reading the aggregate throws; release then hands it to
        // the caller, who must delete it.
        std::unique_ptr<String> text(new String);
        text->setDouble(double_val(recId));
        return text.release();
    }
    else
    {
        mIsNull = true;
        I_ENode* field = get_ChildCount() >= 3 ? ChildAt(3) : nullptr;
        const smart_ptr<SetIterator> linked = field ? SelectLinked(recId) : smart_ptr<SetIterator>();
        if (!linked)
            return nullptr;
        std::unique_ptr<String> kept;
        for (bool more = linked->First(); more; more = linked->Next())
        {
            // Each candidate is owned here, so a text that is skipped or loses the comparison is
            // freed at the end of its round.
            std::unique_ptr<String> candidate(field->str_val(**linked, limit));
            if (!candidate || field->is_null())
                continue;
            // The first text is kept without a comparison. After that only a strictly smaller or
            // strictly greater one replaces it, so of equal texts the earliest stays.
            const bool replace = !kept || (std::is_same_v<A, LinkMin> ? kept->compare(*candidate) > 0
                                                                      : *kept < *candidate);
            if (replace)
                kept = std::move(candidate);
        }
        // Nothing kept means that no linked record had a text; the returned pointer is then null
        // and agrees with the flag.
        mIsNull = !kept;
        return kept.release();
    }
}

template <class A> void ENode_Link_Value<A>::SetResultType()
{
    // The result has the type class of the field, for averages too: the average of an integer
    // field is declared as an integer.
    SetResultType_BasedOnThirdParam();
}

// The member bodies are defined in this source file, so other files can link only to the variants
// instantiated here. A new aggregate kind needs its own line.
template class ENode_Link_Value<LinkSum>;
template class ENode_Link_Value<LinkMin>;
template class ENode_Link_Value<LinkMax>;
template class ENode_Link_Value<LinkAvg>;

} // namespace qmx
