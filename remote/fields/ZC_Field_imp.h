// qmx::ZC_Field_imp<P>: a column policy made into a field proxy, lacking only the
// reference count, the interface table and the operations of its own kind, which
// the final classes add. Its bases, in order: the policy P (with its stub parts:
// the field stub, the encryptable stub and those of the type layers), the
// foreign-plugin slot, noncopyable.
//
// Identity. Every stub part holds its own remote id and connection; they must
// name the same server object over the same connection whichever I_Connectable
// view a caller uses. put_RemoteID and put_Connection, reached from any stub
// part, set the policy's stub parts in its order and the encryptable stub once
// more. The field stub's id and connection are the object's identity.
//
// Registry. Construction enters the field stub's I_Connectable in the
// connection's stub registry under the remote id (nothing for id 0 or an id
// already taken; no reference). Destruction, before anything else, takes out
// that entry of the connection it was made in, and only while it names this
// proxy (StubRegistration): later identity changes, a duplicate proxy of the id
// and a reopened connection never leave an entry naming a destroyed proxy nor
// take out a live proxy's. Nothing is sent to the server. Then the plug-in slot
// is finalized, then the policy is destroyed.
//
// Diagnose into a location is a remote call (command 0x4DE7C27C, CallRemoteDiagnose)
// whose report comes back as a file; a field without a server object (remote id
// 0) answers false without traffic. Diagnose into a stream answers false, and
// InitCloned and Assign do nothing (the policy's and the field stub's).
#pragma once

#include <cstdint>
#include <utility>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/object/Enumerations.h"
#include "base/object/I_Connection.h"
#include "base/object/noncopyable.h"
#include "base/object/smart_ptr.h"
#include "remote/fields/ZC_BufferedPolicy.h"
#include "remote/objects/ForeignPlugin_imp_NOUnk.h"
#include "remote/objects/StubRegistration.h"
#include "remote/stubs/StubForms.h"
#include "remote/stubs/ZC_Gen_Encryptable.h"
#include "remote/stubs/ZC_Gen_Field.h"

namespace qmx
{

constexpr uint32_t kFieldDiagnoseCommand = 0x4DE7C27C;

template <class P> class ZC_Field_imp : public P, public ForeignPlugin_imp_NOUnk, public noncopyable
{
public:
    ~ZC_Field_imp() override { mRegistration.Leave(); }

    void put_RemoteID(uint32_t id) override
    {
        P::put_RemoteID(id);
        EncryptableStub().ZC_Connectable_Imp::put_RemoteID(id);
    }
    void put_Connection(smart_ptr<I_Connection> connection) override
    {
        P::put_Connection(connection);
        EncryptableStub().ZC_Connectable_Imp::put_Connection(connection);
    }

    using ZC_Gen_Field::Diagnose;
    bool Diagnose(smart_ptr<I_Location> report, EVerboseLevel level) override
    {
        return CallRemoteDiagnose(FieldStub(), kFieldDiagnoseCommand, report, level);
    }

protected:
    // The proxy of the server field `remoteID` on `connection`, entered in the
    // connection's registry. A null connection throws xInternalError 0x99513
    // before anything is registered.
    ZC_Field_imp(uint32_t remoteID, smart_ptr<I_Connection> connection)
    {
        if (!connection)
            throw xInternalError(kErrInvalidParameter, "a field proxy without a connection");
        ZC_Field_imp::put_RemoteID(remoteID);
        ZC_Field_imp::put_Connection(connection);
        mRegistration.Enter(FieldStub(), connection);
    }

    // The field stub's I_Connectable: the part that is registered and whose id
    // and connection are the object's.
    ZC_Connectable_Imp& FieldStub() { return static_cast<ZC_Gen_Field&>(*this); }
    const ZC_Connectable_Imp& FieldStub() const { return static_cast<const ZC_Gen_Field&>(*this); }

private:
    ZC_Gen_Encryptable& EncryptableStub() { return *this; }

    StubRegistration mRegistration;
};

} // namespace qmx
