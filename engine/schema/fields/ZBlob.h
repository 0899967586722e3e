// qmx::ZBlob: the field of type 23 (BLOB), a column of byte strings of any length,
// and the base of the Text and Picture fields.
//
// Stored form (a BLOBStorage):
//   column         one u32 a record: the first segment of the record's chain in the
//                  segment file, 0 for NULL (so every BLOB field is nullable)
//   segment file   a SegmentFile of the field's segment size (at least 128); the
//                  first segment's header holds the chain's record size (bytes in the
//                  chain) and its uncompressed size
//   plain value    the chain holds the value's bytes; uncompressed size 0
//   compressed     (flag 0x0010) the chain holds one zlib stream (RFC 1950, deflate
//                  level 9) of the whole value; uncompressed size = the value's
//                  length. An empty value is a chain of record size 0, never
//                  compressed
// Catalogue items: "Segment" (73) the segment size, "Compressed" (69) the flag.
//
// The field's value is a nullable u32, the first segment of the current record's
// chain. Writing data always makes a new chain; a chain is in exactly one of these
// hands: a record's column, or the field's unsaved chain (written in the change in
// progress, not yet in any column). The record's old chain is freed only when
// WriteValue has put the new reference into the column, and only the chain that the
// column held is freed; an abandoned change frees only the unsaved chain. A record
// never shares a chain with another: writing a record whose value names another
// record's chain (a copied buffer) gives it a copy.
#pragma once

#include <cstdint>

#include "base/object/I_TypedFields.h"
#include "engine/schema/fields/Field_Imp.h"

namespace qmx
{

class I_Compressor;
class SegmentFile;

class ZBlob : public Field_Imp, public I_FldBlob
{
    QMX_IMPLEMENT_UNKNOWN

public:
    static constexpr uint32_t kMinSegmentSize = 128;

    // The segment size is at least 128.
    ZBlob(const String& name, uint32_t segmentSize);
    // An unsaved chain is freed; then the compressor and segment file go.
    ~ZBlob() override;

    // 601 I_Field, 651 I_FieldEx, 502 I_Encryptable, 554 I_EncryptableEx,
    // 1952 I_SchemaStorable, 608 I_ForeignPlugin, 603 I_FldBlob.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // I_Field.
    // The base's steps; a field created compressed gets its compressor, and the
    // values already stored are compressed when the database is open (not opening).
    void FinishCreate(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                      smart_ptr<const I_PropertyContainer> properties) override;
    // Shares the source's segment file and compressor.
    void InitCloned(smart_ptr<const I_Field> source, smart_ptr<I_Table> table) override;
    // A BLOB field has no default value.
    void put_DefaultValue(smart_ptr<const I_Value>) override {}
    uint32_t get_Type() const override { return 23; }
    String get_TypeString(const char*) const override { return String("BLOB"); }
    // The base's properties and "segmentSize".
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    uint16_t get_FlagsAlwaysON() const override { return 0x0001; }
    // Indexed, unique, by words, method, identity, temporary.
    uint16_t get_FlagsAlwaysOFF() const override { return 0x016E; }
    // NULL frees an unsaved chain (or keeps the stored one for the previous value);
    // false never makes a NULL value not NULL: only data does.
    void put_IsNull(bool isNull, EValueAccess access) override;
    // The source's data (a BLOB-family source) or its value's bytes become this
    // field's data.
    void Assign(const I_Field& source) override;
    void AssignDefault() override;
    smart_ptr<BitSet> FindNulls(smart_ptr<const BitSet> selection, ESearch search) const override;
    smart_ptr<BitSet> FindNotNulls(smart_ptr<const BitSet> selection, ESearch search) const override;
    // Nothing: chains are moved by Compact (segments).
    void Defragment() override {}
    using Field_Imp::Compact;
    void OnDatabaseDestroy() override;

    // I_FieldEx.
    // The base's files; the segment file is the storage's second file (without a
    // pair before 2.5, see PropagateEncryptionAttributes).
    void MakeNewFiles(bool creating) override;
    // Abandons an unsaved chain, reads the record's first segment; the previous
    // value takes it, paired with the record.
    void ReadValue(uint32_t recId) override;
    // The raw first segment; NULL for 0.
    void ReadValue(uint32_t recId, const smart_ptr<I_Value>& value) const override;
    // Puts the value's chain into the record's column (a copy when the value names
    // another record's chain) and then frees the chain the column held before. The
    // stored size of the value.
    void WriteValue(uint32_t recId) override;
    // Only the encryption key check: a BLOB is written through its data.
    void WriteValue(uint32_t recId, const smart_ptr<I_Value>& value) override;
    // Frees the record's chain (and, for the current record, an unsaved chain) and
    // writes NULL into its column.
    void OnDeleteRecord(uint32_t recId) override;
    // The record's column becomes NULL; a chain the column held that the value still
    // names stays with the field as its unsaved chain, any other is freed.
    void UndoInsert(uint32_t recId) override;
    void UndoUpdate(uint32_t) override {}
    void UndoDelete(uint32_t recId) override;
    smart_ptr<BitSet> FindNulls_WithExplain(smart_ptr<const BitSet> selection, ESearch search,
                                            Node_Explain* explain) const override;
    smart_ptr<BitSet> FindNotNulls_WithExplain(smart_ptr<const BitSet> selection, ESearch search,
                                               Node_Explain* explain) const override;
    // Only the segment file is enciphered; column and index stay plain. While the
    // database's file records a format before 2.5 its segment files are plain: they
    // get no pair until Convert_24_25 enciphers them.
    void ApplyEncryptionAttributes() override;
    void PropagateEncryptionAttributes() override;
    void InitClonedValues(const Field_Imp& source) override;
    // The common checks, then every record's first segment lies within the segment
    // file and is used once, then the segment file's own diagnosis. Detail lines at
    // verbose level 4 only.
    bool DiagnoseCommon(const smart_ptr<I_OStream>& report, EVerboseLevel level) override;
    void MakeNewStorage(uint16_t flags) override;
    // "segmentSize" only.
    void ProcessProperties(const smart_ptr<const I_PropertyContainer>& properties) override;
    void AdoptValue() override {}
    void WriteProperties() override;
    void ReadProperties() override;

