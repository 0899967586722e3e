// ToFile, FromFile and Dump of the BLOB-kind field proxies: values between the
// current record of the page and a file on the client's disk, nothing on the wire.
#include "remote/fields/ZC_ZBlob_imp.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/io/I_Location.h"
#include "base/text/String.h"
#include "base/values/ValueFactory.h"
#include "remote/fields/ZC_ZBlob.h"
#include "tests/remote/support/StubProxies.h"
#include "tests/remote/support/StubSession.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/MemoryBinaryStream.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace
{

using namespace std::string_literals;

using BlobField = ZC_ZBlob<ZC_Blob_BufferedPolicy>;
using TextField = ZC_ZText<ZC_Text_BufferedPolicy>;
using PictureField = ZC_ZPicture<ZC_Picture_BufferedPolicy>;

class BlobFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        internal::RegisterStandardValues();
        ASSERT_TRUE(mFolder.ok());
    }

    smart_ptr<I_Connection> Connection() const { return smart_ptr<I_Connection>(mSession.connection.get()); }

    // A nullable proxy with id 23 (a client-side one unless `remote`); with `page`,
    // a page of two records, record 0 current, holding `bytes` (none when empty).
    // The field is clean afterwards.
    template <class Field> smart_ptr<Field> MakeField(bool page, const std::string& bytes, bool remote = false)
    {
        smart_ptr<Field> field(new Field(23, Connection()));
        field->Init(nullptr, !remote);
        field->PutIsNullable(true);
        if (page)
        {
            field->Allocate(2);
            field->MoveTo(0);
            if (!bytes.empty())
                field->WriteData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        }
        field->put_IsDirty(false);
        return field;
    }

    std::string Path(const char* name) const { return mFolder.get_Path() + "/" + name; }
    smart_ptr<I_Disk_Location> At(const char* name) const
    {
        return smart_ptr<I_Disk_Location>(CreateDiskLocation(Path(name).c_str()));
    }
    bool Exists(const char* name) const { return std::ifstream(Path(name)).good(); }

    // The current record's bytes, through the field's own BLOB operations.
    template <class Field> static std::string Bytes(Field& field)
    {
        std::string bytes(field.get_DataSize(), '\0');
        bytes.resize(field.ReadData(&bytes[0], static_cast<uint32_t>(bytes.size())));
        return bytes;
    }

    // Cases as one table, over BLOB and Picture fields alike.
    template <class Field> void ExpectFileCases();

    test::StubTestServices mServices;
    test::StubSession mSession;
    test::ScratchFolder mFolder{"zk_blob_file_"};
    test::Watchdog mWatchdog{"BlobFileTest"};
};

template <class Field> void BlobFileTest::ExpectFileCases()
{
    const std::string hundred(100, 'x');
    const std::string three = "\0\xFF\x01"s;
    const struct
    {
        const char* name;
        bool page;
        std::string record; // the current record's bytes before
        bool hasFile;       // whether the file is there before
        std::string before; // and its bytes
        bool toFile;        // ToFile, else FromFile
        uint32_t error;     // the xOSFileError code thrown, 0 for none
        std::string file;   // the file's bytes afterwards
        std::string after;  // the current record's bytes afterwards
        bool dirty;         // and whether the field is dirty
    } cases[] = {
        {"no bytes replace a 100-byte file", true, "", true, hundred, true, 0, "", "", false},
        {"3 bytes are written as they are", true, three, true, hundred, true, 0, three, three, false},
        {"no page: ToFile writes an empty file", false, "", true, "old", true, 0, "", "", false},
        {"no page: FromFile keeps nothing", false, "", true, "abc", false, 0, "abc", "", false},
        {"an empty file empties a filled record", true, "abc", true, "", false, 0, "", "", true},
        {"a file's bytes replace the record's", true, "xy", true, three, false, 0, three, three, true},
        {"a missing file leaves the record", true, "xy", false, "", false, 0x59502, "", "xy", false},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string name = "value" + std::to_string(n++);
        if (c.hasFile)
            mFolder.WriteFile(name.c_str(), c.before);
        const smart_ptr<Field> field = MakeField<Field>(c.page, c.record);
        try
        {
            if (c.toFile)
                field->ToFile(At(name.c_str()));
            else
                field->FromFile(At(name.c_str()));
            EXPECT_EQ(0u, c.error);
        }
        catch (const xOSFileError& error)
        {
            EXPECT_EQ(c.error, error.get_ErrorCode());
            EXPECT_TRUE(error.get_Param(1) == String(Path(name.c_str()).c_str())) << "the path is the parameter";
        }
        EXPECT_EQ(c.hasFile || c.toFile, Exists(name.c_str()));
        EXPECT_EQ(c.file, mFolder.ReadFile(name.c_str()));
        EXPECT_EQ(c.after, Bytes(*field));
        EXPECT_EQ(c.dirty, field->get_IsDirty());
        if (c.dirty)
        {
            EXPECT_EQ(c.after.empty(), field->get_Value()->get_IsNull()) << "the value is NULL exactly when empty";
        }
    }
    EXPECT_TRUE(mSession.CallRequests().empty());
}

