// The column policies of the binary and BLOB-kind field types, and the BLOB mix-in
// that three of them share. Every record's bytes live in the page (BinaryRecord: a
// u32 count and an owned buffer, none for no bytes).
//
//   policy                           type  current value        bytes move through
//   ZC_FixedBinary_BufferedPolicy    21    binary, mMaxLength   the value (LoadValue,
//   ZC_VarBinary_BufferedPolicy      22    bytes of room        StoreValue)
//   ZC_Blob_BufferedPolicy           23    nullable u32: the    the BLOB operations of
//   ZC_Picture_BufferedPolicy        25    null state only      the current element
//   ZC_Text_BufferedPolicy           24    text (the String policy's page and value)
//
// BLOB and Picture columns travel in a form of their own, one column of one record
// inside a fetch answer or a record request (numbers big-endian, each row one
// parameter of the packet):
//
//   field    size    present         meaning
//   is null  1       always          0: bytes follow; other: NULL
//   length   u32     when not NULL   the count of bytes that follow
//   data     length  when not NULL   the value's bytes, unchanged
//
// A claimed length is checked against the bytes the packet still holds before
// anything is allocated (xConnectionError 0x82515, the element unchanged).
// LoadValue and StoreValue of BLOB and Picture move the null state alone, so moving
// through a page copies no bytes; the host edits a record through WriteData and
// DeleteData, which change the current element at once and make the field dirty.
//
// A client-side field (`local` to Init, mirrored in the mix-in's mBlobIsLocal) sends
// nothing: the remote BLOB and picture operations answer 0 or false or do nothing,
// and so does put_DefaultValue (a client-side field has no server object to ask).
#pragma once

#include <cstdint>

#include "remote/fields/ZC_OwnedElementsPolicy.h"
#include "remote/fields/ZC_StringPolicies.h"
#include "remote/stubs/ZC_Gen_FldBlob.h"
#include "remote/stubs/ZC_Gen_FldPicture.h"

namespace qmx
{

class I_ValueBinary;

// Fixed Binary: the current value holds the current record's bytes.
class ZC_FixedBinary_BufferedPolicy : public ZC_OwnedElementsPolicy<BinaryRecord>
{
public:
    void Init(I_Table* table, bool local) override;
    // The value's bytes replace the element's; a NULL value sets the null bit alone.
    void StoreValue() override;
    // The element's bytes into the value; an element without bytes loads as NULL (a
    // value that cannot be NULL becomes empty).
    void LoadValue() override;

protected:
    ZC_FixedBinary_BufferedPolicy() = default;

    // Records the owner and the local flag, makes the binary value of `type` with
    // mMaxLength bytes of room and drops the saved value. A type without a binary
    // value class throws xInternalError 0x99513 and keeps the field's value.
    void InitBinary(I_Table* table, bool local, uint32_t type);

    // The current value's bytes, owned by the value: not counted.
    I_ValueBinary* mValueBinary = nullptr;
};

class ZC_VarBinary_BufferedPolicy : public ZC_FixedBinary_BufferedPolicy
{
public:
    void Init(I_Table* table, bool local) override;
};

// The BLOB operations of a BLOB-kind column over the BLOB stub: forwarded unless the
// field is client-side. The data operations (DeleteData, ReadData, WriteData) do
// nothing here and answer 0; the BLOB and Picture policies serve them from the page.
class ZC_Blob_imp_For_BufferedPolicy : public ZC_Gen_FldBlob
{
public:
    uint32_t get_SegmentSize() const override;
    void put_SegmentSize(uint32_t size) override;
    bool get_Compressed() const override;
    void put_Compressed(bool compressed) override;
    uint32_t get_DataSize() const override;
    void put_DataSize(uint32_t size) override;
    uint32_t get_FirstSegment() const override;
    void DeleteData() override {}
    uint32_t ReadData(char*, uint32_t) const override { return 0; }
    void WriteData(const char*, uint32_t) override {}
    void ToFile(smart_ptr<I_Disk_Location> location) override;
    void FromFile(smart_ptr<I_Disk_Location> location) override;
    bool Compact(uint32_t steps) override;
    void Defragment() override;
    void Dump(I_OStream& stream) override;

