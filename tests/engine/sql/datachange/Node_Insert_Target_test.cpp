// Bound values written into BLOB columns by INSERT and UPDATE on a disk database: a
// byte string goes in exactly as it is (bytes that are no UTF-8 included), a NULL one
// leaves the column NULL, and a bound text still goes in as its UTF-8 bytes.
#include "engine/sql/datachange/Node_Insert_Target.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/object/I_Field.h"
#include "base/object/I_TypedFields.h"
#include "base/values/I_Value.h"
#include "base/values/I_ValueBinary.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "tests/engine/sql/datachange/DiskSqlKit.h"

namespace qmx
{
namespace
{

smart_ptr<I_Value> ByteString(uint32_t type, const std::string& bytes)
{
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    smart_ptr<I_Value> value(internal::CreateValue(type, 1, &size));
    value->put_IsNull(false);
    static_cast<I_ValueBinary*>(value->QueryInterface(IID_I_ValueBinary))
        ->put_Data(reinterpret_cast<const uint8_t*>(bytes.data()), size);
    return value;
}

using test::Bound;

class BoundBlobDataTest : public test::DiskSqlFixture
{
protected:
    void SetUp() override
    {
        DiskSqlFixture::SetUp();
        CreateDatabase("blobs.db");
        Run("CREATE TABLE t (id INTEGER, b BLOB)");
    }

    // The BLOB of the record with that id: its bytes, or "NULL".
    std::string Blob(int32_t id)
    {
        const smart_ptr<I_Table> table = mDatabase->get_Table(String("t"));
        for (bool more = table->FirstRecord(); more; more = table->NextRecord())
        {
            if (table->get_Field(String("id"))->get_Value()->get_Long() != id)
                continue;
            const smart_ptr<I_Field> field = table->get_Field(String("b"));
            if (field->get_IsNull())
                return "NULL";
            const I_FldBlob* blob = static_cast<const I_FldBlob*>(field->QueryInterface(IID_I_FldBlob));
            std::string bytes(blob->get_DataSize(), '\0');
            blob->ReadData(bytes.data(), static_cast<uint32_t>(bytes.size()));
            return bytes;
        }
        return "absent";
    }
};

TEST_F(BoundBlobDataTest, ByteStringsGoInExactly)
{
    const std::string bytes("\x00\xFF\x80\xC3\x28zk", 7);
    Run("INSERT INTO t (id, b) VALUES (1, ?)", Bound({ByteString(kTypeVarBinary, bytes)}));
    Run("INSERT INTO t (id, b) VALUES (2, ?)", Bound({ByteString(kTypeFixedBinary, bytes)}));
    Run("INSERT INTO t (id, b) VALUES (3, ?)", Bound({ByteString(kTypeVarBinary, "old")}));
    EXPECT_EQ(bytes, Blob(1));
    EXPECT_EQ(bytes, Blob(2));
    EXPECT_EQ("old", Blob(3));

    const std::string other("\xFE\xFF\x01", 3);
    Run("UPDATE t SET b = ? WHERE id = 3", Bound({ByteString(kTypeVarBinary, other)}));
    EXPECT_EQ(other, Blob(3));
}

TEST_F(BoundBlobDataTest, ANullByteStringLeavesNullAndATextGoesInAsUtf8)
{
    smart_ptr<I_Value> none = ByteString(kTypeVarBinary, "ab");
    none->put_IsNull(true);
    Run("INSERT INTO t (id, b) VALUES (1, ?)", Bound({none}));
    EXPECT_EQ("NULL", Blob(1));

    smart_ptr<I_Value> text(CreateValueString(true));
    text->put_String(String(u"\u20AC1"));
    Run("INSERT INTO t (id, b) VALUES (2, ?)", Bound({text}));
    EXPECT_EQ("\xE2\x82\xAC" "1", Blob(2));
}

} // namespace
} // namespace qmx
