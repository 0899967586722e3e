#include "engine/schema/tables/Record_Join.h"

#include <vector>

#include "base/errors/xException.h"
#include "base/object/InterfaceTypes.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "engine/expr/I_ENode.h"
#include "engine/schema/fields/I_Method.h"
#include "engine/schema/fields/Method_SQL.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrDataCorrupted = 0x99501; // ERR_INTERNAL_DATA_CORRUPTED
constexpr EValueAccess kAccessKeepPrevious = static_cast<EValueAccess>(2);

// A calculated column computed over the row: each field leaf of its expression
// reads the record the row holds for its own joined table (NULL where the row has
// none), and the expression is then evaluated outside any record.
void EvaluateOverRow(I_FieldEx& field, const uint32_t* row)
{
    const smart_ptr<I_Method> method = field.get_Method();
    if (!method)
        return;
    if (const auto* sql = dynamic_cast<const Method_SQL*>(method.get()))
        if (const smart_ptr<I_ENode>& tree = sql->get_Tree())
            tree->Set_JoinMixedFields_Values(row);
    method->Evaluate(0, field.get_Value(kAccessKeepPrevious));
}

} // namespace

void Record_Join::put_RecID(uint32_t recId)
{
    if (mJoinStorage)
        mJoinStorage->GoTo(recId);
    Record_Imp::put_RecID(recId);
}

void Record_Join::ReadRecord(const smart_ptr<FieldExArray>&)
{
    if (!mJoinStorage)
        return;
    const uint32_t width = mJoinStorage->get_ColumnCount();
    std::vector<uint32_t> row(width);
    if (width != 0)
        mJoinStorage->Read(row.data());
    for (uint16_t i = 1; i <= get_FieldCount(); ++i)
    {
        const smart_ptr<I_FieldEx> field = get_Field(i);
        const uint32_t column = field->get_JoinColumnIndex();
        if (column == 0)
        {
            if (field->get_IsMethod())
                EvaluateOverRow(*field, row.data());
            continue;
        }
        if (column > width)
            throw xInternalError(kErrDataCorrupted, field->get_Name().c_str());
        const uint32_t recId = row[column - 1];
        if (recId != 0)
            field->ReadValue(recId);
        else if (field->get_IsMethod() && field->get_Brother().get() == field.get())
            EvaluateOverRow(*field, row.data());
        else
            field->put_IsNull(true, kAccessKeepPrevious);
    }
}

} // namespace qmx
