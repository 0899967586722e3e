/*
 * Keeps names in the order given and prints them under a title that each derived class supplies
 * through DumpOn. The error code list has a second array, filled by separate calls, so its count
 * can differ from that of the names.
 */
#include "engine/expr/Name_List.h"

#include <memory>

#include "base/io/I_Stream.h"
#include "base/text/String.h"

namespace qmx
{

namespace
{

constexpr uint32_t kInitialRoom = 10;

} // namespace

Name_List::Name_List() : mNames(new NameArray(kInitialRoom, true)) {}

void Name_List::Add(const String& name)
{
    // Owned here until AddItem has succeeded, then released because the array deletes it.
    std::unique_ptr<String> copy(new String(name));
    mNames->AddItem(copy.get());
    copy.release();
}

void Name_List::Dump(I_OStream& stream)
{
    DumpOn(stream);
    stream.IndentRight();
    print_array(stream, mNames);
    stream.IndentLeft();
}

void ColumnName_List::DumpOn(I_OStream& stream)
{
    print(stream, "FieldName_List");
}

void VariableName_List::DumpOn(I_OStream& stream)
{
    print(stream, "VariableName_List");
}

ErrorCodeName_List::ErrorCodeName_List() : mCodes(new CodeArray(kInitialRoom, true)) {}

void ErrorCodeName_List::DumpOn(I_OStream& stream)
{
    print(stream, "ErrorCode_List");
}

uint32_t ErrorCodeName_List::AddULong(uint32_t code)
{
    mCodes->AddItem(code);
    return mCodes->get_Count();
}

} // namespace qmx
