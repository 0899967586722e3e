// The stub classes: abstract, their interface as first base and the proxy base as
// second, with no data of their own.
#include <gtest/gtest.h>

#include <type_traits>

#include "remote/stubs/ZC_Gen_ClientInfo.h"
#include "remote/stubs/ZC_Gen_Cursor.h"
#include "remote/stubs/ZC_Gen_Database.h"
#include "remote/stubs/ZC_Gen_DatabaseInfo.h"
#include "remote/stubs/ZC_Gen_Encryptable.h"
#include "remote/stubs/ZC_Gen_Field.h"
#include "remote/stubs/ZC_Gen_FldApproximate.h"
#include "remote/stubs/ZC_Gen_FldBlob.h"
#include "remote/stubs/ZC_Gen_FldObjectPtr.h"
#include "remote/stubs/ZC_Gen_FldPicture.h"
#include "remote/stubs/ZC_Gen_FldString.h"
#include "remote/stubs/ZC_Gen_IndexStyle.h"
#include "remote/stubs/ZC_Gen_Link.h"
#include "remote/stubs/ZC_Gen_Link2.h"
#include "remote/stubs/ZC_Gen_LinkOnValues.h"
#include "remote/stubs/ZC_Gen_Localizable.h"
#include "remote/stubs/ZC_Gen_Server.h"
#include "remote/stubs/ZC_Gen_SqlConnection.h"
#include "remote/stubs/ZC_Gen_SqlDatabase.h"
#include "remote/stubs/ZC_Gen_Storage.h"
#include "remote/stubs/ZC_Gen_Table.h"
#include "tests/remote/support/StubSession.h"

namespace qmx
{
namespace
{

// Evaluated at compile time. The size test catches added data: if the interface took 8 bytes and
// the proxy base 40, the stub must take 48, and one extra int would make it larger. is_base_of
// tells neither the order of the bases nor whether they are direct; the order is checked at run
// time below.
template <class Stub, class Interface> constexpr bool IsStubOf()
{
    return std::is_abstract_v<Stub> && std::is_base_of_v<Interface, Stub> &&
           std::is_base_of_v<ZC_Connectable_Imp, Stub> &&
           sizeof(Stub) == sizeof(Interface) + sizeof(ZC_Connectable_Imp);
}

// A stub that breaks a condition stops the build, with its name as the message. A new stub class
// needs a line of its own here, as nothing finds it automatically.
static_assert(IsStubOf<ZC_Gen_Database, I_Database>(), "ZC_Gen_Database");
static_assert(IsStubOf<ZC_Gen_Encryptable, I_Encryptable>(), "ZC_Gen_Encryptable");
// The interface is I_Buffered_Field here, so it cannot be derived from the stub's name as in the
// neighbouring lines.
static_assert(IsStubOf<ZC_Gen_Field, I_Buffered_Field>(), "ZC_Gen_Field");
static_assert(IsStubOf<ZC_Gen_FldApproximate, I_FldApproximate>(), "ZC_Gen_FldApproximate");
static_assert(IsStubOf<ZC_Gen_FldBlob, I_FldBlob>(), "ZC_Gen_FldBlob");
static_assert(IsStubOf<ZC_Gen_FldObjectPtr, I_FldObjectPtr>(), "ZC_Gen_FldObjectPtr");
static_assert(IsStubOf<ZC_Gen_FldPicture, I_FldPicture>(), "ZC_Gen_FldPicture");
static_assert(IsStubOf<ZC_Gen_FldString, I_FldString>(), "ZC_Gen_FldString");
static_assert(IsStubOf<ZC_Gen_IndexStyle, I_IndexStyle>(), "ZC_Gen_IndexStyle");
static_assert(IsStubOf<ZC_Gen_Link, I_Link>(), "ZC_Gen_Link");
static_assert(IsStubOf<ZC_Gen_Link2, I_Link2>(), "ZC_Gen_Link2");
static_assert(IsStubOf<ZC_Gen_LinkOnValues, I_LinkOnValues>(), "ZC_Gen_LinkOnValues");
static_assert(IsStubOf<ZC_Gen_Localizable, I_Localizable>(), "ZC_Gen_Localizable");
static_assert(IsStubOf<ZC_Gen_Storage, I_Storage>(), "ZC_Gen_Storage");
static_assert(IsStubOf<ZC_Gen_Table, I_Table>(), "ZC_Gen_Table");
// These stubs and their interfaces live in zsql, but they share the proxy base of the others.
static_assert(IsStubOf<zsql::ZC_Gen_ClientInfo, zsql::I_ClientInfo>(), "ZC_Gen_ClientInfo");
static_assert(IsStubOf<zsql::ZC_Gen_Cursor, zsql::I_Cursor>(), "ZC_Gen_Cursor");
static_assert(IsStubOf<zsql::ZC_Gen_DatabaseInfo, zsql::I_DatabaseInfo>(), "ZC_Gen_DatabaseInfo");
static_assert(IsStubOf<zsql::ZC_Gen_Server, zsql::I_Server>(), "ZC_Gen_Server");
static_assert(IsStubOf<zsql::ZC_Gen_SqlConnection, zsql::I_SqlConnection>(), "ZC_Gen_SqlConnection");
static_assert(IsStubOf<zsql::ZC_Gen_SqlDatabase, zsql::I_SqlDatabase>(), "ZC_Gen_SqlDatabase");

// The interface comes first: its part starts where the object starts.
TEST(StubClasses, TheInterfaceIsTheFirstBase)
{
    // The stubs are abstract, so a concrete proxy class stands for them here.
    test::SqlDatabaseProxy proxy;
    // The cast to a base adjusts the pointer by that base's offset; equal addresses mean offset 0.
    EXPECT_EQ(static_cast<void*>(&proxy), static_cast<void*>(static_cast<zsql::I_SqlDatabase*>(&proxy)));
    // The proxy base lies further in. A void pointer to the whole object therefore must not be
    // reinterpreted as a ZC_Connectable_Imp; the conversion has to go through a static_cast from
    // the real type.
    EXPECT_NE(static_cast<void*>(&proxy), static_cast<void*>(static_cast<ZC_Connectable_Imp*>(&proxy)));
}

} // namespace
} // namespace qmx
