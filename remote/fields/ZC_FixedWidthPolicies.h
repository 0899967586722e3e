// The column policies of the fixed-width field types: each fixes the element type
// of the page, makes the field's current value and moves the current record's
// datum between the page and that value.
//
//   policy                       page element      value made   moved through
//   ZC_Bool_BufferedPolicy       bool (one byte)   2            Boolean
//   ZC_Byte_BufferedPolicy       uint8_t           3            Byte
//   ZC_Short_BufferedPolicy      int16_t           4            Short
//   ZC_UShort_BufferedPolicy     uint16_t          5            UShort
//   ZC_Medium_BufferedPolicy     int32_t           6            Long
//   ZC_UMedium_BufferedPolicy    uint32_t          7            ULong
//   ZC_Long_BufferedPolicy       int32_t           8            Long
//   ZC_ULong_BufferedPolicy      uint32_t          9            ULong
//   ZC_LLong_BufferedPolicy      int64_t           10           LLong
//   ZC_ULLong_BufferedPolicy     uint64_t          11           ULLong
//   ZC_Float_BufferedPolicy      float             12           Float
//   ZC_Double_BufferedPolicy     double            13           Double
//   ZC_Date_BufferedPolicy       int32_t           16           Long (the encoding)
//   ZC_Time_BufferedPolicy       uint32_t          17           ULong (the encoding)
//   ZC_DateTime_BufferedPolicy   int64_t           18           LLong (the encoding)
//   ZC_RecID_BufferedPolicy      uint32_t          28 (a 9)     ULong, no null bits
//   ZC_OID_BufferedPolicy        int64_t           29 (an 11)   LLong, no null bits
//
// Every value is made remote and nullable exactly when the field is. A null value
// sets the element's null bit and leaves the element's number; a null element
// loads as a null value and writes no number into it. Medium columns check no
// range. Date, Time and DateTime values take the date/time format of the table's
// database, so a later change of that format changes their text; without a
// database they make their own from the locale. The database proxy owns its format
// as a SharedDTFormat, which every such value holds by a counted reference: a
// value the host keeps after the field and the database are gone still reads it.
//
// RecID and OID columns are read-only: never dirty, never blanked, and their null
// bits are neither read nor written.
//
// Float and Double fields also answer I_FldApproximate. A remote one fetches the
// precision and the scale for its value at every Init and asks the server at every
// get_Precision/get_Scale; a local one answers from its value and ignores changes.
#pragma once

#include <cstdint>

#include "base/object/I_Database.h"
#include "base/values/I_ValueApproximate.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "remote/fields/ZC_BufferedPolicy.h"
#include "remote/stubs/ZC_Gen_FldApproximate.h"

namespace qmx
{

struct DTFormat;

// A column whose element T moves into and out of the value through Get and Put.
template <class T, uint32_t kType, T (I_Value::*Get)() const, void (I_Value::*Put)(T)>
class ZC_FixedWidthPolicy : public ZC_BufferedPolicy<T>
{
public:
    void Init(I_Table* table, bool local) override
    {
        InitValue(table, local, kType, nullptr);
        this->mOldValue = nullptr;
    }
    void StoreValue() override
    {
        if (!this->StoreNullState())
            this->CurrentElement() = (this->mValue.get()->*Get)();
    }
    void LoadValue() override
    {
        if (!this->LoadNullState())
            (this->mValue.get()->*Put)(this->CurrentElement());
    }

protected:
    // Records the owner and the local flag and makes the current value of `type`;
    // `format` is the date/time format a date, time or date-time value refers to.
    // A type without a value class throws xInternalError 0x99513 and keeps the
    // value the field had.
    void InitValue(I_Table* table, bool local, uint32_t type, const DTFormat* format)
    {
        this->mpTable = table;
        this->mIsLocal = local;
        I_Value* value = internal::CreateValue(type, this->mNullable ? 1 : 0, format, nullptr, true);
        if (!value)
            throw xInternalError(kErrInvalidParameter, "no value class for the column type");
        this->mValue = value;
    }

