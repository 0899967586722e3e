/*
 * Builds files, folders, streams, properties and table fields from plain arguments, so callers
 * need not name the concrete classes. The functions that make a file start from NewFileAt and
 * differ in whether and how they create it on disk. The field functions gather a type's properties
 * in a container and pass it to the table's CreateField. Two helpers at the end collect a table's
 * values and turn an array of values into serializables.
 */
#include "base/io/Factories.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "base/errors/xException.h"
#include "base/io/File_Posix.h"
#include "base/io/I_Location.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/io/Text_Stream_OnFile.h"
#include "base/object/Array.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/values/I_Serializable.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"

namespace qmx
{

namespace
{

// Keeps the new file alive while its location is set, then hands it over without
// a reference: a throwing put_Location destroys it.
File* NewFileAt(const smart_ptr<I_Location>& location)
{
    std::unique_ptr<File_Posix> file(new File_Posix());
    file->put_Location(location);
    // The caller takes the first reference, as CreateTextFile does by putting the result into a
    // smart_ptr.
    return file.release();
}

void MakeFolderAt(const smart_ptr<I_Location>& location)
{
    // An undefined location or one without a path makes no folder. mkdir creates only the last
    // part of the path, so the parent has to exist already; mode 0700 leaves access to the owner
    // alone.
    const String* path = location ? location->get_Path() : nullptr;
    const char* text = path ? path->getBufferA(nullptr) : nullptr;
    // An existing folder is fine, and other failures show when the folder is used.
    if (text)
        (void)mkdir(text, 0700);
}

smart_ptr<I_PropertyContainer> NewList()
{
    return smart_ptr<I_PropertyContainer>(new PropertyContainer());
}

void AddMethodText(const smart_ptr<I_PropertyContainer>& list, const String& methodText)
{
    if (!methodText.isEmpty())
        list->Add(smart_ptr<I_Property>(new Prop_MethodSql(methodText)));
}

// A field whose only property is `sized` and, when there is one, the method text.
smart_ptr<I_Field> CreateSizedField(const smart_ptr<I_Table>& table, const String& name, uint32_t type, uint16_t flags,
                                    const smart_ptr<I_Property>& sized, const String& methodText)
{
    smart_ptr<I_PropertyContainer> list = NewList();
    list->Add(sized);
    AddMethodText(list, methodText);
    return table->CreateField(name, type, flags, list);
}

} // namespace

// Makes the object and sets its location; Create is not called here, and the caller receives the
// file without a reference.
I_File* CreateFile(const char* path)
{
    return NewFileAt(smart_ptr<I_Location>(CreateDiskLocation(path)));
}

I_File* CreateFile(const UChar* path)
{
    return NewFileAt(smart_ptr<I_Location>(CreateDiskLocation(path)));
}

I_File* CreateFile(smart_ptr<I_Location> location)
{
    return NewFileAt(location);
}

smart_ptr<I_Location> CreateFolder(smart_ptr<I_Location> parent, const char* name)
{
    // The parent must be set. The child is returned whether or not the folder could be made, so a
    // result here proves nothing about the disk.
    smart_ptr<I_Location> child = parent->get_ChildLocation(name);
    MakeFolderAt(child);
    return child;
}

smart_ptr<I_Location> CreateFolder(smart_ptr<I_Location> parent, const UChar* name)
{
    smart_ptr<I_Location> child = parent->get_ChildLocation(name);
    MakeFolderAt(child);
    return child;
}

smart_ptr<I_File> CreateTextFile(smart_ptr<I_Location> location)
{
    // Held before Create runs, so a throw there releases the file.
    smart_ptr<I_File> file(NewFileAt(location));
    file->Create();
    return file;
}

smart_ptr<I_File> CreateNewFile(smart_ptr<I_Location> location)
{
    // The plain pointer is kept for CreateIfAbsent, which is called on File; the smart_ptr beside
    // it owns the object and releases it on the throw below.
    File* made = NewFileAt(location);
    const smart_ptr<I_File> file(made);
    if (!made->CreateIfAbsent())
    {
        const String* path = location ? location->get_Path() : nullptr;
        throw xOSFileError(static_cast<uint32_t>(EEXIST), path ? path->c_str() : nullptr);
    }
    return file;
}

I_IStream* CreateTextStream(smart_ptr<I_Location> location)
{
    return CreateTextStreamOnFile(CreateTextFile(location));
}

I_IStream* CreateTextStreamOnNewFile(smart_ptr<I_Location> location)
{
    File* made = NewFileAt(location);
    const smart_ptr<I_File> file(made);
    // A false answer gives null here, where CreateNewFile throws EEXIST, so the caller has to test
    // the result.
    if (!made->CreateIfAbsent())
        return nullptr;
    return CreateTextStreamOnFile(file);
}

I_IStream* CreateTextStreamOnFile(smart_ptr<I_File> file)
{
    return new Text_Stream_OnFile(file);
}

I_Property* CreateProperty(PROPERTY_TYPE type, const String& name)
{
    switch (type)
    {
    case kPropertyBoolean:
        return new PropertyBoolean(name);
    case kPropertyLong:
        return new PropertyLong(name);
    case kPropertyString:
        return new PropertyString(name);
    case kPropertyCollection:
        return new PropertyCollection(name);
    case kPropertyIUnknown:
        return new PropertyIUnknown(name);
    // The name is not used for this kind; the property is built from an empty String instead.
    case kPropertyMethod:
        return new Prop_Method(String(), Prop_MethodSql::kKindSql);
    }
    // Reached by a value outside the cases above. With no default label, a compiler can warn when
    // a new enumerator is not handled.
    return nullptr;
}

I_Property* CreateProperty(PROPERTY_TYPE type, const UChar* name)
{
    return CreateProperty(type, String(name));
}

smart_ptr<I_Field> CreateNumericField(smart_ptr<I_Table> table, const String& name, uint32_t type, uint16_t flags,
                                      const String& methodText)
{
    // Stays null without a method text, so CreateField then gets no container at all, unlike the
    // sized fields, which pass one with at least their size property.
    smart_ptr<I_PropertyContainer> list;
    if (!methodText.isEmpty())
    {
        list = NewList();
        AddMethodText(list, methodText);
    }
    return table->CreateField(name, type, flags, list);
}

smart_ptr<I_Field> CreateStringField(smart_ptr<I_Table> table, const String& name, uint32_t maxLength, uint16_t flags,
                                     const String& methodText)
{
    return CreateSizedField(table, name, kTypeString, flags, smart_ptr<I_Property>(new Prop_MaxLen(maxLength)),
                            methodText);
}

smart_ptr<I_Field> CreateVarCharField(smart_ptr<I_Table> table, const String& name, uint32_t maxLength, uint16_t flags,
                                      const String& methodText)
{
    return CreateSizedField(table, name, kTypeVarChar, flags, smart_ptr<I_Property>(new Prop_MaxLen(maxLength)),
                            methodText);
}

// Takes no method text; the empty String passed on makes CreateSizedField add the segment size
// alone.
smart_ptr<I_Field> CreateBLOBField(smart_ptr<I_Table> table, const String& name, uint32_t segmentSize, uint16_t flags)
{
    return CreateSizedField(table, name, kTypeBLOB, flags, smart_ptr<I_Property>(new Prop_SegmentSize(segmentSize)),
                            String());
}

smart_ptr<I_Field> CreateTextField(smart_ptr<I_Table> table, const String& name, uint32_t segmentSize, uint16_t flags,
                                   const String& methodText)
{
    return CreateSizedField(table, name, kTypeText, flags, smart_ptr<I_Property>(new Prop_SegmentSize(segmentSize)),
                            methodText);
}

smart_ptr<I_Field> CreatePictureField(smart_ptr<I_Table> table, const String& name, uint32_t segmentSize,
                                      uint16_t flags)
{
    return CreateSizedField(table, name, kTypePicture, flags, smart_ptr<I_Property>(new Prop_SegmentSize(segmentSize)),
                            String());
}

smart_ptr<I_Field> CreateObjectPtr(smart_ptr<I_Table> table, const String& name, smart_ptr<I_Table> target,
                                   EOnDeletion onDeletion, uint16_t flags, const String& linkName)
{
    smart_ptr<I_PropertyContainer> list = NewList();
    // The target and the deletion rule go into every field made here; the link name is added only
    // when it is not empty.
    list->Add(smart_ptr<I_Property>(new Prop_Target(target)));
    list->Add(smart_ptr<I_Property>(new Prop_OnDeletion(onDeletion)));
    if (!linkName.isEmpty())
        list->Add(smart_ptr<I_Property>(new Prop_LinkName(linkName)));
    return table->CreateField(name, kTypeObjectPtr, flags, list);
}

smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Serializable>>>
GetSerializables(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> values)
{
    // A null array and an empty one both give null, so a caller has to test the result before
    // using it.
    const uint32_t count = values ? values->get_Count() : 0;
    if (count == 0)
        return nullptr;
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Serializable>>> result(
        new ArrayOfSmartPtrs<smart_ptr<I_Serializable>>(10, true));
    // Items are counted from 1, so the last one is at count itself.
    for (uint32_t i = 1; i <= count; ++i)
        result->AddItem(smart_ptr<I_Serializable>(values->get_ItemAt(i)));
    return result;
}

smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> GetNotBLOBValues(smart_ptr<I_Table> table)
{
    const uint16_t count = table->get_FieldCount();
    if (count == 0)
        return nullptr;
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> result(new ArrayOfSmartPtrs<smart_ptr<I_Value>>(10, true));
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_Field> field = table->get_Field(i);
        const uint32_t type = field->get_Type();
        // A BLOB or picture field gets an empty pointer rather than being left out, so positions
        // still match the fields: with a picture as the second of three, the result is value,
        // empty, value. Text fields are not excluded.
        result->AddItem(type == kTypeBLOB || type == kTypePicture ? smart_ptr<I_Value>() : field->get_Value());
    }
    return result;
}

} // namespace qmx
