// One double for each public interface that tests/support does not already cover.
// Each overrides every operation of its interface (with `override`, so a double
// that names an operation the interface lacks does not compile, and one that
// misses an operation stays abstract); none of the operations is meant to be
// called.
#pragma once

#include <cstdint>

#include "base/object/I_Connectable.h"
#include "base/object/I_Encryptable.h"
#include "base/object/I_Link.h"
#include "base/object/I_Task.h"
#include "base/object/I_TypedFields.h"
#include "tests/support/FldBlobStubs.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

// Reference counting and a one-row interface table for the interface: its own id,
// or id 1 for an interface without one.
template <class Interface> class Fake : public Interface
{
    // Supplies the counting and the lookup, which works from the table below. As in the other
    // classes that use this macro, the count starts at 0 and the last Release deletes the object,
    // so a double put into a smart_ptr must come from new.
    QMX_IMPLEMENT_UNKNOWN

public:
    // Written once in the template, so each double gets a table for its own interface without
    // adding anything.
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // The function-local static exists once per Interface, so the doubles do not share rows.
        // An id of 0 must not go into the first row, because 0 marks the end of the table and the
        // lookup would find nothing; such an interface gets id 1 instead. With a non-zero id the
        // row still answers id 1, since the first row does so whatever its own id.
        static const INTERFACE_ITEM table[] = {
            {Interface::kIID != 0 ? Interface::kIID : IID_I_Unknown, OffsetOf<Interface>(this)}, {0, 0}};
        return table;
    }
};

// The pattern for the doubles below: parameters stay unnamed because no body uses them, and each
// body passes its operation's name on, so that a failure tells which one was reached.
class FakeConnectable : public Fake<I_Connectable>
{
public:
    void ReadRemoteID() override { UnexpectedCall("ReadRemoteID"); }
    void WriteRemoteID() const override { UnexpectedCall("WriteRemoteID"); }
    void RecvStructure() override { UnexpectedCall("RecvStructure"); }
    void SendStructure() override { UnexpectedCall("SendStructure"); }
    // There is no return statement here or in the other non-void stubs, which is valid only
    // because UnexpectedCall does not come back. If it ever returned, running off the end would be
    // undefined behaviour.
    smart_ptr<I_Connection> get_Connection() const override { UnexpectedCall("get_Connection"); }
    void put_Connection(smart_ptr<I_Connection>) override { UnexpectedCall("put_Connection"); }
    // No made-up id is returned: a plain 0 could pass for a real answer and hide the call.
    uint32_t get_RemoteID() const override { UnexpectedCall("get_RemoteID"); }
    void put_RemoteID(uint32_t) override { UnexpectedCall("put_RemoteID"); }
    bool get_IsStatic() const override { UnexpectedCall("get_IsStatic"); }
};

// The operation is known only by its position, so the text passed on is that same slot name.
class FakeRemoteProxy : public Fake<I_RemoteProxy>
{
public:
    void Slot1() override { UnexpectedCall("Slot1"); }
};

// Keys arrive as smart_ptr by value, so a call holds a reference for its duration and drops it
// again however the call ends.
class FakeEncryptable : public Fake<I_Encryptable>
{
public:
    bool get_IsEncrypted() const override { UnexpectedCall("get_IsEncrypted"); }
    bool get_IsStructureEncrypted() const override { UnexpectedCall("get_IsStructureEncrypted"); }
    void UseEncryptionKey(smart_ptr<EncryptionKey>) override { UnexpectedCall("UseEncryptionKey"); }
    bool RequiresEncryptionKey() const override { UnexpectedCall("RequiresEncryptionKey"); }
    bool CanBeEncrypted() const override { UnexpectedCall("CanBeEncrypted"); }
    void Encrypt(smart_ptr<EncryptionKey>) override { UnexpectedCall("Encrypt"); }
    void Decrypt(smart_ptr<EncryptionKey>) override { UnexpectedCall("Decrypt"); }
    // Both keys have the same type, so the signature cannot show which is the old one and which
    // the new; the interface header has to be consulted for the order.
    void ChangeEncryptionKey(smart_ptr<EncryptionKey>, smart_ptr<EncryptionKey>) override
    {
        UnexpectedCall("ChangeEncryptionKey");
    }
    void VerifyEncryptionKey(smart_ptr<EncryptionKey>) const override { UnexpectedCall("VerifyEncryptionKey"); }
    void UseStructureEncryptionKey(smart_ptr<EncryptionKey>) override { UnexpectedCall("UseStructureEncryptionKey"); }
    void EncryptStructure(smart_ptr<EncryptionKey>) override { UnexpectedCall("EncryptStructure"); }
    void DecryptStructure(smart_ptr<EncryptionKey>) override { UnexpectedCall("DecryptStructure"); }
    void ChangeStructureEncryptionKey(smart_ptr<EncryptionKey>, smart_ptr<EncryptionKey>) override
    {
        UnexpectedCall("ChangeStructureEncryptionKey");
    }
    // The const is part of the signature: without it this would be a different function and
    // override would refuse it.
    void VerifyStructureEncryptionKey(smart_ptr<EncryptionKey>) const override
    {
        UnexpectedCall("VerifyStructureEncryptionKey");
    }
    // Takes the child as a raw pointer, unlike the keys above, so the call itself adds no
    // reference to it.
    uint32_t RegisterChildObject(I_Encryptable*) override { UnexpectedCall("RegisterChildObject"); }
    uint32_t UnRegisterChildObject(I_Encryptable*) override { UnexpectedCall("UnRegisterChildObject"); }
};

