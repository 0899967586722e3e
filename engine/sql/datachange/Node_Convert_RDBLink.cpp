/*
 * Prepares and runs the conversion of a key and pointer relation into an ObjectPtr field.
 * Preparation turns the three column references into fields and checks the last one's type;
 * execution works on those stored fields alone, so PreprocessSql has to succeed before ExecuteSql
 * is called. The column members are not replaced by their prepared forms, and Dump prints from
 * them.
 */
#include "engine/sql/datachange/Node_Convert_RDBLink.h"

#include "base/io/I_Stream.h"
#include "base/object/I_Field.h"
#include "base/object/I_TypedFields.h"
#include "base/object/InterfaceIds.h"
#include "base/text/String.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/I_ENode.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrFieldWrongType = 0x8050A;     // ERR_FIELD_WRONG_TYPE
constexpr uint32_t kErrIdentifierNotFound = 0x51500; // ERR_DB_IDENTIFIER_NOT_FOUND
constexpr uint16_t kQueryFlagSchemaChanged = 1;

} // namespace

Node_Convert_RDBLink::Node_Convert_RDBLink(const smart_ptr<I_ENode>& key, const smart_ptr<I_ENode>& pointer,
                                           const smart_ptr<I_ENode>& objectPtr)
    : mKeyColumn(key), mPointerColumn(pointer), mObjectPtrColumn(objectPtr)
{
}

void Node_Convert_RDBLink::Dump(I_OStream& stream)
{
    print(stream, "Convert_RDBLink");
    stream.IndentRight();
    stream.IndentRight();
    for (const smart_ptr<I_ENode>* column : {&mKeyColumn, &mPointerColumn, &mObjectPtrColumn})
        print(stream, smart_ptr<I_Node>(column->get()));
    stream.IndentLeft();
    stream.IndentLeft();
}

smart_ptr<I_Field> Node_Convert_RDBLink::Field_Preprocess(const smart_ptr<I_ENode>& column,
                                                          SqlEnvironment& environment)
{
    // A null result means that there is no replacement node, and the original column is used. The
    // resolved node is needed just long enough to take its field.
    smart_ptr<I_ENode> resolved = column->Preprocess(&environment);
    if (!resolved)
        resolved = column;
    const auto* leaf = FieldLeafOf(resolved.get());
    if (!leaf || !leaf->get_Field())
    {
        // The column's own text goes into the error. The unique_ptr frees the string that str_val
        // returns, and a null string is passed on as null.
        const std::unique_ptr<String> text(column->str_val(0, -1));
        throw xDBError(kErrIdentifierNotFound, text ? text->c_str() : nullptr);
    }
    return smart_ptr<I_Field>(leaf->get_Field());
}

void Node_Convert_RDBLink::PreprocessSql(SqlEnvironment& environment)
{
    mKeyField = Field_Preprocess(mKeyColumn, environment);
    mPointerField = Field_Preprocess(mPointerColumn, environment);
    mObjectPtrField = Field_Preprocess(mObjectPtrColumn, environment);
    // Testing the interface here lets ExecuteSql use the queried pointer without a null check.
    if (!mObjectPtrField->QueryInterface(IID_I_FldObjectPtr))
        throw xFieldError(kErrFieldWrongType, mObjectPtrField->get_Name().c_str(),
                          mObjectPtrField->get_TypeString("en_US").c_str());
}

void Node_Convert_RDBLink::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    auto* objectPtr = static_cast<I_FldObjectPtr*>(mObjectPtrField->QueryInterface(IID_I_FldObjectPtr));
    objectPtr->ConvertFromRDB(mKeyField, mPointerField);
    // ORed in after the conversion has returned, so flags set earlier survive (4 becomes 5) and a
    // conversion that throws leaves them unchanged.
    environment.mQueryFlags |= kQueryFlagSchemaChanged;
}

smart_ptr<SqlNode> make_convertRDBLink(const smart_ptr<I_ENode>& first, const smart_ptr<I_ENode>& second,
                                       const smart_ptr<I_ENode>& target)
{
    return smart_ptr<SqlNode>(new Node_Convert_RDBLink(first, second, target));
}

} // namespace zsql
} // namespace qmx
