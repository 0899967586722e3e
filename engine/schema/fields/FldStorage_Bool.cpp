/*
 * Creates the Boolean field's column: a field file made by the storage is wrapped in a bit file,
 * which becomes the column.
 */
#include "engine/schema/fields/FldStorage_Bool.h"

#include "base/io/I_File.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/Field_Imp.h"
#include "engine/storage/volumes/FilesTableEmb.h"

namespace qmx
{

namespace
{

// File-iterator kind of every field file: read-write.
constexpr uint32_t kReadWriteIterator = 1;

} // namespace

void FldStorage_Bool::MakeNewFile()
{
    if (Has(kFldMethod) || get_File() || !get_TableStorage())
        return;
    const smart_ptr<I_File> file = MakeFieldFile(kEmbFile_Table, false, Has(kFldTemporary));
    if (!file)
        return;
    if (Field_Imp* field = get_FieldImp())
        field->OnAfterMakeNewFileStorage(file);
    // The third argument 0 matches a file without header, so record 1 is bit 0 of byte 0.
    FileOfBits* const bits = new FileOfBits(file, kReadWriteIterator, 0);
    put_File(smart_ptr<I_LogicalFile>(bits), nullptr, bits);
}

} // namespace qmx