// Getter and setter are separate virtual functions, so each needs its own stub; leaving out one
// would keep the class abstract.
class FakeFldApproximate : public Fake<I_FldApproximate>
{
public:
    uint16_t get_Precision() const override { UnexpectedCall("get_Precision"); }
    void put_Precision(uint16_t) override { UnexpectedCall("put_Precision"); }
    uint16_t get_Scale() const override { UnexpectedCall("get_Scale"); }
    void put_Scale(uint16_t) override { UnexpectedCall("put_Scale"); }
};

// The body is empty because the stubs come from the FldBlobStubs layer, which sits between this
// class and Fake<I_FldBlob>. Counting and table still come from Fake at the bottom. A new pure
// operation in I_FldBlob has to be stubbed in that layer or here, or this class can no longer be
// created.
class FakeFldBlob : public FldBlobStubs<Fake<I_FldBlob>>
{
};

// Nothing is remembered between calls: a put here does not feed the matching get, so a test that
// needs a working target must use another class.
class FakeFldObjectPtr : public Fake<I_FldObjectPtr>
{
public:
    void RegisterAsLink() override { UnexpectedCall("RegisterAsLink"); }
    smart_ptr<I_Table> get_Target() const override { UnexpectedCall("get_Target"); }
    void put_Target(smart_ptr<I_Table>) override { UnexpectedCall("put_Target"); }
    EOnDeletion get_OnDelete() const override { UnexpectedCall("get_OnDelete"); }
    void put_OnDelete(EOnDeletion) override { UnexpectedCall("put_OnDelete"); }
    uint32_t get_TargetValue() const override { UnexpectedCall("get_TargetValue"); }
    void put_TargetValue(uint32_t) override { UnexpectedCall("put_TargetValue"); }
    void ConvertFromRDB(smart_ptr<I_Field>, smart_ptr<I_Field>) override { UnexpectedCall("ConvertFromRDB"); }
};

// The order of the slots in the virtual table is set by the interface's declaration. Reordering
// the stubs here changes nothing, but the number in each text must match its function to keep a
// failure readable.
class FakeFldObjectsPtr : public Fake<I_FldObjectsPtr>
{
public:
    void Slot1() override { UnexpectedCall("Slot1"); }
    void Slot2() override { UnexpectedCall("Slot2"); }
    void Slot3() override { UnexpectedCall("Slot3"); }
    void Slot4() override { UnexpectedCall("Slot4"); }
    void Slot5() override { UnexpectedCall("Slot5"); }
    void Slot6() override { UnexpectedCall("Slot6"); }
};

