// qmx::ZC_Gen_Encryptable: the stub of I_Encryptable, mixed into the database,
// table and field proxies. The stub keeps no key and no state: all of that lives
// on the server.
//
//   method                          command     request             answer after 79
//   get_IsEncrypted                 0xE5A2117D  -                   bool   default false
//   get_IsStructureEncrypted        0x2D3B5103  -                   bool   default false
//   UseEncryptionKey                0xA50E56AA  key                 -      throws
//   RequiresEncryptionKey           0xDC920638  -                   bool   throws
//   CanBeEncrypted                  0xABCEEB53  -                   bool   throws
//   Encrypt                         0xD89FE4DA  key                 -      throws
//   Decrypt                         0x60D95C2C  key                 -      throws
//   ChangeEncryptionKey             0x6BBD54CC  old key, new key    -      throws
//   VerifyEncryptionKey             0xFA6B2990  key                 -      throws
//   UseStructureEncryptionKey       0xC002FC50  key                 -      throws
//   EncryptStructure                0x7722B028  key                 -      throws
//   DecryptStructure                0xB24E4C88  key                 -      throws
//   ChangeStructureEncryptionKey    0x2F863894  old key, new key    -      throws
//   VerifyStructureEncryptionKey    0x17FAEEFE  key                 -      throws
//   RegisterChildObject             0x9A52EFC1  id child            u32    throws
//   UnRegisterChildObject           0xE9B146E6  id child            u32    throws
//
// A key goes as u32 length (0 for a null key) and its bytes, in the clear inside
// the packet: keys belong on TLS connections. The client wipes every copy of a
// key request that it lets go of. A key that does not fit is the server's error
// answer, raised as the engine's exception of the server's code (an
// xEncryptionError for 0x61xxx, remote/core/ServerErrors.h). A child goes as the
// remote id of its own ZC_Gen_Encryptable part (null as 0; an object without that
// part is refused with xInternalError 0x99513 before anything is sent); the
// children's u32 is the server's count of registered children after the call.
#pragma once

#include "base/object/I_Encryptable.h"
#include "remote/objects/ZC_Connectable_Imp.h"
#include "remote/stubs/StubMethod.h"

namespace qmx
{

class ZC_Gen_Encryptable : public I_Encryptable, public ZC_Connectable_Imp
{
public:
    struct Methods
    {
        static const StubMethod kGetIsEncrypted;
        static const StubMethod kGetIsStructureEncrypted;
        static const StubMethod kUseEncryptionKey;
        static const StubMethod kRequiresEncryptionKey;
        static const StubMethod kCanBeEncrypted;
        static const StubMethod kEncrypt;
        static const StubMethod kDecrypt;
        static const StubMethod kChangeEncryptionKey;
        static const StubMethod kVerifyEncryptionKey;
        static const StubMethod kUseStructureEncryptionKey;
        static const StubMethod kEncryptStructure;
        static const StubMethod kDecryptStructure;
        static const StubMethod kChangeStructureEncryptionKey;
        static const StubMethod kVerifyStructureEncryptionKey;
        static const StubMethod kRegisterChildObject;
        static const StubMethod kUnRegisterChildObject;
    };

    bool get_IsEncrypted() const override;
    bool get_IsStructureEncrypted() const override;
    void UseEncryptionKey(smart_ptr<EncryptionKey> key) override;
    bool RequiresEncryptionKey() const override;
    bool CanBeEncrypted() const override;
    void Encrypt(smart_ptr<EncryptionKey> key) override;
    void Decrypt(smart_ptr<EncryptionKey> key) override;
    void ChangeEncryptionKey(smart_ptr<EncryptionKey> oldKey, smart_ptr<EncryptionKey> newKey) override;
    void VerifyEncryptionKey(smart_ptr<EncryptionKey> key) const override;
    void UseStructureEncryptionKey(smart_ptr<EncryptionKey> key) override;
    void EncryptStructure(smart_ptr<EncryptionKey> key) override;
    void DecryptStructure(smart_ptr<EncryptionKey> key) override;
    void ChangeStructureEncryptionKey(smart_ptr<EncryptionKey> oldKey, smart_ptr<EncryptionKey> newKey) override;
    void VerifyStructureEncryptionKey(smart_ptr<EncryptionKey> key) const override;
    uint32_t RegisterChildObject(I_Encryptable* child) override;
    uint32_t UnRegisterChildObject(I_Encryptable* child) override;

private:
    void SendKey(const StubMethod& method, const smart_ptr<EncryptionKey>& key) const;
    void SendKeyChange(const StubMethod& method, const smart_ptr<EncryptionKey>& oldKey,
                       const smart_ptr<EncryptionKey>& newKey) const;
    uint32_t SendChild(const StubMethod& method, const I_Encryptable* child) const;
};

} // namespace qmx
