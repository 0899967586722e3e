#include "engine/sql/datachange/InsertRow.h"

#include <algorithm>

#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "base/values/Value_string.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_Record.h"
#include "engine/sql/datachange/Node_Insert_Target.h"
#include "engine/sql/query/ENode_Const_Bind.h"

namespace qmx
{
namespace zsql
{

namespace
{

// A bound text into a text value, straight from its UTF-16 units: the result that
// AssignToValue gives, without the copy of the text it makes on the way. Answers
// false, having done nothing, for any other source (a NULL, empty or 8-bit text, a
// value of another kind).
bool AssignBoundText(I_Value& target, const Value_string* text)
{
    if (!text || text->get_IsSingleByte() || text->get_IsNull())
        return false;
    const uint32_t units = text->get_ByteLength() / 2;
    if (units == 0)
        return false;
    const UChar* first = reinterpret_cast<const UChar*>(text->begin());
    target.put_String(first, first + units);
    target.put_IsNull(false);
    return true;
}

// A bound number, date, time or date-time into a value of its own type: the
// number or encoding taken as it is, the result that AssignToValue gives through
// the 64-bit or double form of it. Answers false, having done nothing, for a NULL,
// a text or byte string, or another type.
bool AssignBoundFixed(I_Value& target, const I_Value& source)
{
    switch (source.get_Category())
    {
    case kCategorySigned:
    case kCategoryUnsigned:
    case kCategoryApproximate:
    case kCategoryDate:
    case kCategoryTime:
    case kCategoryDateTime:
        break;
    default:
        return false;
    }
    if (source.get_IsNull() || source.get_Type() != target.get_Type())
        return false;
    target.Assign(source);
    return true;
}

} // namespace

InsertRow::InsertRow(const smart_ptr<ValueRow>& row, const smart_ptr<FieldExArray>& columns)
    : mRow(row), mColumns(columns)
{
}

void InsertRow::Resolve(const I_TableEx& table)
{
    const I_Record* record = table.get_Record();
    if (record && &table == mTable && record == mRecord && record->get_FieldsVersion() == mFieldsVersion)
        return;
    mTargets.clear();
    mBlank.clear();
    mIdentity = nullptr;
    mTable = nullptr;
    const uint32_t count = mColumns ? mColumns->get_Count() : table.get_FieldCount();
    const uint32_t width = mRow ? mRow->get_Count() : 0;
    std::vector<const I_Field*> filled;
    for (uint32_t i = 1; i <= count && i <= width; ++i)
    {
        const smart_ptr<I_ENode>& value = mRow->get_ItemAt(i);
        if (!value || value->get_FuncType() == I_ENode::kFunc_Default)
            continue;
        smart_ptr<I_Field> field = mColumns ? smart_ptr<I_Field>(mColumns->get_ItemAt(i).get())
                                            : table.get_Field(static_cast<uint16_t>(i));
        filled.push_back(field.get());
        const bool blobLike = field && IsBlobLike(field->get_Type());
        mTargets.push_back({std::move(field), value, dynamic_cast<ENode_Const_Bind*>(value.get()), blobLike});
    }
    mIdentity = IdentityOf(filled);
    for (uint16_t i = 1; i <= table.get_FieldCount(); ++i)
    {
        smart_ptr<I_Field> field = table.get_Field(i);
        if (field && std::find(filled.begin(), filled.end(), field.get()) == filled.end())
            mBlank.push_back(std::move(field));
    }
    if (record)
    {
        mTable = &table;
        mRecord = record;
        mFieldsVersion = record->get_FieldsVersion();
    }
}

void InsertRow::Fill(const Target& target)
{
    I_Field& field = *target.field;
    if (target.blobLike)
    {
        RefuseNull(field, !WriteBlobData(field, *target.value));
        return;
    }
    const smart_ptr<I_Value> value = field.get_Value(kAccessPlain);
    if (target.bound && value)
    {
        // Neither gives a NULL, so the NOT NULL rule has nothing to refuse.
        if (value->get_Category() == kCategoryString ? AssignBoundText(*value, target.bound->get_BoundText())
                                                      : AssignBoundFixed(*value, *target.bound->CurrentValue()))
            return;
    }
    AssignToColumn(field, value, target.value);
    RefuseNull(field, target.value->is_null());
}

void InsertRow::Insert(I_TableEx& table, bool isAnyBLOB)
{
    Resolve(table);
    // Every target takes its whole value and null state from its node, so only the
    // fields left blank need blanking; with a BLOB-like target the previous values
    // are kept, as the table's blank of every field keeps them.
    if (isAnyBLOB)
        table.SetBlank(kAccessKeepPrevious);
    else
        for (const smart_ptr<I_Field>& field : mBlank)
            field->SetBlank(kAccessPlain);
    for (const Target& target : mTargets)
        Fill(target);
    for (const smart_ptr<I_Field>& field : mBlank)
        RefuseBlank(*field);
    table.AddRecordAt(GivenRecID(mIdentity));
}

} // namespace zsql
} // namespace qmx
