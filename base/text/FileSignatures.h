// Byte-order marks written at the head of text files, one per Unicode encoding.
// Each function stores the mark's length in `length` and returns its constant bytes:
//   UTF-7       4  2B 2F 76 38        UTF-32 (LE)  4  FF FE 00 00
//   UTF-8       3  EF BB BF           SCSU         3  0E FE FF
//   UTF-16 (LE) 2  FF FE              BOCU-1       3  FB EE 28
//   UTF-EBCDIC  4  DD 73 66 73
#pragma once

#include <cstdint>

namespace qmx
{

const uint8_t* Get_FileSignature_UTF_7(uint32_t* length);
const uint8_t* Get_FileSignature_UTF_8(uint32_t* length);
const uint8_t* Get_FileSignature_UTF_16(uint32_t* length);
const uint8_t* Get_FileSignature_UTF_32(uint32_t* length);
const uint8_t* Get_FileSignature_UTF_SCCU(uint32_t* length);
const uint8_t* Get_FileSignature_UTF_BOCU_1(uint32_t* length);
const uint8_t* Get_FileSignature_UTF_EBCDIC(uint32_t* length);

} // namespace qmx
