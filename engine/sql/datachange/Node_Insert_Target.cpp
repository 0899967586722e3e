/*
 * Ties a data-changing statement to the table or view it names, and holds the checks and writes
 * its columns go through. Resolve fills mTable or mView, and CheckStillThere and
 * RunInsteadOfTrigger read them later, so it has to run first. The column functions work on the
 * fields handed to them; the one piece of state they share is the identity switch that GivenRecID
 * reads. A refused name, value or field leaves by an exception.
 */
#include "engine/sql/datachange/Node_Insert_Target.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/object/I_Field.h"
#include "base/object/I_TypedFields.h"
#include "base/text/Converters.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/AssignToValue.h"
#include "engine/expr/ENode_Str.h"
#include "engine/expr/FindTableEx.h"
#include "engine/expr/I_ENode.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_Goods.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/frontend/xDataSQLError.h"
#include "engine/sql/query/ENode_Const_Bind.h"
#include "engine/sql/query/GetTableOrView.h"

namespace qmx
{
namespace zsql
{

namespace
{
constexpr uint32_t kErrAmbiguousIdentifier = 0x51508; // ERR_DATABASE_AMBIGUOUS_IDENTIFIER
constexpr uint32_t kErrTableNotFound = 0x70503;       // ERR_TABLE_NOT_FOUND
constexpr uint32_t kErrViewReadOnly = 0x88506;        // ERR_VIEW_READONLY
constexpr uint32_t kErrConvertNotAllowed = 0x22501;   // ERR_CONVERT_NOT_ALLOWED
constexpr uint32_t kErrNotNullViolation = 0x23501;    // ERR_CONSTRAINT_NOT_NULL_VIOLATION
constexpr uint32_t kErrDateNotMatchFormat = 0x62501;     // ERR_DATE_VALUE_NOT_MATCH_FORMAT
constexpr uint32_t kErrTimeNotMatchFormat = 0x62503;     // ERR_TIME_VALUE_NOT_MATCH_FORMAT
constexpr uint32_t kErrDateTimeNotMatchFormat = 0x62505; // ERR_DATETIME_VALUE_NOT_MATCH_FORMAT
constexpr uint32_t kErrDateWrongNumbers = 0x62502;       // ERR_DATE_VALUE_HAVE_WRONG_NUMBERS
constexpr uint32_t kErrTimeWrongNumbers = 0x62504;       // ERR_TIME_VALUE_HAVE_WRONG_NUMBERS
constexpr uint32_t kErrDateTimeWrongNumbers = 0x62506;   // ERR_DATETIME_VALUE_HAVE_WRONG_NUMBERS

smart_ptr<I_View> FindView(const SqlEnvironment& environment, const String& name)
{
    // Resolve asks for a view under table names too, so finding none is an ordinary outcome and
    // the lookup stays quiet.
    WarningsOff quiet;
    return environment.mDatabase ? environment.mDatabase->get_View(name) : nullptr;
}

// Whether the tables hold that very table under the name. A database keeps its
// table names unique (letter case ignored), so that is the table listed bearing
// the name, and no other table's name need be compared.
bool HoldsUnderName(const smart_ptr<TableExArray>& tables, const I_TableEx& table, const String& name)
{
    const uint32_t count = tables ? tables->get_Count() : 0;
    for (uint32_t i = 1; i <= count; ++i)
    {
        // The object itself is sought first and its name compared afterwards, so a table still
        // listed but renamed since preparation answers false.
        if (tables->get_ItemAt(i).get() == &table)
        {
            const String& own = table.get_Name();
            // Equal code units settle the match at once; caseCompare is needed only when the
            // spelling differs, as with Orders and orders.
            return own.sameUnits(name) || own.caseCompare(name) == 0;
        }
    }
    return false;
}

} // namespace

void DataChangeTarget::Resolve(SqlEnvironment& environment)
{
    // The view's query serves only as a sign that the name is a view; it is released when the
    // method ends.
    smart_ptr<Node_QueryExpr> viewQuery;
    GetTableOrView(environment, mName, mTable, viewQuery);
    mView = FindView(environment, mName);
    if (mTable && mView)
        throw xDBError(kErrAmbiguousIdentifier, mName.c_str());
    // Either sign is enough: a view whose query was found counts as one even when FindView gave no
    // object.
    mIsView = viewQuery || mView;
    if (!mIsView && !mTable)
        throw xTableError(kErrTableNotFound, mName.c_str());
    if (mView)
    {
        I_Goods* goods = static_cast<I_Goods*>(mView->QueryInterface(IID_I_Goods));
        SqlEnvironment::UsedObjectList& used = *environment.mUsedObjects;
        // Positions count from 1 and FindIndex gives 0 for an object not listed, so preparing the
        // statement again does not add the view twice.
        if (goods && used.FindIndex(goods) == 0)
            used.AddItem(goods);
    }
}

void DataChangeTarget::CheckStillThere(SqlEnvironment& environment) const
{
    if (!environment.mDatabase)
        return;
    // Stays true for a view known only by its query, since then there is neither a table nor a
    // view object to compare.
    bool there = true;
    if (mTable)
        there = HoldsUnderName(environment.mDatabase->get_Tables(), *mTable, mName);
    else if (mView)
        there = FindView(environment, mName) == mView;
    if (!there)
        throw xTableError(kErrTableNotFound, mName.c_str());
}

void DataChangeTarget::RunInsteadOfTrigger(ETriggerEvent event) const
{
    // A target without a view object ends in the same refusal as a view without a trigger for the
    // event.
    const smart_ptr<I_Trigger> trigger = mView ? mView->get_Trigger(event) : nullptr;
    if (!trigger)
        throw xViewError(kErrViewReadOnly, mName.c_str());
    trigger->Execute(0);
}

void RefuseNull(const I_Field& field, bool isNull)
{
    if (!isNull || field.get_Nullable())
        return;
    const smart_ptr<I_Table> table = field.get_Table();
    throw xConstraintError(kErrNotNullViolation, field.get_Name().c_str(), table ? table->get_Name().c_str() : u"");
}

void AssignToColumn(const I_Field& field, const smart_ptr<I_Value>& value, const smart_ptr<I_ENode>& node)
{
    try
    {
        AssignToValue(value, node, 0);
    }
    catch (const xValueError& error)
    {
        // Two groups of codes get the column added: wrong numbers and a format that does not
        // match. Any other error goes on unchanged through the bare throw.
        const uint32_t code = error.get_ErrorCode();
        const bool wrongNumbers =
            code == kErrDateWrongNumbers || code == kErrTimeWrongNumbers || code == kErrDateTimeWrongNumbers;
        if (!wrongNumbers && code != kErrDateNotMatchFormat && code != kErrTimeNotMatchFormat &&
            code != kErrDateTimeNotMatchFormat)
            throw;
        // The column goes after the last parameter: the text itself where the numbers
        // are wrong, the form expected where the text does not fit it.
        const smart_ptr<I_Table> table = field.get_Table();
        // With the text 25:61 meant for field Start of table Shift, wrong numbers turn parameter 1
        // into "25:61 (column Shift.Start)". A format error keeps parameters 1 and 2 and extends
        // the third.
        String where = error.get_Param(wrongNumbers ? 1 : 3);
        where += u" (column ";
        if (table)
        {
            where += table->get_Name();
            where += u".";
        }
        where += field.get_Name();
        where += u")";
        if (wrongNumbers)
            throw xValueError(code, where.c_str());
        throw xValueError(code, error.get_Param(1).c_str(), error.get_Param(2).c_str(), where.c_str());
    }
}

void RefuseBlank(const I_Field& field)
{
    // Any one of the four properties lets the blank field pass; RefuseNull is told true because no
    // value was given at all.
    if (!field.get_Nullable() && !field.get_DefaultValue() && !field.get_Identity() && !field.get_IsMethod())
        RefuseNull(field, true);
}

void RefuseUnfilled(const I_TableEx& table, const std::vector<const I_Field*>& filled)
{
    for (uint16_t i = 1; i <= table.get_FieldCount(); ++i)
    {
        const smart_ptr<I_Field> field = table.get_Field(i);
        // Fields are matched by address, so the filled list must hold the field objects of this
        // same table.
        if (field && std::find(filled.begin(), filled.end(), field.get()) == filled.end())
            RefuseBlank(*field);
    }
}

const I_Field* IdentityOf(const std::vector<const I_Field*>& filled)
{
    // Null entries are passed over, and the first identity field found is the answer.
    for (const I_Field* field : filled)
        if (field && field->get_Identity())
            return field;
    return nullptr;
}

bool gInsertKeepsGivenIdentity = false;

uint32_t GivenRecID(const I_Field* identity)
{
    // A null value here covers three cases, the switch being off, no identity field and a field
    // without a value, and all of them give id 0.
    const smart_ptr<I_Value> value = gInsertKeepsGivenIdentity && identity ? identity->get_Value() : nullptr;
    return value && !value->get_IsNull() ? value->get_ULong() : 0;
}

bool IsBlobLike(uint32_t type)
{
    return type == kTypeBLOB || type == kTypePicture || type == kTypeSound || type == kTypeMovie;
}

bool WriteBlobData(I_Field& field, I_ENode& value)
{
    // Asked before the value is evaluated, so a field without BLOB storage is refused even for
    // NULL.
    I_FldBlob* blob = static_cast<I_FldBlob*>(field.QueryInterface(IID_I_FldBlob));
    if (!blob)
        throw xDataSQLError(kErrConvertNotAllowed);
    const ENode_Str* literal = dynamic_cast<const ENode_Str*>(&value);
    if (literal && literal->get_IsBinary())
    {
        // str_val writes the bytes without a terminator when the limit exceeds
        // their count; the buffer keeps room for one all the same.
        const int32_t length = value.max_length(0);
        const uint32_t count = length > 0 ? static_cast<uint32_t>(length) : 0;
        // Counted in 16-bit units: 5 bytes give 5 / 2 + 2 = 4 units, or 8 bytes, while the limit
        // passed below is 6.
        std::vector<UChar> buffer(count / 2 + 2, 0);
        value.str_val(0, buffer.data(), static_cast<int32_t>(count) + 1);
        if (value.is_null())
            return false;
        blob->WriteData(reinterpret_cast<const char*>(buffer.data()), count);
        return true;
    }
    // A bound byte string is written as it is: its text form would read the bytes
    // as text and replace every byte that is no valid UTF-8.
    if (dynamic_cast<const ENode_Const_Bind*>(&value))
    {
        const smart_ptr<I_Value> bound = value.toValue();
        if (bound && bound->get_Category() == kCategoryBinary)
        {
            // NULL leaves the field unwritten, whereas a value without bytes is written with
            // length 0 and answers true, so empty data and NULL stay distinct.
            if (bound->get_IsNull())
                return false;
            const uint8_t* bytes = bound->begin();
            blob->WriteData(bytes ? reinterpret_cast<const char*>(bytes) : "", bytes ? bound->get_Length() : 0);
            return true;
        }
    }
    // The string that str_val returns belongs to the caller, and the unique_ptr frees it on each
    // way out.
    const std::unique_ptr<String> text(value.str_val(0, -1));
    if (value.is_null() || !text)
        return false;
    // The length written is that of the encoded text, not of the UTF-16 string: é is one unit
    // there but two bytes in UTF-8.
    StFromUTF16 bytes(*text, "UTF-8");
    blob->WriteData(bytes.c_str() ? bytes.c_str() : "", static_cast<uint32_t>(bytes.length()));
    return true;
}

} // namespace zsql
} // namespace qmx
