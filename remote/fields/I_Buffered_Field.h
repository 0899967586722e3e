// qmx::I_Buffered_Field: the client's field proxy seen as one column of its
// table's record buffer. Besides the value of the current record, every field
// proxy holds a column array with one element per buffer slot; the buffer
// (remote/buffers) moves the current element of all columns together and loads or
// stores their values. Elements are numbered from 0.
//
// Slot order after the operations of I_Field is fixed: the field stubs and the
// typed field proxies implement exactly these, in this order.
#pragma once

#include <cstdint>

#include "base/object/I_Field.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_PacketRcv;
class I_PacketSnd;
class I_Table;
class I_Value;
class String;

class I_Buffered_Field : public I_Field
{
public:
    // `local`: the field has no object on the server (a client-side result).
    virtual void Init(I_Table* table, bool local) = 0;
    // The descriptions of a structure answer, set without a request.
    virtual void PutName(const String& name) = 0;
    virtual void PutIsNullable(bool nullable) = 0;
    virtual void PutMaxLength(uint32_t length) = 0;
    virtual void PutIsMethod(bool method) = 0;
    virtual void PutIsIndexed(bool indexed) = 0;
    virtual void PutIsUnique(bool unique) = 0;
    virtual void PutID(uint16_t id) = 0;
    virtual void PutSize(uint64_t size) = 0;
    virtual void PutIsIndexByWords(bool byWords) = 0;
    virtual void PutDefaultValue(smart_ptr<I_Value> value) = 0;

    // A column array of `count` elements (replacing any earlier one); the current
    // element becomes 0.
    virtual void Allocate(uint32_t count) = 0;
    virtual void Deallocate() = 0;
    virtual bool get_IsAllocated() const = 0;
    // Reads one value in the field's wire form into the current element and, with
    // `moveNext`, makes the next element current.
    virtual void GetData(I_PacketRcv& packet, bool moveNext) = 0;
    // Writes the current value in the field's wire form.
    virtual void PutData(I_PacketSnd& packet) = 0;
    virtual void MoveFirst() = 0;
    virtual void MoveLast() = 0;
    virtual void MoveNext() = 0;
    virtual void MovePrev() = 0;
    virtual void MoveTo(uint32_t element) = 0;
    // The current element becomes the field's current value.
    virtual void LoadValue() = 0;
    // The field's current value is stored into the current element.
    virtual void StoreValue() = 0;
    // Frees what the element holds beyond its fixed part (none for fixed-size kinds).
    virtual void DeallocateDynamicData(uint32_t element) = 0;
};

} // namespace qmx