// Like the others it holds no data, neither picture nor quality, so creating one needs no
// arguments or set-up.
class FakeFldPicture : public Fake<I_FldPicture>
{
public:
    uint16_t get_DefQuality() const override { UnexpectedCall("get_DefQuality"); }
    void put_DefQuality(uint16_t) override { UnexpectedCall("put_DefQuality"); }
    PictType get_PictureType() const override { UnexpectedCall("get_PictureType"); }
    uint8_t* ReadPicture() override { UnexpectedCall("ReadPicture"); }
    // The buffer pointer and size are outputs by reference. The stub leaves them untouched, so a
    // caller must not expect them to be set after the failure.
    bool ReadPictureAs(PictType, uint16_t, uint8_t*&, uint32_t&) override { UnexpectedCall("ReadPictureAs"); }
    bool WritePictureAs(void*, PictType, uint16_t, uint32_t) override { UnexpectedCall("WritePictureAs"); }
    // Three int32_t values stand side by side; override compares only types, so a mix-up of their
    // meaning would not be noticed by the compiler.
    bool WritePixMapAs(void*, int32_t, int32_t, int32_t, PictType, uint16_t) override
    {
        UnexpectedCall("WritePixMapAs");
    }
    bool ReadAsPixMap(void*&, int32_t&, int32_t&, int32_t&) override { UnexpectedCall("ReadAsPixMap"); }
};

// The search stubs share one parameter list and differ only in name, so the text passed on is what
// tells them apart in a failure.
class FakeFldString : public Fake<I_FldString>
{
public:
    bool get_IndexByWords() const override { UnexpectedCall("get_IndexByWords"); }
    void put_IndexByWords(bool) override { UnexpectedCall("put_IndexByWords"); }
    bool get_IsSingleByte() const override { UnexpectedCall("get_IsSingleByte"); }
    smart_ptr<BitSet> FindStartsWith(smart_ptr<const I_Value>, smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("FindStartsWith");
    }
    smart_ptr<BitSet> FindEndsWith(smart_ptr<const I_Value>, smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("FindEndsWith");
    }
    smart_ptr<BitSet> FindContains(smart_ptr<const I_Value>, smart_ptr<const BitSet>, ESearch) const override
    {
        UnexpectedCall("FindContains");
    }
    // Returns a String by value, but none is built, as control does not get past the call.
    String SplitToWords(const String&) override { UnexpectedCall("SplitToWords"); }
};

// Sides appear as 1 and Many in some names and as parents and children in others. They are
// separate virtual functions, so no stub may forward to another; each reports its own name.
class FakeLink2 : public Fake<I_Link2>
{
public:
    uint16_t get_LeftType() const override { UnexpectedCall("get_LeftType"); }
    uint16_t get_RightType() const override { UnexpectedCall("get_RightType"); }
    void LinkRecords(uint32_t, uint32_t) override { UnexpectedCall("LinkRecords"); }
    void UnlinkRecords(uint32_t, uint32_t) override { UnexpectedCall("UnlinkRecords"); }
    uint32_t CountLinkedFrom1ToMany(uint32_t) const override { UnexpectedCall("CountLinkedFrom1ToMany"); }
    uint32_t CountLinkedFromManyTo1(uint32_t) const override { UnexpectedCall("CountLinkedFromManyTo1"); }
    smart_ptr<ArraySet> FindLinkedFrom1ToMany(uint32_t) const override { UnexpectedCall("FindLinkedFrom1ToMany"); }
    smart_ptr<ArraySet> FindLinkedFromManyTo1(uint32_t) const override { UnexpectedCall("FindLinkedFromManyTo1"); }
    smart_ptr<BitSet> FindAllLinkedInManyTable() const override { UnexpectedCall("FindAllLinkedInManyTable"); }
    smart_ptr<BitSet> FindAllLinkedIn1Table() const override { UnexpectedCall("FindAllLinkedIn1Table"); }
    uint32_t CountLinkedChildren(uint32_t) const override { UnexpectedCall("CountLinkedChildren"); }
    uint32_t CountLinkedParents(uint32_t) const override { UnexpectedCall("CountLinkedParents"); }
    smart_ptr<ArraySet> FindLinkedChildren(uint32_t) const override { UnexpectedCall("FindLinkedChildren"); }
    smart_ptr<ArraySet> FindLinkedParents(uint32_t) const override { UnexpectedCall("FindLinkedParents"); }
    smart_ptr<BitSet> FindAllLinkedChildren() const override { UnexpectedCall("FindAllLinkedChildren"); }
    smart_ptr<BitSet> FindAllLinkedParents() const override { UnexpectedCall("FindAllLinkedParents"); }
    // Overrides must repeat the pointer-to-const parameters exactly; smart_ptr<I_Table> is another
    // type and would not match.
    int32_t DetectLinkDirection(smart_ptr<const I_Table>, smart_ptr<const I_Table>) const override
    {
        UnexpectedCall("DetectLinkDirection");
    }
    smart_ptr<I_Table> get_OppositeTable(smart_ptr<const I_Table>) const override
    {
        UnexpectedCall("get_OppositeTable");
    }
    void CopyLinksFrom(smart_ptr<I_Link2>) override { UnexpectedCall("CopyLinksFrom"); }
    // Overload of the function above. Both must be overridden here, as one alone would leave the
    // class abstract and hide the other by name. Both pass the same text, so a failure does not
    // tell which of them was called.
    void CopyLinksFrom(smart_ptr<I_Link2>, smart_ptr<I_Link2>) override { UnexpectedCall("CopyLinksFrom"); }
    void CopyLinksTo(smart_ptr<I_Link2>, smart_ptr<I_Link2>) override { UnexpectedCall("CopyLinksTo"); }
};

