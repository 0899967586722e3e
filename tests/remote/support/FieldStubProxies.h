// Test-only final classes over the field, typed-field, encryptable and index-style
// stubs (the stubs leave AddRef, Release, QueryInterface and, for the field stub,
// the column-buffer operations to the final proxies), a table proxy spy, and the
// factories that make such proxies for object results.
#pragma once

#include <cstdint>

#include "base/text/I_Localizable.h"
#include "remote/objects/ZC_Connectable_Imp.h"
#include "remote/stubs/ZC_Gen_Encryptable.h"
#include "remote/stubs/ZC_Gen_Field.h"
#include "remote/stubs/ZC_Gen_FldApproximate.h"
#include "remote/stubs/ZC_Gen_FldBlob.h"
#include "remote/stubs/ZC_Gen_FldObjectPtr.h"
#include "remote/stubs/ZC_Gen_FldPicture.h"
#include "remote/stubs/ZC_Gen_FldString.h"
#include "remote/stubs/ZC_Gen_IndexStyle.h"
#include "tests/remote/support/StubSession.h"
#include "tests/support/FakeTable.h"
#include "tests/support/TestLocalizable.h"

namespace qmx
{
namespace test
{

// A field proxy without a column: the column-buffer operations do nothing.
class FieldProxy : public ZC_Gen_Field
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const;

    void Init(I_Table*, bool) override {}
    void PutName(const String&) override {}
    void PutIsNullable(bool) override {}
    void PutMaxLength(uint32_t) override {}
    void PutIsMethod(bool) override {}
    void PutIsIndexed(bool) override {}
    void PutIsUnique(bool) override {}
    void PutID(uint16_t) override {}
    void PutSize(uint64_t) override {}
    void PutIsIndexByWords(bool) override {}
    void PutDefaultValue(smart_ptr<I_Value>) override {}
    void Allocate(uint32_t) override {}
    void Deallocate() override {}
    bool get_IsAllocated() const override { return false; }
    void GetData(I_PacketRcv&, bool) override {}
    void PutData(I_PacketSnd&) override {}
    void MoveFirst() override {}
    void MoveLast() override {}
    void MoveNext() override {}
    void MovePrev() override {}
    void MoveTo(uint32_t) override {}
    void LoadValue() override {}
    void StoreValue() override {}
    void DeallocateDynamicData(uint32_t) override {}
};

// A field proxy that answers I_Localizable, as the String, VarChar and Text field
// proxies do.
class LocalizableFieldProxy : public FieldProxy
{
public:
    void* QueryInterface(uint32_t id) const override;
    const I_Localizable* get_Localizable() const { return &mLocalizable; }

private:
    TestLocalizable mLocalizable;
};

template <class Stub, class Interface> class StubProxy : public Stub
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {
            {Interface::kIID, OffsetOf<Interface>(this)}, {IID_I_Connectable, OffsetOf<I_Connectable>(this)}, {0, 0}};
        return table;
    }
};

using ApproximateProxy = StubProxy<ZC_Gen_FldApproximate, I_FldApproximate>;
using BlobProxy = StubProxy<ZC_Gen_FldBlob, I_FldBlob>;
using ObjectPtrProxy = StubProxy<ZC_Gen_FldObjectPtr, I_FldObjectPtr>;
using PictureProxy = StubProxy<ZC_Gen_FldPicture, I_FldPicture>;
using StringFieldProxy = StubProxy<ZC_Gen_FldString, I_FldString>;
using EncryptableProxy = StubProxy<ZC_Gen_Encryptable, I_Encryptable>;
using IndexStyleProxy = StubProxy<ZC_Gen_IndexStyle, I_IndexStyle>;

// A table proxy: the table double with a proxy part that counts its structure
// refreshes.
class TableSpy : public FakeTable, public ZC_Connectable_Imp
{
public:
    explicit TableSpy(uint32_t id);

    int32_t AddRef() const override { return FakeTable::AddRef(); }
    int32_t Release() const override { return FakeTable::Release(); }
    void* QueryInterface(uint32_t id) const override;
    void RecvStructure() override { ++refreshes; }

    int refreshes = 0;
};

// A proxy of `Proxy` with the remote id on the session's connection.
template <class Proxy> smart_ptr<Proxy> Attach(StubSession& session, uint32_t id = 7)
{
    smart_ptr<Proxy> proxy(new Proxy);
    proxy->put_RemoteID(id);
    proxy->put_Connection(session.connection.get());
    return proxy;
}

// Installs table and index-style factories that make a TableSpy or an
// IndexStyleProxy, register it and count what they made; the test clears
// get_ProxyFactories() afterwards.
struct CountingFactories
{
    CountingFactories();

    int tablesMade = 0;
    int stylesMade = 0;
};

} // namespace test
} // namespace qmx