    static constexpr T (I_Value::*kGet)() const = Get;
    static constexpr void (I_Value::*kPut)(T) = Put;
};

using ZC_Bool_BufferedPolicy = ZC_FixedWidthPolicy<bool, kTypeBoolean, &I_Value::get_Boolean, &I_Value::put_Boolean>;
using ZC_Byte_BufferedPolicy = ZC_FixedWidthPolicy<uint8_t, kTypeByte, &I_Value::get_Byte, &I_Value::put_Byte>;
using ZC_Short_BufferedPolicy = ZC_FixedWidthPolicy<int16_t, kTypeShort, &I_Value::get_Short, &I_Value::put_Short>;
using ZC_UShort_BufferedPolicy =
    ZC_FixedWidthPolicy<uint16_t, kTypeUShort, &I_Value::get_UShort, &I_Value::put_UShort>;
using ZC_Long_BufferedPolicy = ZC_FixedWidthPolicy<int32_t, kTypeLong, &I_Value::get_Long, &I_Value::put_Long>;
using ZC_ULong_BufferedPolicy = ZC_FixedWidthPolicy<uint32_t, kTypeULong, &I_Value::get_ULong, &I_Value::put_ULong>;
using ZC_LLong_BufferedPolicy = ZC_FixedWidthPolicy<int64_t, kTypeLLong, &I_Value::get_LLong, &I_Value::put_LLong>;
using ZC_ULLong_BufferedPolicy =
    ZC_FixedWidthPolicy<uint64_t, kTypeULLong, &I_Value::get_ULLong, &I_Value::put_ULLong>;

// The page and the moves of Base with a value of another type code; with
// kUsesDTFormat the value refers to the date/time format of the table's database.
template <class Base, uint32_t kType, bool kUsesDTFormat> class ZC_SubtypePolicy : public Base
{
public:
    void Init(I_Table* table, bool local) override
    {
        this->InitValue(table, local, kType, kUsesDTFormat ? DatabaseFormat(table) : nullptr);
        this->mOldValue = nullptr;
    }

private:
    // The format object of the table's database proxy; none without a table or a
    // database (an error answer to the database request gives none).
    static const DTFormat* DatabaseFormat(I_Table* table)
    {
        if (!table)
            return nullptr;
        const smart_ptr<I_Database> database = table->get_Database();
        return database ? database->get_DTFormat() : nullptr;
    }
};

using ZC_Medium_BufferedPolicy = ZC_SubtypePolicy<ZC_Long_BufferedPolicy, kTypeMedium, false>;
using ZC_UMedium_BufferedPolicy = ZC_SubtypePolicy<ZC_ULong_BufferedPolicy, kTypeUMedium, false>;
using ZC_Date_BufferedPolicy = ZC_SubtypePolicy<ZC_Long_BufferedPolicy, kTypeDate, true>;
using ZC_Time_BufferedPolicy = ZC_SubtypePolicy<ZC_ULong_BufferedPolicy, kTypeTime, true>;
using ZC_DateTime_BufferedPolicy = ZC_SubtypePolicy<ZC_LLong_BufferedPolicy, kTypeDateTime, true>;

// A read-only column over the page of Base: the number alone moves, the null bits
// and the value's null mark are left alone.
template <class Base, uint32_t kType> class ZC_ReadOnlyPolicy : public Base
{
public:
    void Init(I_Table* table, bool local) override
    {
        this->InitValue(table, local, kType, nullptr);
        this->mOldValue = nullptr;
    }
    void StoreValue() override
    {
        this->CheckCurrentElement();
        this->CurrentElement() = (this->mValue.get()->*Base::kGet)();
    }
    void LoadValue() override
    {
        this->CheckCurrentElement();
        (this->mValue.get()->*Base::kPut)(this->CurrentElement());
    }
    void put_IsDirty(bool) override {}
    void SetBlank(EValueAccess) override {}
};

using ZC_RecID_BufferedPolicy = ZC_ReadOnlyPolicy<ZC_ULong_BufferedPolicy, kTypeRecID>;
using ZC_OID_BufferedPolicy = ZC_ReadOnlyPolicy<ZC_LLong_BufferedPolicy, kTypeOID>;

// A Float or Double column, with the precision-and-scale stub as a third stub part.
template <class T, uint32_t kType, T (I_Value::*Get)() const, void (I_Value::*Put)(T)>
class ZC_ApproximatePolicy : public ZC_FixedWidthPolicy<T, kType, Get, Put>, public ZC_Gen_FldApproximate
{
public:
    // A remote field's Init asks for the precision and the scale.
    static constexpr bool kInitAsksServer = true;

    // A remote field asks for the precision, then the scale; a failed request leaves
    // the new value with the defaults for what it has not received, and the saved
    // value as it was.
    void Init(I_Table* table, bool local) override
    {
        this->InitValue(table, local, kType, nullptr);
        mValueApproximate = static_cast<I_ValueApproximate*>(this->mValue->QueryInterface(IID_I_ValueApproximate));
        if (!local)
        {
            ValueApproximate()->put_Precision(ZC_Gen_FldApproximate::get_Precision());
            ValueApproximate()->put_Scale(ZC_Gen_FldApproximate::get_Scale());
        }
        this->mOldValue = nullptr;
    }

    void put_RemoteID(uint32_t id) override
    {
        ZC_BufferedPolicy<T>::put_RemoteID(id);
        ZC_Gen_FldApproximate::put_RemoteID(id);
    }
    void put_Connection(smart_ptr<I_Connection> connection) override
    {
        ZC_BufferedPolicy<T>::put_Connection(connection);
        ZC_Gen_FldApproximate::put_Connection(connection);
    }

    uint16_t get_Precision() const override
    {
        return this->mIsLocal ? ValueApproximate()->get_Precision() : ZC_Gen_FldApproximate::get_Precision();
    }
    // The server first: a refused change leaves the value as it was.
    void put_Precision(uint16_t precision) override
    {
        if (this->mIsLocal)
            return;
        ZC_Gen_FldApproximate::put_Precision(precision);
        ValueApproximate()->put_Precision(precision);
    }
    uint16_t get_Scale() const override
    {
        return this->mIsLocal ? ValueApproximate()->get_Scale() : ZC_Gen_FldApproximate::get_Scale();
    }
    void put_Scale(uint16_t scale) override
    {
        if (this->mIsLocal)
            return;
        ZC_Gen_FldApproximate::put_Scale(scale);
        ValueApproximate()->put_Scale(scale);
    }

private:
    // xInternalError 0x99513 before Init or for a value without precision and scale.
    I_ValueApproximate* ValueApproximate() const
    {
        if (!mValueApproximate)
            throw xInternalError(kErrInvalidParameter, "the column value has no precision");
        return mValueApproximate;
    }

    // The current value's interface, owned by the value: not counted.
    I_ValueApproximate* mValueApproximate = nullptr;
};

using ZC_Float_BufferedPolicy = ZC_ApproximatePolicy<float, kTypeFloat, &I_Value::get_Float, &I_Value::put_Float>;
using ZC_Double_BufferedPolicy =
    ZC_ApproximatePolicy<double, kTypeDouble, &I_Value::get_Double, &I_Value::put_Double>;

} // namespace qmx
