/*
 * Forwards the encryption operations of a database, table or field to its server object. Each
 * public method picks its row of the command table and passes it to CallRemote directly or through
 * one of three private senders, for one key, for an old and a new key, or for a child object.
 * Nothing is decided or remembered on this side, so the order of calls is for the caller and the
 * server to keep.
 */
#include "remote/stubs/ZC_Gen_Encryptable.h"

#include "base/object/EncryptionKey.h"
#include "remote/stubs/StubForms.h"

namespace qmx
{

using M = ZC_Gen_Encryptable::Methods;

namespace
{
// The rows of requests that carry a key.
constexpr bool kKey = true;
} // namespace

// The two state getters are the kNoThrow rows here, so a false from them can also be the default
// after an error; RequiresEncryptionKey and CanBeEncrypted raise the error instead.
const StubMethod M::kGetIsEncrypted{"get_IsEncrypted", 0xE5A2117D, StubMethod::kNoThrow};
const StubMethod M::kGetIsStructureEncrypted{"get_IsStructureEncrypted", 0x2D3B5103, StubMethod::kNoThrow};
// Rows sent through SendKey or SendKeyChange must set kKey. Those senders do not look at the flag,
// so a new key method without it would still compile and send.
const StubMethod M::kUseEncryptionKey{"UseEncryptionKey", 0xA50E56AA, StubMethod::kThrows, kKey};
const StubMethod M::kRequiresEncryptionKey{"RequiresEncryptionKey", 0xDC920638, StubMethod::kThrows};
const StubMethod M::kCanBeEncrypted{"CanBeEncrypted", 0xABCEEB53, StubMethod::kThrows};
const StubMethod M::kEncrypt{"Encrypt", 0xD89FE4DA, StubMethod::kThrows, kKey};
const StubMethod M::kDecrypt{"Decrypt", 0x60D95C2C, StubMethod::kThrows, kKey};
const StubMethod M::kChangeEncryptionKey{"ChangeEncryptionKey", 0x6BBD54CC, StubMethod::kThrows, kKey};
const StubMethod M::kVerifyEncryptionKey{"VerifyEncryptionKey", 0xFA6B2990, StubMethod::kThrows, kKey};
const StubMethod M::kUseStructureEncryptionKey{"UseStructureEncryptionKey", 0xC002FC50, StubMethod::kThrows, kKey};
const StubMethod M::kEncryptStructure{"EncryptStructure", 0x7722B028, StubMethod::kThrows, kKey};
const StubMethod M::kDecryptStructure{"DecryptStructure", 0xB24E4C88, StubMethod::kThrows, kKey};
const StubMethod M::kChangeStructureEncryptionKey{"ChangeStructureEncryptionKey", 0x2F863894, StubMethod::kThrows,
                                                  kKey};
const StubMethod M::kVerifyStructureEncryptionKey{"VerifyStructureEncryptionKey", 0x17FAEEFE, StubMethod::kThrows,
                                                  kKey};
const StubMethod M::kRegisterChildObject{"RegisterChildObject", 0x9A52EFC1, StubMethod::kThrows};
const StubMethod M::kUnRegisterChildObject{"UnRegisterChildObject", 0xE9B146E6, StubMethod::kThrows};

// Serves eight methods that differ just in their row. It is const because the two Verify methods
// are const and share it with the ones that change the server's state.
void ZC_Gen_Encryptable::SendKey(const StubMethod& method, const smart_ptr<EncryptionKey>& key) const
{
    CallRemoteNoResult(*this, method, [&](I_PacketSnd& request) { PutEncryptionKey(request, key.get()); });
}

void ZC_Gen_Encryptable::SendKeyChange(const StubMethod& method, const smart_ptr<EncryptionKey>& oldKey,
                                       const smart_ptr<EncryptionKey>& newKey) const
{
    CallRemoteNoResult(*this, method,
                      [&](I_PacketSnd& request)
                      {
                          // The old key must go first, as nothing in the packet tells the two
                          // apart. Both are written even when null: a 16-byte old key and a null
                          // new one take 4 + 16 + 4 = 24 bytes.
                          PutEncryptionKey(request, oldKey.get());
                          PutEncryptionKey(request, newKey.get());
                      });
}

// The template argument selects which stub part of the child supplies the id, since a proxy that
// mixes several stubs is addressed through the part that matches the interface.
uint32_t ZC_Gen_Encryptable::SendChild(const StubMethod& method, const I_Encryptable* child) const
{
    return CallRemote<uint32_t>(
        *this, method, [&](I_PacketSnd& request) { request.put_ULongParam(StubPartID<ZC_Gen_Encryptable>(child)); },
        ReadU32);
}

bool ZC_Gen_Encryptable::get_IsEncrypted() const
{
    return CallRemote<bool>(*this, M::kGetIsEncrypted, NoParameters, ReadBool);
}

bool ZC_Gen_Encryptable::get_IsStructureEncrypted() const
{
    return CallRemote<bool>(*this, M::kGetIsStructureEncrypted, NoParameters, ReadBool);
}

void ZC_Gen_Encryptable::UseEncryptionKey(smart_ptr<EncryptionKey> key)
{
    SendKey(M::kUseEncryptionKey, key);
}

bool ZC_Gen_Encryptable::RequiresEncryptionKey() const
{
    return CallRemote<bool>(*this, M::kRequiresEncryptionKey, NoParameters, ReadBool);
}

bool ZC_Gen_Encryptable::CanBeEncrypted() const
{
    return CallRemote<bool>(*this, M::kCanBeEncrypted, NoParameters, ReadBool);
}

void ZC_Gen_Encryptable::Encrypt(smart_ptr<EncryptionKey> key)
{
    SendKey(M::kEncrypt, key);
}

void ZC_Gen_Encryptable::Decrypt(smart_ptr<EncryptionKey> key)
{
    SendKey(M::kDecrypt, key);
}

void ZC_Gen_Encryptable::ChangeEncryptionKey(smart_ptr<EncryptionKey> oldKey, smart_ptr<EncryptionKey> newKey)
{
    SendKeyChange(M::kChangeEncryptionKey, oldKey, newKey);
}

// There is no result to test: a normal return means that the server accepted the key, and a
// mismatch arrives as an exception.
void ZC_Gen_Encryptable::VerifyEncryptionKey(smart_ptr<EncryptionKey> key) const
{
    SendKey(M::kVerifyEncryptionKey, key);
}

void ZC_Gen_Encryptable::UseStructureEncryptionKey(smart_ptr<EncryptionKey> key)
{
    SendKey(M::kUseStructureEncryptionKey, key);
}

void ZC_Gen_Encryptable::EncryptStructure(smart_ptr<EncryptionKey> key)
{
    SendKey(M::kEncryptStructure, key);
}

void ZC_Gen_Encryptable::DecryptStructure(smart_ptr<EncryptionKey> key)
{
    SendKey(M::kDecryptStructure, key);
}

void ZC_Gen_Encryptable::ChangeStructureEncryptionKey(smart_ptr<EncryptionKey> oldKey, smart_ptr<EncryptionKey> newKey)
{
    SendKeyChange(M::kChangeStructureEncryptionKey, oldKey, newKey);
}

void ZC_Gen_Encryptable::VerifyStructureEncryptionKey(smart_ptr<EncryptionKey> key) const
{
    SendKey(M::kVerifyStructureEncryptionKey, key);
}

// Just an id is sent, so this call stores no reference to the child on the client.
uint32_t ZC_Gen_Encryptable::RegisterChildObject(I_Encryptable* child)
{
    return SendChild(M::kRegisterChildObject, child);
}

uint32_t ZC_Gen_Encryptable::UnRegisterChildObject(I_Encryptable* child)
{
    return SendChild(M::kUnRegisterChildObject, child);
}

} // namespace qmx
