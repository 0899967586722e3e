// qmx::I_EncryptableEx: the engine's side of an encryptable object (interface id
// 554): the cipher pair it holds, whether it is an encryption root, the objects that
// share its pair, and the key check that tables and fields make before they touch
// data. Slot order fixed after those of qmx::I_Encryptable.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/I_Encryptable.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"
#include "engine/storage/crypto/I_Encryptor.h"

namespace qmx
{

class Encryptable_Imp;

// Not owning: a child leaves the list before it goes away.
using EncryptableChildArray = ArrayOfPtrs<Encryptable_Imp*>;

class I_EncryptableEx : public I_Encryptable
{
public:
    static constexpr uint32_t kIID = IID_I_EncryptableEx;

    // True for an object encrypted with a key of its own.
    virtual bool get_EncryptionRoot() const = 0;
    virtual const smart_ptr<I_Encryptor>& get_Encryptor() const = 0;
    virtual const smart_ptr<I_Encryptor>& get_Decryptor() const = 0;
    virtual smart_ptr<EncryptableChildArray> get_Childs() const = 0;
    // Takes over the source's encryption: its pair and its root flag, with this
    // object's data rewritten under the source's encryptor.
    virtual void ApplyEncryptionAttributes(I_EncryptableEx* source) = 0;
    // The check made before data is read or written: throws xEncryptionError
    // ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY (0x61502) while an encryption root has not
    // been given its key.
    virtual void CheckEncryptionKey() = 0;
};

} // namespace qmx
