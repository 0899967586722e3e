// Factories of the base library: files, folders, text files and streams,
// properties, typed fields on a table, and the lists that serialisation needs.
// Objects answered by raw pointer carry no reference yet: the caller's holder
// takes the first.
#pragma once

#include <cstdint>

#include "base/io/I_Property.h"
#include "base/object/Enumerations.h"
#include "base/text/UChar.h"

namespace qmx
{

class I_Field;
class I_File;
class I_IStream;
class I_Location;
class I_Serializable;
class I_Table;
class I_Value;
template <class T> class ArrayOfSmartPtrs;

// A file object on the path, neither created nor opened.
I_File* CreateFile(const char* path);
I_File* CreateFile(const UChar* path);
I_File* CreateFile(smart_ptr<I_Location> location);

// The child location `name` of `parent`, with a folder made there (mode 0700).
// A folder already there is fine; any other failure shows when the folder is used.
smart_ptr<I_Location> CreateFolder(smart_ptr<I_Location> parent, const char* name);
smart_ptr<I_Location> CreateFolder(smart_ptr<I_Location> parent, const UChar* name);

// A file created on disk at the location and open. A failure of the creation
// propagates and the file object is released.
smart_ptr<I_File> CreateTextFile(smart_ptr<I_Location> location);
// A file created on disk at the location and open, only when nothing lies there
// (File::CreateIfAbsent): a file at the location, even one that another process
// makes at the same moment, is left as it is and refused with xOSFileError EEXIST
// naming the path. Other failures of the creation propagate.
smart_ptr<I_File> CreateNewFile(smart_ptr<I_Location> location);
// A text stream on a new text file at the location; the file starts with FF FE.
// The object is also the stream's I_OStream.
I_IStream* CreateTextStream(smart_ptr<I_Location> location);
// A text stream as CreateTextStream's on a file made only when nothing lies at the
// location (File::CreateIfAbsent); null when the name is taken.
I_IStream* CreateTextStreamOnNewFile(smart_ptr<I_Location> location);
// A text stream on `file`, which is neither created nor opened here.
I_IStream* CreateTextStreamOnFile(smart_ptr<I_File> file);

// A new property of that type and name; null for a type code without a class.
// Type kPropertyMethod gives an SQL method text (kind 1).
I_Property* CreateProperty(PROPERTY_TYPE type, const String& name);
I_Property* CreateProperty(PROPERTY_TYPE type, const UChar* name);

// Fields made through the table's CreateField with a container of named
// properties; failures of CreateField propagate. An empty method text adds no
// "METHOD_TEXT" property (and a numeric field then gets no container at all).
smart_ptr<I_Field> CreateNumericField(smart_ptr<I_Table> table, const String& name, uint32_t type, uint16_t flags,
                                      const String& methodText);
smart_ptr<I_Field> CreateStringField(smart_ptr<I_Table> table, const String& name, uint32_t maxLength, uint16_t flags,
                                     const String& methodText);
smart_ptr<I_Field> CreateVarCharField(smart_ptr<I_Table> table, const String& name, uint32_t maxLength, uint16_t flags,
                                      const String& methodText);
smart_ptr<I_Field> CreateBLOBField(smart_ptr<I_Table> table, const String& name, uint32_t segmentSize, uint16_t flags);
smart_ptr<I_Field> CreateTextField(smart_ptr<I_Table> table, const String& name, uint32_t segmentSize, uint16_t flags,
                                   const String& methodText);
smart_ptr<I_Field> CreatePictureField(smart_ptr<I_Table> table, const String& name, uint32_t segmentSize,
                                      uint16_t flags);
// An empty link name adds no "LINK_NAME" property.
smart_ptr<I_Field> CreateObjectPtr(smart_ptr<I_Table> table, const String& name, smart_ptr<I_Table> target,
                                   EOnDeletion onDeletion, uint16_t flags, const String& linkName);

// One item per value, in order: its I_Serializable part, or an empty item for an
// empty value. A null or empty list gives an empty holder.
smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Serializable>>>
GetSerializables(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> values);
// One item per field of the table, in field order: the current value, or an empty
// item for a BLOB or Picture field. A table without fields gives an empty holder.
smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> GetNotBLOBValues(smart_ptr<I_Table> table);

} // namespace qmx
