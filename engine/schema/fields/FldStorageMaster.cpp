#include "engine/schema/fields/FldStorageMaster.h"

#include "base/sets/BitSet.h"
#include "base/object/I_Table.h"
#include "base/values/I_Value.h"
#include "engine/schema/I_FieldEx.h"
#include "engine/schema/fields/FldStorage.h"
#include "engine/schema/fields/I_Method.h"

namespace qmx
{

namespace
{

// The value lies in a fixed slot of the column file.
struct policyFileYes
{
    static uint32_t Read(FldStorage& storage, uint32_t recId, I_Value& value)
    {
        const uint32_t w = value.get_StorageSize();
        I_LogicalFile& column = *storage.get_File();
        column.put_Pos(uint64_t(recId - 1) * w);
        column.Read(reinterpret_cast<char*>(value.begin()), w);
        if (column.get_NeedByteSwap())
            value.SwapBytes();
        return w;
    }

    static uint32_t Write(FldStorage& storage, uint32_t recId, const I_Value& value)
    {
        const uint32_t w = value.get_StorageSize();
        if (w == 0)
            return 0;
        I_LogicalFile& column = *storage.get_File();
        column.put_Pos(uint64_t(recId - 1) * w);
        if (column.get_NeedByteSwap())
        {
            const smart_ptr<I_Value> swapped = value.Clone(true);
            swapped->SwapBytes();
            column.Write(reinterpret_cast<const char*>(swapped->begin()), w);
        }
        else
        {
            column.Write(reinterpret_cast<const char*>(value.begin()), w);
        }
        return w;
    }
};

struct policyNullYes
{
    static bool IsNull(FldStorage& storage, uint32_t recId)
    {
        FileOfBits* bits = storage.get_NullFile().get();
        if (recId == 0 || !bits || uint64_t(bits->get_DataLength()) * 8 < recId)
            return false;
        char byte = 0;
        bits->Read(&byte, bits->get_HeaderSize() + uint64_t(recId - 1) / 8, 1);
        return (uint8_t(byte) & FileOfBits::sMasks[(recId - 1) % 8]) != 0;
    }

    static void Write(FldStorage& storage, uint32_t recId, const I_Value& value)
    {
        if (FileOfBits* bits = storage.get_NullFile().get())
            bits->Set(recId, value.get_IsNull());
    }

    static smart_ptr<BitSet> FindNulls(const FldStorage& storage)
    {
        FileOfBits* bits = storage.get_NullFile().get();
        smart_ptr<BitSet> nulls = bits ? bits->GetBitSet() : smart_ptr<BitSet>();
        if (nulls)
            nulls->put_MaxValue(storage.get_Field()->get_Table()->get_PhysicalRecordCount());
        return nulls;
    }
};

struct policyNullNo
{
    static bool IsNull(FldStorage&, uint32_t) { return false; }
    static void Write(FldStorage&, uint32_t, const I_Value&) {}
    static smart_ptr<BitSet> FindNulls(const FldStorage&) { return smart_ptr<BitSet>(); }
};

template <class FilePolicy, class NullPolicy>
class FldStorageMaster_T : public I_FldStorageMaster
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit FldStorageMaster_T(FldStorage* storage) : mStorage(storage) {}

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_FldStorageMaster, OffsetOf<I_FldStorageMaster>(this)}, {0, 0}};
        return table;
    }

    uint32_t ReadValue(uint32_t recId, const smart_ptr<I_Value>& value) override
    {
        if (NullPolicy::IsNull(*mStorage, recId))
        {
            value->put_IsNull(true);
            return value->get_StorageSize();
        }
        value->put_IsNull(false);
        return FilePolicy::Read(*mStorage, recId, *value);
    }

    uint32_t WriteValue(uint32_t recId, const smart_ptr<const I_Value>& value) override
    {
        NullPolicy::Write(*mStorage, recId, *value);
        return FilePolicy::Write(*mStorage, recId, *value);
    }

    smart_ptr<BitSet> FindNulls() const override { return NullPolicy::FindNulls(*mStorage); }

private:
    FldStorage* mStorage;
};

// A calculated field: the storage's method computes the value; nothing is stored.
class FldStorageMaster_Method : public I_FldStorageMaster
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit FldStorageMaster_Method(FldStorage* storage) : mStorage(storage) {}

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_FldStorageMaster, OffsetOf<I_FldStorageMaster>(this)}, {0, 0}};
        return table;
    }

    uint32_t ReadValue(uint32_t recId, const smart_ptr<I_Value>& value) override
    {
        if (const smart_ptr<I_Method>& method = mStorage->get_Method())
            method->Evaluate(recId, value);
        return value->get_Length();
    }

    uint32_t WriteValue(uint32_t, const smart_ptr<const I_Value>& value) override { return value->get_StorageSize(); }

    smart_ptr<BitSet> FindNulls() const override { return smart_ptr<BitSet>(); }

private:
    FldStorage* mStorage;
};

bool HasFixedSlot(uint32_t type)
{
    return (type >= 2 && type <= 13) || (type >= 16 && type <= 18) || type == 20 || (type >= 22 && type <= 25) ||
           type == 30 || type == 31;
}

bool KeepsNullBits(uint32_t type)
{
    return type != 23 && type != 24 && type != 25;
}

bool HasMethodMaster(uint32_t type)
{
    return (type >= 2 && type <= 13) || (type >= 16 && type <= 22) || type == 24 || type == 28 || type == 29;
}

} // namespace

// String (19) and Fixed Binary (21) slots have their own layouts; their masters come
// with the String and Fixed Binary storage.
I_FldStorageMaster* CreateStorageMaster(uint32_t type, bool nullable, bool method, const smart_ptr<FldStorage>& storage)
{
    if (method)
        return HasMethodMaster(type) ? new FldStorageMaster_Method(storage.get()) : nullptr;
    if (!HasFixedSlot(type) || (nullable && type == 31))
        return nullptr;
    if (nullable && KeepsNullBits(type))
        return new FldStorageMaster_T<policyFileYes, policyNullYes>(storage.get());
    return new FldStorageMaster_T<policyFileYes, policyNullNo>(storage.get());
}

} // namespace qmx
