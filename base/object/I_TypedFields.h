// The interfaces that a field offers beside I_Field by its kind, reached with
// QueryInterface on the field: 609 Float and Double, 603 BLOB, Text and Picture,
// 604 ObjectPtr, 606 Picture, 607 String, VarChar and Text. Slot order of each is
// fixed after the five operations of I_Unknown.
#pragma once

#include <cstdint>

#include "base/object/Enumerations.h"
#include "base/object/I_Unknown.h"
#include "base/object/InterfaceTypes.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Field;
class I_Table;

// Precision and scale of Float and Double fields.
class I_FldApproximate : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_FldApproximate;

    virtual uint16_t get_Precision() const = 0;
    virtual void put_Precision(uint16_t precision) = 0;
    virtual uint16_t get_Scale() const = 0;
    virtual void put_Scale(uint16_t scale) = 0;
};

// The segment storage of BLOB, Text and Picture fields.
class I_FldBlob : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_FldBlob;

    virtual uint32_t get_SegmentSize() const = 0;
    virtual void put_SegmentSize(uint32_t size) = 0;
    virtual bool get_Compressed() const = 0;
    virtual void put_Compressed(bool compressed) = 0;
    // The byte count of the current record's data.
    virtual uint32_t get_DataSize() const = 0;
    virtual void put_DataSize(uint32_t size) = 0;
    virtual uint32_t get_FirstSegment() const = 0;
    virtual void DeleteData() = 0;
    // Copies at most `size` bytes of the current record's data; answers the count.
    virtual uint32_t ReadData(char* buffer, uint32_t size) const = 0;
    virtual void WriteData(const char* data, uint32_t size) = 0;
    virtual void ToFile(smart_ptr<I_Disk_Location> location) = 0;
    virtual void FromFile(smart_ptr<I_Disk_Location> location) = 0;
    virtual bool Compact(uint32_t steps) = 0;
    virtual void Defragment() = 0;
};

// ObjectPtr fields: a field that is also a link to a target table.
class I_FldObjectPtr : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_FldObjectPtr;

    virtual void RegisterAsLink() = 0;
    virtual smart_ptr<I_Table> get_Target() const = 0;
    virtual void put_Target(smart_ptr<I_Table> table) = 0;
    virtual EOnDeletion get_OnDelete() const = 0;
    virtual void put_OnDelete(EOnDeletion rule) = 0;
    // The record id of the target record.
    virtual uint32_t get_TargetValue() const = 0;
    virtual void put_TargetValue(uint32_t recID) = 0;
    // Takes over the records linked by a link on key values between the two fields.
    virtual void ConvertFromRDB(smart_ptr<I_Field> keyField, smart_ptr<I_Field> targetKeyField) = 0;
};

// Declared with six operations that no class implements and no code calls; they
// only fix the slot layout. No interface id: kIID 0 is never answered, so a holder
// converted to it by id stays empty.
class I_FldObjectsPtr : public I_Unknown
{
public:
    static constexpr uint32_t kIID = 0;

    virtual void Slot1() = 0;
    virtual void Slot2() = 0;
    virtual void Slot3() = 0;
    virtual void Slot4() = 0;
    virtual void Slot5() = 0;
    virtual void Slot6() = 0;
};

// Picture fields: pictures are stored in the format they were given and handed out
// in the format asked for.
class I_FldPicture : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_FldPicture;

    virtual uint16_t get_DefQuality() const = 0;
    virtual void put_DefQuality(uint16_t quality) = 0;
    // The format of the current record's picture; 0 for a NULL or empty picture.
    virtual PictType get_PictureType() const = 0;
    // The current picture as a new BMP file image (DIB), or null.
    virtual uint8_t* ReadPicture() = 0;
    virtual bool ReadPictureAs(PictType type, uint16_t quality, uint8_t*& data, uint32_t& size) = 0;
    virtual bool WritePictureAs(void* picture, PictType type, uint16_t quality, uint32_t size) = 0;
    virtual bool WritePixMapAs(void* pixmap, int32_t width, int32_t height, int32_t depth, PictType type,
                               uint16_t quality) = 0;
    virtual bool ReadAsPixMap(void*& pixmap, int32_t& width, int32_t& height, int32_t& depth) = 0;
};

// String, VarChar and Text fields.
class I_FldString : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_FldString;

    virtual bool get_IndexByWords() const = 0;
    virtual void put_IndexByWords(bool byWords) = 0;
    virtual bool get_IsSingleByte() const = 0;
    virtual smart_ptr<BitSet> FindStartsWith(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                             ESearch search) const = 0;
    virtual smart_ptr<BitSet> FindEndsWith(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                           ESearch search) const = 0;
    virtual smart_ptr<BitSet> FindContains(smart_ptr<const I_Value> pattern, smart_ptr<const BitSet> selection,
                                           ESearch search) const = 0;
    // The indexable words of the text, separated by single blanks.
    virtual String SplitToWords(const String& text) = 0;
};

} // namespace qmx
