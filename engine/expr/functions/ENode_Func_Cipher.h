// ENCODE and DECODE (qmx::ENode_Func_Encode "ENCODE", qmx::ENode_Func_Decode
// "DECODE"; text, key): the text transformed by the storage's Blowfish cipher
// under a key taken from the second argument. Text nodes of the text's length.
//
// Bytes: a text of n UTF-16 units is seen as 2n bytes, each unit's low byte
// first. The key is the first k of the key text's bytes, k being its length in
// characters. The enciphered region is the first m bytes of the text's bytes, m
// being its length in characters, in whole 8-byte blocks (each on its own, no
// chaining); everything after stays as it is. So a text of 7 characters or fewer
// comes back unchanged, one of 8 has its first 4 characters transformed. DECODE of
// ENCODE's result with the same key gives the text back. The transformed
// characters can be any 16-bit values, zero units and unpaired surrogates too.
//
// A cipher and its key schedule are made for every evaluation and released
// before it returns. A NULL text or key gives NULL, and so does an empty key, for
// which no cipher exists.
//
// Slot order: those of ENode_Func_String, with BuildValue overridden.
#pragma once

#include <string>

#include "engine/expr/functions/ENode_Func_String.h"

namespace qmx
{

// Instantiated for the two directions only (ENode_Func_Cipher.cpp): 0 encipher,
// 1 decipher.
template <int Direction> class ENode_Func_Cipher final : public ENode_Func_String
{
public:
    ENode_Func_Cipher();
    ENode_Func_Cipher(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& key);

protected:
    bool BuildValue(uint32_t recId, int32_t limit, std::u16string& value) override;

private:
    void InitInfo();
};

using ENode_Func_Encode = ENode_Func_Cipher<0>;
using ENode_Func_Decode = ENode_Func_Cipher<1>;

} // namespace qmx