// The fields are reached by a uint16_t index, but the stub checks no range: index 0 fails just
// like an index past the end.
class FakeLinkOnValues : public Fake<I_LinkOnValues>
{
public:
    uint16_t get_FieldCount() const override { UnexpectedCall("get_FieldCount"); }
    smart_ptr<I_Field> get_PrimaryKeyField(uint16_t) const override { UnexpectedCall("get_PrimaryKeyField"); }
    smart_ptr<I_Field> get_ForeignKeyField(uint16_t) const override { UnexpectedCall("get_ForeignKeyField"); }
};

class FakeTask : public Fake<I_Task>
{
public:
    // Returns a reference, yet the class needs no String member to bind it to, because the call
    // does not return.
    const String& get_Name() const override { UnexpectedCall("get_Name"); }
    void put_Name(const String&) override { UnexpectedCall("put_Name"); }
    EState get_State() const override { UnexpectedCall("get_State"); }
    void put_State(EState) override { UnexpectedCall("put_State"); }
    int32_t get_Error() const override { UnexpectedCall("get_Error"); }
    void put_Error(int32_t) override { UnexpectedCall("put_Error"); }
    // The set is handed out and taken in as a smart_ptr, but the double keeps none, so it prolongs
    // no set's life beyond the call.
    smart_ptr<Set> get_AffectedRecords() const override { UnexpectedCall("get_AffectedRecords"); }
    void put_AffectedRecords(smart_ptr<Set>) override { UnexpectedCall("put_AffectedRecords"); }
    double get_Completion() const override { UnexpectedCall("get_Completion"); }
    void Run() override { UnexpectedCall("Run"); }
    // An ordinary operation of the interface, apart from the C++ destructor: deleting the double
    // through its last Release does not go through here.
    void Destroy() override { UnexpectedCall("Destroy"); }
};

class FakeTaskManager : public Fake<I_TaskManager>
{
public:
    uint32_t get_TaskCount() const override { UnexpectedCall("get_TaskCount"); }
    void AppendTask(smart_ptr<I_Task>) override { UnexpectedCall("AppendTask"); }
    void RemoveTask(smart_ptr<I_Task>) override { UnexpectedCall("RemoveTask"); }
    // Two overloads, by number and by text. A literal 0 fits both equally well and does not
    // compile, so a caller has to write 0u or a typed value. Both report the same name.
    smart_ptr<I_Task> Task(uint32_t) const override { UnexpectedCall("Task"); }
    smart_ptr<I_Task> Task(const UChar*) const override { UnexpectedCall("Task"); }
    void CancelTask(smart_ptr<I_Task>) const override { UnexpectedCall("CancelTask"); }
};

// Stubs with neither parameters nor results, so the number in the text is all that identifies the
// call. When the interface gains a slot, add the stub with its own number rather than copying a
// neighbour's text.
class FakeTaskStatistic : public Fake<I_TaskStatistic>
{
public:
    void Slot1() override { UnexpectedCall("Slot1"); }
    void Slot2() override { UnexpectedCall("Slot2"); }
    void Slot3() override { UnexpectedCall("Slot3"); }
    void Slot4() override { UnexpectedCall("Slot4"); }
    void Slot5() override { UnexpectedCall("Slot5"); }
    void Slot6() override { UnexpectedCall("Slot6"); }
    void Slot7() override { UnexpectedCall("Slot7"); }
};

} // namespace test
} // namespace qmx