TEST_F(BlobFileTest, ValuesMoveBetweenTheCurrentRecordAndALocalFile)
{
    {
        SCOPED_TRACE("BLOB");
        ExpectFileCases<BlobField>();
    }
    {
        SCOPED_TRACE("Picture");
        ExpectFileCases<PictureField>();
    }
}
TEST_F(BlobFileTest, ARoundTripGivesBackTheSameBytesAndADirtyField)
{
    const std::string three = "\0\xFF\x01"s;
    const smart_ptr<BlobField> field = MakeField<BlobField>(true, three);
    field->ToFile(At("round"));
    field->MoveTo(1);
    field->FromFile(At("round"));
    EXPECT_EQ(three, Bytes(*field));
    EXPECT_TRUE(field->get_IsDirty());
    field->MoveTo(0);
    EXPECT_EQ(three, Bytes(*field)) << "the source record is unchanged";
}

// Files whose length is no u32 byte count: 0xFFFFFFFF bytes and 4 GiB + 5 bytes
// (made sparse, so nothing is written to disk). They are refused before anything
// is read, and the record keeps its value.
TEST_F(BlobFileTest, AFileTooLongForAValueIsRefusedAndTheFieldIsUnchanged)
{
    for (const uint64_t length : {uint64_t{0xFFFFFFFF}, (uint64_t{1} << 32) + 5})
    {
        SCOPED_TRACE(length);
        const std::string path = Path("huge");
        const int descriptor = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        ASSERT_NE(-1, descriptor);
        ASSERT_EQ(0, ::ftruncate(descriptor, static_cast<off_t>(length)));
        ::close(descriptor);
        const smart_ptr<BlobField> field = MakeField<BlobField>(true, "xy");
        try
        {
            field->FromFile(At("huge"));
            ADD_FAILURE() << "the file was taken";
        }
        catch (const xInsufficientError& error)
        {
            EXPECT_EQ(0x53502u, error.get_ErrorCode());
        }
        EXPECT_EQ("xy", Bytes(*field));
        EXPECT_FALSE(field->get_IsDirty());
    }
}

TEST_F(BlobFileTest, ANullLocationFailsAsAFileError)
{
    const smart_ptr<BlobField> field = MakeField<BlobField>(true, "xy");
    EXPECT_THROW(field->ToFile(nullptr), xOSFileError);
    EXPECT_THROW(field->FromFile(nullptr), xOSFileError);
    EXPECT_EQ("xy", Bytes(*field));
}

// A Text field's page holds text that the BLOB operations do not serve: ToFile
// writes an empty file and FromFile keeps nothing, and neither asks the server,
// also for a server-side field.
TEST_F(BlobFileTest, ATextFieldWritesAnEmptyFileAndKeepsNothingWithoutAskingTheServer)
{
    const smart_ptr<TextField> field = MakeField<TextField>(true, "", true);
    const size_t requests = mSession.CallRequests().size();
    mFolder.WriteFile("text", std::string(100, 'x'));
    field->ToFile(At("text"));
    EXPECT_EQ("", mFolder.ReadFile("text"));

    mFolder.WriteFile("text", "abc");
    field->FromFile(At("text"));
    EXPECT_FALSE(field->get_IsDirty());
    EXPECT_EQ("abc", mFolder.ReadFile("text"));
    EXPECT_THROW(field->FromFile(At("missing")), xOSFileError);
    EXPECT_EQ(requests, mSession.CallRequests().size());
}

TEST_F(BlobFileTest, DumpWritesNothingAndSendsNothing)
{
    const smart_ptr<BlobField> blob = MakeField<BlobField>(true, "abc", true);
    const smart_ptr<PictureField> picture = MakeField<PictureField>(true, "abc", true);
    const smart_ptr<TextField> text = MakeField<TextField>(true, "", true);
    const size_t requests = mSession.CallRequests().size();
    test::MemoryBinaryStream stream;
    blob->Dump(stream);
    picture->Dump(stream);
    text->Dump(stream);
    EXPECT_TRUE(stream.get_Bytes().empty());
    EXPECT_EQ(requests, mSession.CallRequests().size());
}

} // namespace
} // namespace qmx
