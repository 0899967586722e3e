// The public interfaces are a binary contract: an operation is found by its place
// in the virtual table, so the engine, the client and the host must agree on the
// slot of every operation. These tests read the slots that the compiler gave the
// declarations (Itanium C++ ABI, as on x86-64 Linux: a pointer to a virtual member
// holds 1 + the byte offset of its slot) and compare them with the numbered lists.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "base/io/I_Storage.h"
#include "base/object/I_Connectable.h"
#include "base/object/I_Connection.h"
#include "base/object/I_Database.h"
#include "base/object/I_Encryptable.h"
#include "base/object/I_Field.h"
#include "base/object/I_IndexStyle.h"
#include "base/object/I_Link.h"
#include "base/object/I_Table.h"
#include "base/object/I_Task.h"
#include "base/object/I_TypedFields.h"
#include "base/text/String.h"
#include "tests/base/object/InterfaceFakes.h"
#include "tests/support/FakeConnection.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/FakeField.h"
#include "tests/support/FakeIndexStyle.h"
#include "tests/support/FakeLink.h"
#include "tests/support/FakeTable.h"
#include "tests/support/TestServices.h"
#include "tests/support/VirtualSlots.h"

namespace qmx
{
namespace
{

using test::MemberPointerRep;
using test::SlotOf;

// A virtual operation added by a class derived from the interface takes the first
// slot after the interface's last one, so its slot is the interface's slot count.
template <class Interface> struct Extended : Interface
{
    // It is pure and has no body because no Extended object is ever created here; only the address
    // of the member is taken. The name must not match an operation of the interface: a match with
    // the same signature would override that operation, reuse its slot and make the count too
    // small.
    virtual void AddedOperation() = 0;
};
// The count covers the whole table, inherited slots included, not just the operations that the
// interface declares itself. For I_Unknown the added operation lands in slot 5, since slots 0 to 4
// are taken, so the result is 5.
template <class Interface> ptrdiff_t SlotCount()
{
    // Nothing is called or constructed; the slot is read out of the member pointer. With 8-byte
    // pointers an added operation in slot 5 gives a pointer holding 1 + 5 * 8 = 41.
    return SlotOf(&Extended<Interface>::AddedOperation);
}

// One row of a numbered list. The row stores the slot that was measured; the slot that is expected
// is not stored, because it follows from the row's position in its list.
struct Operation
{
    // Points at a string literal made by the macros below, so rows can be copied freely. Overloads
    // carry the same name, and only the row number in a failure message tells them apart.
    const char* name;
    // Zero-based and counted from the start of the whole table, so the slots of the base are
    // included.
    ptrdiff_t slot;
};

// The slot is read through the interface, while the name is only turned into text, so a local
// alias such as Db can be given as the interface. It works for a name with a single declaration;
// the address of an overloaded name is ambiguous and needs OVERLOAD, whose cast selects one
// signature. That cast also ties the row to the exact parameters and constness: if the declaration
// changes, the row stops compiling.
#define OP(Interface, name)                                                                                            \
    Operation                                                                                                          \
    {                                                                                                                  \
#name, SlotOf(&Interface::name)                                                                                \
    }
// An overloaded operation, told apart by its member-pointer type.
#define OVERLOAD(Interface, name, ...)                                                                                 \
    Operation                                                                                                          \
    {                                                                                                                  \
#name, SlotOf(static_cast <__VA_ARGS__>(&Interface::name))                                                     \
    }

// Holds what the headers declare (id, slotCount and the slots in operations) next to what the
// contract demands (expectedId, baseSlots and the order of operations), so that one loop can check
// every interface in the same way.
struct InterfaceLayout
{
    // Shown in the trace of a failure; it takes no part in the comparison.
    const char* name;
    // Taken from the kIID of the interface, so it follows the header when the header changes.
    uint32_t id;
    // Written as a plain number in the list on purpose, since an expectation taken from kIID would
    // agree with any change. Zero stands for an interface that has no id.
    uint32_t expectedId;
    // The slots before the first operation listed: those of the base.
    ptrdiff_t baseSlots;
    // The measured size of the whole table. It catches an operation appended to an interface but
    // not to its list, which the comparison row by row cannot see because no listed slot moves.
    ptrdiff_t slotCount;
    // The order of the rows is the contract itself: the row at index i must have slot baseSlots +
    // i. Sorting or regrouping the rows would change what is demanded.
    std::vector<Operation> operations;
};

// The slots 0 to 4 belong to I_Unknown, so an interface derived directly from it has its first own
// operation in slot 5. The first test checks this number against the real declaration; if it were
// wrong, nearly all the lists below would be off by the same amount.
constexpr ptrdiff_t kUnknownSlots = 5;

// Builds the expected layout of each interface. The order of the interfaces does not matter, but
// the order of the operations inside one does. A new operation belongs at the end of both the
// interface and its list: put in the middle, it would shift every later slot, and callers built
// earlier would reach the wrong operation.
std::vector<InterfaceLayout> Layouts()
{
    using Table = I_Table;
    using Db = I_Database;
    using Fld = I_Field;
    using Lnk = I_Link;
    using Lnk2 = I_Link2;
    using Mgr = I_TaskManager;
    // I_IndexStyle shows the arithmetic: its four operations must take slots 5 to 8, and the slot
    // count must be 9. I_Link is the one entry with a larger base, because it extends I_Storage:
    // its 37 operations start at slot 14 and end at slot 50, for a count of 51. I_Link2 starts at
    // slot 5 again, so its LinkRecords and UnlinkRecords are operations of its own, separate from
    // those of I_Link.
    return {
        {"I_Connectable",
         I_Connectable::kIID,
         301,
         kUnknownSlots,
         SlotCount<I_Connectable>(),
         {OP(I_Connectable, ReadRemoteID), OP(I_Connectable, WriteRemoteID), OP(I_Connectable, RecvStructure),
          OP(I_Connectable, SendStructure), OP(I_Connectable, get_Connection), OP(I_Connectable, put_Connection),
          OP(I_Connectable, get_RemoteID), OP(I_Connectable, put_RemoteID), OP(I_Connectable, get_IsStatic)}},
        {"I_Connection",
         I_Connection::kIID,
         302,
         kUnknownSlots,
         SlotCount<I_Connection>(),
         {OP(I_Connection, Open),
          OP(I_Connection, Close),
          OP(I_Connection, UseSSL),
          OP(I_Connection, get_IsSingleByte),
          OP(I_Connection, get_IStream),
          OP(I_Connection, get_OStream),
          OP(I_Connection, get_IsConnected),
          OP(I_Connection, get_HostName),
          OP(I_Connection, get_UserName),
          OP(I_Connection, get_Password),
          OP(I_Connection, get_Port),
          OP(I_Connection, get_ID),
          OP(I_Connection, get_ResponseTimeout),
          OP(I_Connection, put_ResponseTimeout),
          OP(I_Connection, HandleError),
          OP(I_Connection, VerifyResponse),
          OP(I_Connection, get_ErrorDescription),
          OP(I_Connection, get_FinalMessage),
          OP(I_Connection, get_StateVariable),
          OP(I_Connection, put_StateVariable),
          OP(I_Connection, get_ClientStubRegistry),
          OP(I_Connection, get_Compressor)}},
        {"I_Database",
         I_Database::kIID,
         401,
         kUnknownSlots,
         SlotCount<I_Database>(),
         {OP(Db, get_Name),
          OP(Db, get_TableCount),
          OP(Db, get_LinkCount),
          OP(Db, get_Error),
          OP(Db, get_SchemaVersion),
          OP(Db, put_SchemaVersion),
          OP(Db, get_Size),
          OP(Db, get_IndexCount),
          OP(Db, get_DateFormat),
          OP(Db, put_DateFormat),
          OP(Db, get_DateSep),
          OP(Db, put_DateSep),
          OP(Db, get_TimeSep),
          OP(Db, put_TimeSep),
          OP(Db, get_CenturyBound),
          OP(Db, put_CenturyBound),
          OP(Db, get_Century1),
          OP(Db, put_Century1),
          OP(Db, get_Century2),
          OP(Db, put_Century2),
          OP(Db, get_DTFormat),
          OP(Db, get_BigEndian),
          OP(Db, put_BigEndian),
          OP(Db, get_Exists),
          OP(Db, get_IsOpen),
          OP(Db, get_IsReadOnly),
          OP(Db, get_IsRemote),
          OP(Db, get_Location),
          OP(Db, put_Location),
          OP(Db, get_Mode),
          OP(Db, put_Mode),
          OP(Db, get_SegmentSize),
          OP(Db, put_SegmentSize),
          OP(Db, Create),
          OP(Db, Open),
          OP(Db, Close),
          OP(Db, Flush),
          OP(Db, ThrowOut),
          OVERLOAD(Db, CloneDB, void(Db::*)(smart_ptr<I_Database>, bool)),
          OVERLOAD(Db, CloneDB, void(Db::*)(smart_ptr<I_Location>, bool)),
          OVERLOAD(Db, get_Table, smart_ptr<I_Table>(Db::*)(uint32_t) const),
          OVERLOAD(Db, get_Table, smart_ptr<I_Table>(Db::*)(const String&) const),
          OP(Db, GetTableByID),
          OVERLOAD(Db, get_Link, smart_ptr<I_Link>(Db::*)(uint32_t) const),
          OVERLOAD(Db, get_Link, smart_ptr<I_Link>(Db::*)(const String&) const),
          OP(Db, GetLinkByID),
          OP(Db, CreateValue),
          OP(Db, CreateTable),
          OP(Db, DropTable),
          OP(Db, CreateLink),
          OP(Db, DropLink),
          OP(Db, GetNextIndStyleID),
          OP(Db, get_IndexStyle_ByIndex),
          OVERLOAD(Db, get_IndexStyle, smart_ptr<I_IndexStyle>(Db::*)(uint32_t) const),
          OVERLOAD(Db, get_IndexStyle, smart_ptr<I_IndexStyle>(Db::*)(const String&) const),
          OP(Db, get_IndexStyleCount),
          OP(Db, CreateIndexStyle),
          OP(Db, DropIndexStyle),
          OP(Db, Compact),
          OP(Db, Defragment),
          OVERLOAD(Db, Diagnose, bool(Db::*)(smart_ptr<I_OStream>, EVerboseLevel)),
          OVERLOAD(Db, Diagnose, bool(Db::*)(smart_ptr<I_Location>, EVerboseLevel)),
          OP(Db, Reindex),
          OP(Db, Repair),
          OP(Db, SetMacTypes),
          OP(Db, Dump),
          OP(Db, LoadDump),
          OP(Db, get_LastInserted_RecID)}},
        {"I_Encryptable",
         I_Encryptable::kIID,
         502,
         kUnknownSlots,
         SlotCount<I_Encryptable>(),
         {OP(I_Encryptable, get_IsEncrypted), OP(I_Encryptable, get_IsStructureEncrypted),
          OP(I_Encryptable, UseEncryptionKey), OP(I_Encryptable, RequiresEncryptionKey),
          OP(I_Encryptable, CanBeEncrypted), OP(I_Encryptable, Encrypt), OP(I_Encryptable, Decrypt),
          OP(I_Encryptable, ChangeEncryptionKey), OP(I_Encryptable, VerifyEncryptionKey),
          OP(I_Encryptable, UseStructureEncryptionKey), OP(I_Encryptable, EncryptStructure),
          OP(I_Encryptable, DecryptStructure), OP(I_Encryptable, ChangeStructureEncryptionKey),
          OP(I_Encryptable, VerifyStructureEncryptionKey), OP(I_Encryptable, RegisterChildObject),
          OP(I_Encryptable, UnRegisterChildObject)}},
        {"I_Field",
         I_Field::kIID,
         601,
         kUnknownSlots,
         SlotCount<I_Field>(),
         {OP(Fld, FinishCreate),
          OP(Fld, FinishConvert),
          OP(Fld, InitCloned),
          OP(Fld, get_DefaultValue),
          OP(Fld, put_DefaultValue),
          OP(Fld, get_ID),
          OP(Fld, put_ID),
          OP(Fld, get_IndexStyle),
          OP(Fld, put_IndexStyle),
          OP(Fld, get_IsMethod),
          OP(Fld, get_IsTemporary),
          OP(Fld, get_MaxLength),
          OP(Fld, put_MaxLength),
          OP(Fld, get_MethodText),
          OP(Fld, put_MethodText),
          OP(Fld, get_Name),
          OP(Fld, put_Name),
          OP(Fld, get_RecID),
          OP(Fld, get_Size),
          OP(Fld, get_Table),
          OP(Fld, get_Type),
          OP(Fld, get_TypeString),
          OP(Fld, get_Properties),
          OP(Fld, get_Nullable),
          OP(Fld, put_Nullable),
          OP(Fld, get_Indexed),
          OP(Fld, put_Indexed),
          OP(Fld, get_Unique),
          OP(Fld, put_Unique),
          OP(Fld, get_Identity),
          OP(Fld, get_FlagsAlwaysON),
          OP(Fld, get_FlagsAlwaysOFF),
          OP(Fld, get_IsNull),
          OP(Fld, put_IsNull),
          OVERLOAD(Fld, get_Value, smart_ptr<I_Value>(Fld::*)() const),
          OVERLOAD(Fld, get_Value, smart_ptr<I_Value>(Fld::*)(EValueAccess)),
          OP(Fld, put_Value),
          OP(Fld, get_IsDirty),
          OP(Fld, put_IsDirty),
          OP(Fld, Assign),
          OP(Fld, AssignDefault),
          OP(Fld, SetBlank),
          OP(Fld, FindLike),
          OP(Fld, FindRegEx),
          OP(Fld, ValueExists),
          OP(Fld, FindValue),
          OP(Fld, FindNotValue),
          OP(Fld, FindValueAsArraySet),
          OP(Fld, FindSingleValue),
          OP(Fld, FindRange),
          OP(Fld, FindRangeAsArraySet),
          OP(Fld, FindValues),
          OP(Fld, FindRanges),
          OP(Fld, FindValuesAndRanges),
          OP(Fld, FindNulls),
          OP(Fld, FindNotNulls),
          OP(Fld, InvertSelection),
          OP(Fld, FindDistinct),
          OP(Fld, Defragment),
          OVERLOAD(Fld, Diagnose, bool(Fld::*)(smart_ptr<I_OStream>, EVerboseLevel)),
          OVERLOAD(Fld, Diagnose, bool(Fld::*)(smart_ptr<I_Location>, EVerboseLevel)),
          OP(Fld, Compact),
          OP(Fld, Reindex),
          OP(Fld, Repair),
          OP(Fld, OnDatabaseDestroy)}},
        {"I_FldApproximate",
         I_FldApproximate::kIID,
         609,
         kUnknownSlots,
         SlotCount<I_FldApproximate>(),
         {OP(I_FldApproximate, get_Precision), OP(I_FldApproximate, put_Precision), OP(I_FldApproximate, get_Scale),
          OP(I_FldApproximate, put_Scale)}},
        {"I_FldBlob",
         I_FldBlob::kIID,
         603,
         kUnknownSlots,
         SlotCount<I_FldBlob>(),
         {OP(I_FldBlob, get_SegmentSize), OP(I_FldBlob, put_SegmentSize), OP(I_FldBlob, get_Compressed),
          OP(I_FldBlob, put_Compressed), OP(I_FldBlob, get_DataSize), OP(I_FldBlob, put_DataSize),
          OP(I_FldBlob, get_FirstSegment), OP(I_FldBlob, DeleteData), OP(I_FldBlob, ReadData), OP(I_FldBlob, WriteData),
          OP(I_FldBlob, ToFile), OP(I_FldBlob, FromFile), OP(I_FldBlob, Compact), OP(I_FldBlob, Defragment)}},
        {"I_FldObjectPtr",
         I_FldObjectPtr::kIID,
         604,
         kUnknownSlots,
         SlotCount<I_FldObjectPtr>(),
         {OP(I_FldObjectPtr, RegisterAsLink), OP(I_FldObjectPtr, get_Target), OP(I_FldObjectPtr, put_Target),
          OP(I_FldObjectPtr, get_OnDelete), OP(I_FldObjectPtr, put_OnDelete), OP(I_FldObjectPtr, get_TargetValue),
          OP(I_FldObjectPtr, put_TargetValue), OP(I_FldObjectPtr, ConvertFromRDB)}},
        {"I_FldObjectsPtr",
         I_FldObjectsPtr::kIID,
         0,
         kUnknownSlots,
         SlotCount<I_FldObjectsPtr>(),
         {OP(I_FldObjectsPtr, Slot1), OP(I_FldObjectsPtr, Slot2), OP(I_FldObjectsPtr, Slot3),
          OP(I_FldObjectsPtr, Slot4), OP(I_FldObjectsPtr, Slot5), OP(I_FldObjectsPtr, Slot6)}},
        {"I_FldPicture",
         I_FldPicture::kIID,
         606,
         kUnknownSlots,
         SlotCount<I_FldPicture>(),
         {OP(I_FldPicture, get_DefQuality), OP(I_FldPicture, put_DefQuality), OP(I_FldPicture, get_PictureType),
          OP(I_FldPicture, ReadPicture), OP(I_FldPicture, ReadPictureAs), OP(I_FldPicture, WritePictureAs),
          OP(I_FldPicture, WritePixMapAs), OP(I_FldPicture, ReadAsPixMap)}},
        {"I_FldString",
         I_FldString::kIID,
         607,
         kUnknownSlots,
         SlotCount<I_FldString>(),
         {OP(I_FldString, get_IndexByWords), OP(I_FldString, put_IndexByWords), OP(I_FldString, get_IsSingleByte),
          OP(I_FldString, FindStartsWith), OP(I_FldString, FindEndsWith), OP(I_FldString, FindContains),
          OP(I_FldString, SplitToWords)}},
        {"I_IndexStyle",
         I_IndexStyle::kIID,
         901,
         kUnknownSlots,
         SlotCount<I_IndexStyle>(),
         {OP(I_IndexStyle, get_ID), OP(I_IndexStyle, get_Name), OP(I_IndexStyle, get_IsTemporary),
          OP(I_IndexStyle, put_Name)}},
        {"I_Link",
         I_Link::kIID,
         1001,
         SlotCount<I_Storage>(),
         SlotCount<I_Link>(),
         {OP(Lnk, get_BranchCount),
          OP(Lnk, get_ID),
          OP(Lnk, get_IsBetween),
          OP(Lnk, get_Database),
          OP(Lnk, get_IsStatic),
          OP(Lnk, get_IsTemporary),
          OP(Lnk, get_Kind),
          OP(Lnk, get_LinkName),
          OP(Lnk, put_LinkName),
          OP(Lnk, get_OnDelete),
          OP(Lnk, put_OnDelete),
          OP(Lnk, get_OnUpdate),
          OP(Lnk, put_OnUpdate),
          OP(Lnk, get_Table),
          OP(Lnk, get_Owner),
          OP(Lnk, put_Owner),
          OP(Lnk, CountLinked),
          OP(Lnk, FindLinked),
          OP(Lnk, FindExclusivelyLinked),
          OP(Lnk, FindAllLinked),
          OP(Lnk, FindLinkedAsBitSet),
          OP(Lnk, get_IsLinked),
          OP(Lnk, LinkRecords),
          OVERLOAD(Lnk, UnlinkRecords, void(Lnk::*)(uint32_t*)),
          OVERLOAD(Lnk, UnlinkRecords, void(Lnk::*)(uint32_t, smart_ptr<const I_Table>, ERecursionDirection)),
          OP(Lnk, DeleteLinkedRecords),
          OP(Lnk, DeleteAllLinkedRecords),
          OP(Lnk, UpdateLinkedRecords),
          OP(Lnk, IsUpdateAllowedFor),
          OP(Lnk, IsDeletionAllowedFor),
          OP(Lnk, FlushLink),
          OP(Lnk, Compact),
          OP(Lnk, Defragment),
          OVERLOAD(Lnk, Diagnose, bool(Lnk::*)(smart_ptr<I_OStream>, EVerboseLevel)),
          OVERLOAD(Lnk, Diagnose, bool(Lnk::*)(smart_ptr<I_Location>, EVerboseLevel)),
          OP(Lnk, Repair),
          OP(Lnk, get_ForeignPlugin)}},
        {"I_Link2",
         I_Link2::kIID,
         1002,
         kUnknownSlots,
         SlotCount<I_Link2>(),
         {OP(Lnk2, get_LeftType),
          OP(Lnk2, get_RightType),
          OP(Lnk2, LinkRecords),
          OP(Lnk2, UnlinkRecords),
          OP(Lnk2, CountLinkedFrom1ToMany),
          OP(Lnk2, CountLinkedFromManyTo1),
          OP(Lnk2, FindLinkedFrom1ToMany),
          OP(Lnk2, FindLinkedFromManyTo1),
          OP(Lnk2, FindAllLinkedInManyTable),
          OP(Lnk2, FindAllLinkedIn1Table),
          OP(Lnk2, CountLinkedChildren),
          OP(Lnk2, CountLinkedParents),
          OP(Lnk2, FindLinkedChildren),
          OP(Lnk2, FindLinkedParents),
          OP(Lnk2, FindAllLinkedChildren),
          OP(Lnk2, FindAllLinkedParents),
          OP(Lnk2, DetectLinkDirection),
          OP(Lnk2, get_OppositeTable),
          OVERLOAD(Lnk2, CopyLinksFrom, void(Lnk2::*)(smart_ptr<I_Link2>)),
          OVERLOAD(Lnk2, CopyLinksFrom, void(Lnk2::*)(smart_ptr<I_Link2>, smart_ptr<I_Link2>)),
          OP(Lnk2, CopyLinksTo)}},
        {"I_LinkOnValues",
         I_LinkOnValues::kIID,
         1008,
         kUnknownSlots,
         SlotCount<I_LinkOnValues>(),
         {OP(I_LinkOnValues, get_FieldCount), OP(I_LinkOnValues, get_PrimaryKeyField),
          OP(I_LinkOnValues, get_ForeignKeyField)}},
        {"I_RemoteProxy",
         I_RemoteProxy::kIID,
         0,
         kUnknownSlots,
         SlotCount<I_RemoteProxy>(),
         {OP(I_RemoteProxy, Slot1)}},
        {"I_Table",
         I_Table::kIID,
         2001,
         kUnknownSlots,
         SlotCount<I_Table>(),
         {OP(Table, get_ID),
          OP(Table, get_Name),
          OP(Table, put_Name),
          OP(Table, get_Database),
          OP(Table, get_IsSystem),
          OP(Table, get_IsTemporary),
          OP(Table, get_RecordExists),
          OP(Table, get_Size),
          OP(Table, get_FieldCount),
          OVERLOAD(Table, get_Field, smart_ptr<I_Field>(Table::*)(uint16_t) const),
          OVERLOAD(Table, get_Field, smart_ptr<I_Field>(Table::*)(const String&) const),
          OP(Table, get_RecordCount),
          OP(Table, get_PhysicalRecordCount),
          OP(Table, get_EOF),
          OP(Table, get_BOF),
          OP(Table, get_RecID),
          OP(Table, put_RecID),
          OP(Table, get_OID),
          OP(Table, put_OID),
          OP(Table, get_ForceRead),
          OP(Table, put_ForceRead),
          OP(Table, get_MaxRecordCount),
          OP(Table, put_MaxRecordCount),
          OP(Table, get_IndexChanges),
          OP(Table, put_IndexChanges),
          OP(Table, CreateField),
          OP(Table, DropField),
          OP(Table, ConvertField),
          OP(Table, SetBlank),
          OP(Table, AddRecord),
          OP(Table, DeleteRecord),
          OP(Table, UpdateRecord),
          OP(Table, DeleteAllRecords),
          OP(Table, UpdateAllRecords),
          OP(Table, Flush),
          OP(Table, FirstRecord),
          OP(Table, LastRecord),
          OP(Table, NextRecord),
          OP(Table, PrevRecord),
          OP(Table, put_RecordBufferSize),
          OP(Table, get_RecordBufferSize),
          OP(Table, SelectAllRecords),
          OP(Table, SelectNoneRecords),
          OP(Table, InvertSelection),
          OVERLOAD(Table, Sort, smart_ptr<ArraySet>(Table::*)(smart_ptr<Set>, smart_ptr<I_Field>, bool)),
          OVERLOAD(Table, Sort, smart_ptr<ArraySet>(Table::*)(smart_ptr<Set>, smart_ptr<SortOrder>)),
          OP(Table, get_LinkCount),
          OVERLOAD(Table, get_Link, smart_ptr<I_Link>(Table::*)(uint16_t) const),
          OVERLOAD(Table, get_Link, smart_ptr<I_Link>(Table::*)(const String&) const),
          OP(Table, Defragment),
          OVERLOAD(Table, Diagnose, bool(Table::*)(smart_ptr<I_OStream>, EVerboseLevel)),
          OVERLOAD(Table, Diagnose, bool(Table::*)(smart_ptr<I_Location>, EVerboseLevel)),
          OP(Table, Compact),
          OP(Table, Reindex),
          OP(Table, Repair),
          OP(Table, OnDatabaseDestroy),
          OP(Table, Dump),
          OP(Table, LoadDump),
          OP(Table, Export),
          OP(Table, Import)}},
        {"I_Task",
         I_Task::kIID,
         2002,
         kUnknownSlots,
         SlotCount<I_Task>(),
         {OP(I_Task, get_Name), OP(I_Task, put_Name), OP(I_Task, get_State), OP(I_Task, put_State),
          OP(I_Task, get_Error), OP(I_Task, put_Error), OP(I_Task, get_AffectedRecords),
          OP(I_Task, put_AffectedRecords), OP(I_Task, get_Completion), OP(I_Task, Run), OP(I_Task, Destroy)}},
        {"I_TaskManager",
         I_TaskManager::kIID,
         2003,
         kUnknownSlots,
         SlotCount<I_TaskManager>(),
         {OP(Mgr, get_TaskCount), OP(Mgr, AppendTask), OP(Mgr, RemoveTask),
          OVERLOAD(Mgr, Task, smart_ptr<I_Task>(Mgr::*)(uint32_t) const),
          OVERLOAD(Mgr, Task, smart_ptr<I_Task>(Mgr::*)(const UChar*) const), OP(Mgr, CancelTask)}},
        {"I_TaskStatistic",
         I_TaskStatistic::kIID,
         0,
         kUnknownSlots,
         SlotCount<I_TaskStatistic>(),
         {OP(I_TaskStatistic, Slot1), OP(I_TaskStatistic, Slot2), OP(I_TaskStatistic, Slot3),
          OP(I_TaskStatistic, Slot4), OP(I_TaskStatistic, Slot5), OP(I_TaskStatistic, Slot6),
          OP(I_TaskStatistic, Slot7)}},
    };
}

#undef OP
#undef OVERLOAD

// Checks the base values on which the lists rest. When this test fails, look here first, because
// the failures of the layout test may be mere consequences.
TEST(PublicInterfaces, UnknownTakesTheFirstFiveSlots)
{
    // Two slots come before AddRef. Under this ABI a virtual destructor takes two slots, and it
    // cannot be listed by name because C++ does not allow taking its address. With 8-byte pointers
    // the pointer to AddRef holds 1 + 2 * 8 = 17.
    EXPECT_EQ(SlotOf(&I_Unknown::AddRef), 2);
    EXPECT_EQ(SlotOf(&I_Unknown::Release), 3);
    EXPECT_EQ(SlotOf(&I_Unknown::QueryInterface), 4);
    // QueryInterface in slot 4 is therefore the last operation, and a derived interface continues
    // at 5.
    EXPECT_EQ(SlotCount<I_Unknown>(), kUnknownSlots);
    // The nine operations of a storage come before those of a link.
    EXPECT_EQ(SlotCount<I_Storage>(), kUnknownSlots + 9);
    // The entry of I_Link uses the slot count of I_Storage as its base, which makes sense only
    // while I_Link really derives from it. The extra parentheses keep the comma between the
    // template arguments from splitting the macro argument.
    EXPECT_TRUE((std::is_base_of_v<I_Storage, I_Link>));
}

// Compares each measured slot with the position in its list. The checks are EXPECT and not ASSERT,
// so one run reports all the differences. An operation inserted in the middle shows up as a row of
// failures, and the first of them marks the place of the change.
TEST(PublicInterfaces, OperationsStandInTheListedOrder)
{
    // The vector returned by Layouts is a temporary, but the range-based loop keeps it alive until
    // the last pass, so the reference stays valid.
    for (const InterfaceLayout& layout : Layouts())
    {
        // Adds the interface name to each failure reported in this pass, including those of the
        // inner loop; without it, a failure would show bare numbers from a line shared by all
        // interfaces.
        SCOPED_TRACE(layout.name);
        EXPECT_EQ(layout.id, layout.expectedId);
        // After the loop the total is compared as well, so an interface that is longer than its
        // list fails even when each listed row is right.
        for (size_t i = 0; i < layout.operations.size(); ++i)
        {
            // The number printed counts from 1, like a numbered list, while the index counts from
            // 0.
            SCOPED_TRACE(::testing::Message() << (i + 1) << ". " << layout.operations[i].name);
            // For CreateField of I_Table the index is 25, so the expected slot is 5 + 25 = 30. The
            // cast keeps the sum in the signed type of the slots.
            EXPECT_EQ(layout.operations[i].slot, layout.baseSlots + static_cast<ptrdiff_t>(i));
        }
        // Nothing is declared beyond the list.
        EXPECT_EQ(layout.slotCount, layout.baseSlots + static_cast<ptrdiff_t>(layout.operations.size()));
    }
}

// Passed like smart_ptr<const I_PropertyContainer>: one pointer, and not trivially
// copyable, so the caller hands over the address of a temporary. It stands in for
// the real holder because the property interface is not part of this layer.
struct NullPropertyHolder
{
    // Has to be declared because the copy constructor below suppresses the implicit one. The empty
    // braces in the call through the slot use it to make a holder with a null pointer.
    NullPropertyHolder() = default;
    // Written out although it does what the default would do: a copy constructor with a body is
    // not trivial, and that makes the ABI pass the object by address. With a defaulted copy
    // constructor and destructor, the single pointer would travel in a register instead.
    NullPropertyHolder(const NullPropertyHolder& other) : pointer(other.pointer) {}
    // The empty body counts as user-provided, so the destructor is not trivial either. Each of the
    // two is enough by itself to force passing by address.
    ~NullPropertyHolder() {}
    // The only data, so the called side finds the pointer at offset 0 of the temporary, where a
    // one-pointer holder keeps its own.
    const void* pointer = nullptr;
};
// The called side reads the temporary as its own holder type, so the sizes must agree. The holder
// of I_Unknown is measured here in place of the property holder.
static_assert(sizeof(NullPropertyHolder) == sizeof(smart_ptr<const I_Unknown>), "one pointer, like the holder");
// If the holder became trivially copyable, it could be passed by value in a register, and
// NullPropertyHolder would no longer imitate the way the argument travels.
static_assert(!std::is_trivially_copyable_v<smart_ptr<const I_Unknown>>, "the holder is passed by reference");

using CreateFieldAtSlot = smart_ptr<I_Field> (I_Table::*)(const String&, uint32_t, uint16_t, NullPropertyHolder);

// The member that a caller built against the interface reaches at that slot.
CreateFieldAtSlot MemberAtSlot(ptrdiff_t slot)
{
    // Builds by hand what the compiler stores for a virtual member: the odd first word marks it as
    // virtual and gives the byte offset, and the second word is the adjustment of the object
    // pointer, zero because the operation is in the table of I_Table itself. Slot 30 gives 1 + 30
    // * 8 = 241.
    const MemberPointerRep rep = {1 + static_cast<uintptr_t>(slot) * sizeof(void*), 0};
    CreateFieldAtSlot member;
    // A member pointer cannot be cast from integers, so the bytes are copied. The copy takes the
    // size of the member pointer, two words under this ABI, and MemberPointerRep must match it.
    std::memcpy(&member, &rep, sizeof member);
    // The pointer names a slot and not a function; the function is looked up in the table of the
    // object on which the call is made. The caller must give a slot whose operation really has
    // this signature.
    return member;
}

// Goes beyond comparing numbers by making a real call through the slot, as a separately built
// caller would. It shows that the position, the passing of the arguments and the returned holder
// all fit together.
TEST(PublicInterfaces, CreateFieldIsReachedAsThe26thOperationOfATable)
{
    // The two tests that create doubles call this before anything else; the two layout tests
    // create no objects and do without it.
    test::InstallTestServices();
    // Kept under its concrete type because the recorded calls are read from the double and not
    // from the interface. This holder also keeps the table alive for the raw pointer below.
    smart_ptr<test::FakeTable> fake(new test::FakeTable(u"Items"));
    I_Table* table = fake.get();

    // The 26th operation counted from 1 is index 25 after the five base slots, so the slot is 5 +
    // 26 - 1 = 30. The name CreateField does not appear in the call: only the number leads there.
    // The parentheses around the member access are required, because the call operator binds more
    // tightly.
    const smart_ptr<I_Field> field = (table->*MemberAtSlot(kUnknownSlots + 26 - 1))(String(u"Price"), 13, 4, {});

    // Has to stop the test on failure, since the next line reads element 0. A count other than one
    // would also mean that the slot led to another operation or that the call was repeated.
    ASSERT_EQ(fake->get_CreateFieldCalls().size(), 1u);
    const test::FakeTable::CreateFieldCall& call = fake->get_CreateFieldCalls()[0];
    EXPECT_TRUE(call.name == String(u"Price"));
    // Type and flags are given different values, 13 and 4, so that exchanged or shifted arguments
    // would be noticed.
    EXPECT_EQ(call.type, 13u);
    EXPECT_EQ(call.flags, 4u);
    // Shows that the double read the pointer inside the temporary. Had it taken the address of the
    // temporary for the pointer itself, the value would not be null.
    EXPECT_EQ(call.properties, nullptr);
    // Stops the test if no field came back, because the following lines dereference it.
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->get_Name() == String(u"Price"));
    EXPECT_EQ(field->get_Type(), 13u);
    // The table must also hand out the same field under number 1, so it has kept the field it
    // created and did not merely return it.
    EXPECT_EQ(table->get_Field(1), field);
}

// Asked for its own id, a double answers its interface part; a double of an
// interface without an id is never found by id.
template <class Interface, class FakeClass> void ExpectAnswersOwnId(FakeClass* fake)
{
    // Checked while compiling: an operation added to an interface breaks the build until its
    // double implements it.
    static_assert(!std::is_abstract_v<FakeClass>, "the double overrides every operation");
    // The cast to Interface comes first so that the path to I_Unknown runs through the interface
    // under test, which matters for a double with more than one interface base. The holder keeps
    // the double alive while the raw pointer is compared below.
    smart_ptr<I_Unknown> object(static_cast<Interface*>(fake));
    // An ordinary run-time test, so both branches must compile for every interface. Converting the
    // holder asks the object for the interface by id. The first branch compares addresses and not
    // just success, because a double may answer with the wrong one of its parts. The second
    // applies to the three interfaces whose id is listed as 0.
    if (Interface::kIID != 0)
        EXPECT_EQ(smart_ptr<Interface>(object).get(), static_cast<Interface*>(fake));
    else
        EXPECT_FALSE(smart_ptr<Interface>(object));
}

// Covers the same twenty interfaces as Layouts. A new interface needs an entry there and a line
// here, since nothing compares the two lists.
TEST(PublicInterfaces, EachInterfaceHasADoubleThatOverridesEveryOperation)
{
    test::InstallTestServices();
    // Only the interface is named; the type of the double is deduced from the argument. Each
    // double is created for this one call and handed over to the helper's holder.
    ExpectAnswersOwnId<I_Connectable>(new test::FakeConnectable());
    // The id is 0, so the lookup is expected to find nothing although the object does implement
    // the interface. The same holds for I_FldObjectsPtr and I_TaskStatistic below.
    ExpectAnswersOwnId<I_RemoteProxy>(new test::FakeRemoteProxy());
    ExpectAnswersOwnId<I_Database>(new test::FakeDatabase(u"shop.zdb"));
    ExpectAnswersOwnId<I_Encryptable>(new test::FakeEncryptable());
    ExpectAnswersOwnId<I_Field>(new test::FakeField(String(u"Price"), 13));
    ExpectAnswersOwnId<I_FldApproximate>(new test::FakeFldApproximate());
    ExpectAnswersOwnId<I_FldBlob>(new test::FakeFldBlob());
    ExpectAnswersOwnId<I_FldObjectPtr>(new test::FakeFldObjectPtr());
    ExpectAnswersOwnId<I_FldObjectsPtr>(new test::FakeFldObjectsPtr());
    ExpectAnswersOwnId<I_FldPicture>(new test::FakeFldPicture());
    ExpectAnswersOwnId<I_FldString>(new test::FakeFldString());
    ExpectAnswersOwnId<I_IndexStyle>(new test::FakeIndexStyle(u"style", 1));
    ExpectAnswersOwnId<I_Link>(new test::FakeLink(u"link"));
    ExpectAnswersOwnId<I_Link2>(new test::FakeLink2());
    ExpectAnswersOwnId<I_LinkOnValues>(new test::FakeLinkOnValues());
    ExpectAnswersOwnId<I_Table>(new test::FakeTable(u"Items"));
    ExpectAnswersOwnId<I_Task>(new test::FakeTask());
    ExpectAnswersOwnId<I_TaskManager>(new test::FakeTaskManager());
    ExpectAnswersOwnId<I_TaskStatistic>(new test::FakeTaskStatistic());

    // This double is a local variable that ends with the scope, so it is not passed to the helper,
    // which would put it under a counting holder. Its two checks are repeated here directly.
    test::FakeConnection connection;
    static_assert(!std::is_abstract_v<test::FakeConnection>, "the double overrides every operation");
    // The answer must be the address of the I_Connection part, which can differ from the address
    // of the whole double when that has several bases.
    EXPECT_EQ(connection.QueryInterface(IID_I_Connection), static_cast<I_Connection*>(&connection));
}

} // namespace
} // namespace qmx