    // I_FldBlob.
    uint32_t get_SegmentSize() const override { return mSegmentSize; }
    // Ignored once the segment file exists; at least 128; stores "Segment".
    void put_SegmentSize(uint32_t size) override;
    bool get_Compressed() const override { return CheckFlags(0x0010); }
    // Compresses or decompresses every stored value; stores "Compressed" while the
    // database is open.
    void put_Compressed(bool compressed) override;
    uint32_t get_DataSize() const override;
    // Cuts or zero-extends the current chain in place; nothing for NULL.
    void put_DataSize(uint32_t size) override;
    uint32_t get_FirstSegment() const override;
    void DeleteData() override;
    // `size` bytes of the current value (0 for NULL); a value shorter than `size`
    // fails with ERR_INTERNAL_EMBFILE_EOF unless compressed.
    uint32_t ReadData(char* buffer, uint32_t size) const override;
    // A new chain becomes the current value.
    void WriteData(const char* data, uint32_t size) override;
    // The current value into a new file (an existing one is refused); NULL and
    // empty values give an empty file.
    void ToFile(smart_ptr<I_Disk_Location> location) override;
    // A disk file becomes the current value.
    void FromFile(smart_ptr<I_Disk_Location> location) override;
    // Moves up to `steps` segments (at least 1) from the end of the segment file
    // into free ones, fixing the column that names a moved chain; true when the
    // file has no free segment left.
    bool Compact(uint32_t steps) override;
    void Dump(const smart_ptr<I_OStream>& stream);
    // The upgrade of the field's files from format 2.4, which enciphered the column
    // with the field's pair and left the segment file plain, to 2.5, which keeps the
    // column plain and enciphers the segments. The segment file is reopened after.
    void Convert_24_25();

    SegmentFile* get_SegmentFile() const { return mSegmentFile.get(); }

protected:
    // The BLOB value: the current record's first segment.
    smart_ptr<I_Value> get_BlobValue() const { return Field_Imp::get_Value(); }
    uint32_t get_BlobNumber() const;
    void put_BlobNumber(uint32_t first);
    // The bytes the chain holds once inflated (its record size when not
    // compressed); 0 for 0.
    uint32_t get_BLOBSize(uint32_t first) const;
    // The chain's record size, or with `inflated` its uncompressed size, checked
    // against what the segment file can hold: a chain past the file's segments or a
    // damaged header is a damaged BLOB file (LogicalFile_Imp::ThrowDamaged, naming
    // the segment and the file's last segment).
    uint32_t CheckedSize(uint32_t first, bool inflated) const;
    // Fills `size` bytes of buffer from the chain; the count asked for, 0 for 0.
    uint32_t readData(uint32_t first, char* buffer, uint32_t size) const;
    // When the field is not dirty, the previous value takes the current one, paired
    // with the current record.
    void CopyValueIntoPrev();
    // Writes the bytes into a new chain as the current value; dirty, value mode 2.
    // A table on a read-only storage refuses with xDBError ERR_DB_READ_ONLY
    // (0x51503) before a byte reaches the segment file: the record the value is for
    // would be refused all the same, and the chain's pages could never be written.
    void WriteNewData(const char* data, uint32_t size);
    // Frees the chain of this change that no column holds yet.
    void FreeUnsaved();
    // What the column of the record holds; 0 past the column's end.
    uint32_t StoredFirstSegment(uint32_t recId) const;
    bool IsLiveDatabase() const;

private:
    void PreWriteData();
    // The bytes into a new chain (compressed when the field is); the chain.
    uint32_t writeData(const char* data, uint32_t size);
    uint32_t writeCompressedData(const char* data, uint32_t size, uint32_t& first);
    void readCompressedData(uint32_t first, char* buffer, uint32_t size) const;
    uint32_t CloneBlobData(uint32_t first);
    void FreeChain(uint32_t first);
    // Writes NULL into the record's column.
    void WriteNullAt(uint32_t recId);
    void DeleteBLOBOfRecord(uint32_t recId);
    void MakeCompressor();
    void CompressAllRecords();
    void DecompressAllRecords();
    // Rewrites every page of one embedded file: from the field's pair to plain, or
    // from plain to the field's pair. Nothing for a file that is not embedded.
    void Convert_24_25_Helper_(const smart_ptr<I_File>& file, bool toPlain);
    // The database's file records a format before 2.5 (592); false for a storage
    // without volume files.
    bool IsFormatBefore25() const;
    // Before 2.5 the segment file holds no pair.
    void KeepSegmentsPlainBefore25();
    smart_ptr<BitSet> FindNullsOrNot(const smart_ptr<const BitSet>& selection, Node_Explain* explain,
                                     bool nulls) const;

    uint32_t mPrevRecID = 0;
    uint32_t mSegmentSize;
    smart_ptr<SegmentFile> mSegmentFile;
    smart_ptr<I_Compressor> mCompressor;
    // The chain written by the change in progress that no column holds; 0: none.
    uint32_t mUnsaved = 0;
};

} // namespace qmx