    virtual void Init(bool local) { mBlobIsLocal = local; }

protected:
    ZC_Blob_imp_For_BufferedPolicy() = default;

    bool mBlobIsLocal = false;
};

class ZC_Blob_BufferedPolicy : public ZC_Blob_imp_For_BufferedPolicy, public ZC_OwnedElementsPolicy<BinaryRecord>
{
    using Core = ZC_OwnedElementsPolicy<BinaryRecord>;

public:
    // ---- the current element's bytes ----

    // The current record's byte count; 0 without a current element.
    uint32_t get_DataSize() const override;
    // Empties the current element, makes the field dirty and the value NULL; nothing
    // without a current element.
    void DeleteData() override;
    // Copies min(size, byte count) bytes into `buffer` (none for a null buffer) and
    // answers that count; 0 without a current element.
    uint32_t ReadData(char* buffer, uint32_t size) const override;
    // Replaces the current record's bytes by a copy of `data` (DeleteData first), the
    // value NULL exactly when no bytes came; nothing without a current element.
    void WriteData(const char* data, uint32_t size) override;

    // ---- the column ----

    using ZC_Blob_imp_For_BufferedPolicy::Init;
    void Init(I_Table* table, bool local) override;
    void put_RemoteID(uint32_t id) override;
    void put_Connection(smart_ptr<I_Connection> connection) override;
    uint32_t get_Type() const override;
    String get_TypeString(const char* locale) const override;
    void LoadValue() override;
    void StoreValue() override;
    // One column in the BLOB form into the current element, then put_IsNull with
    // access 2 (on a server-side field the value is taken for change: dirty);
    // `advance` moves on. A claimed length beyond the packet's bytes throws
    // xConnectionError 0x82515 before any allocation and leaves the element.
    void GetData(I_PacketRcv& packet, bool advance) override;
    // The null state of the value and, when not NULL, the current element's bytes.
    void PutData(I_PacketSnd& packet) override;

protected:
    ZC_Blob_BufferedPolicy() = default;

    // Init with a value of `type` that carries the null state alone.
    void InitBlob(I_Table* table, bool local, uint32_t type);
};

// A BLOB column whose records are pictures: read as a DIB, written from a DIB as
// JPEG (type 20), TIFF (21) or unchanged BMP (10). A DIB is a whole BMP image in
// memory, "BM" and its total length as a little-endian u32 at byte 2.
class ZC_Picture_BufferedPolicy : public ZC_Gen_FldPicture, public ZC_Blob_BufferedPolicy
{
public:
    uint16_t get_DefQuality() const override;
    void put_DefQuality(uint16_t quality) override;
    PictType get_PictureType() const override;
    // The current record's picture, in any format the base library decodes, as a new
    // DIB (delete[]); null for a record without bytes, for bytes that do not decode
    // and without a current element. Nothing is sent.
    uint8_t* ReadPicture() override;
    // Encodes the DIB as `type` into the current record (the field dirty, the value
    // not NULL) and answers true. False, with the record unchanged, on a client-side
    // field, for a null DIB, for type 1 (PICT) and unknown types, for a BMP that is
    // not one, and when the conversion or the store fails. `size` is not used: a
    // DIB's length is its own.
    bool WritePictureAs(void* picture, PictType type, uint16_t quality, uint32_t size) override;

    void Init(I_Table* table, bool local) override;
    void put_RemoteID(uint32_t id) override;
    void put_Connection(smart_ptr<I_Connection> connection) override;
    uint32_t get_Type() const override;
    String get_TypeString(const char* locale) const override;

protected:
    ZC_Picture_BufferedPolicy() = default;
};

// A String column under the BLOB mix-in: the text lives in the page as in a String
// column, and the BLOB operations are the mix-in's (remote calls, local nothing).
class ZC_Text_BufferedPolicy : public ZC_Blob_imp_For_BufferedPolicy, public ZC_String_BufferedPolicy
{
public:
    using ZC_Blob_imp_For_BufferedPolicy::Init;
    void Init(I_Table* table, bool local) override;
    uint32_t get_Type() const override;
    String get_TypeString(const char* locale) const override;
    void put_RemoteID(uint32_t id) override;
    void put_Connection(smart_ptr<I_Connection> connection) override;

protected:
    ZC_Text_BufferedPolicy() = default;
};

} // namespace qmx
