/*
 * Checks how the engine's exception classes behave in C++ handlers: which catch clause takes them,
 * and whether code and texts survive copying. One template runs a callable against an ordered
 * chain of handlers and returns the name of the one that matched. Another throws a given class
 * with a code and three texts, then reads them back from the caught object and from a further
 * copy. The tests feed both with concrete classes and codes.
 */
#include "engine/diagnostics/EngineErrors.h"

#include "base/text/String.h"
#include "tests/support/TestServices.h"

#include <string>

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

class EngineErrorsTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }
};

// Which of three handlers, tried in order, catches what `thrower` throws.
template <class Thrower> std::string CatchingHandler(Thrower thrower)
{
    // The base class xException comes last because handlers are tried in order; placed first, it
    // would take table and link errors too.
    try
    {
        thrower();
    }
    catch (const xLinkError&)
    {
        return "xLinkError";
    }
    catch (const xTableError&)
    {
        return "xTableError";
    }
    catch (const xException&)
    {
        return "xException";
    }
    // Reached only when the callable returns without throwing.
    return "none";
}

TEST_F(EngineErrorsTest, ADuplicateTableNameIsCaughtAsATableErrorOnly)
{
    EXPECT_EQ("xTableError", CatchingHandler([] { throw xTableError(0x70506, u"Persons"); }));
    // xDBError is neither a link nor a table error, so it falls through to the base handler.
    EXPECT_EQ("xException", CatchingHandler([] { throw xDBError(0x51502, u"400", u"608"); }));
    try
    {
        throw xTableError(0x70506, u"Persons");
    }
    catch (const xException& e)
    {
        // Catching by reference keeps the dynamic type, which the two casts below rely on.
        EXPECT_EQ(0x70506u, e.get_ErrorCode());
        EXPECT_EQ(String(u"Persons"), e.get_Param(1));
        EXPECT_NE(nullptr, dynamic_cast<const xTableError*>(&e));
        EXPECT_EQ(nullptr, dynamic_cast<const xLinkError*>(&e));
    }
}

// Thrown by value and caught by reference as itself, with its code and texts; the
// copy made by the throw keeps them after the original is gone.
template <class Error> void ExpectThrownWithItsParameters(uint32_t code)
{
    try
    {
        // Being const, the object is copied by the throw rather than moved, so the copy
        // constructor is what gets exercised.
        const Error original(code, u"one", u"two", u"three");
        throw original;
    }
    catch (const Error& e)
    {
        EXPECT_EQ(code, e.get_ErrorCode());
        // Parameters count from 1: get_Param(1) is the first text after the code.
        EXPECT_EQ(String(u"one"), e.get_Param(1));
        EXPECT_EQ(String(u"three"), e.get_Param(3));
        const Error copy(e);
        EXPECT_EQ(String(u"two"), copy.get_Param(2));
    }
}

TEST_F(EngineErrorsTest, EveryAreaClassIsThrownCopiedAndDestroyedWithItsTexts)
{
    ExpectThrownWithItsParameters<xDBError>(0x51504);
    ExpectThrownWithItsParameters<xTableError>(0x70503);
    ExpectThrownWithItsParameters<xFieldError>(0x8050b);
    ExpectThrownWithItsParameters<xLinkError>(0x81502);
    ExpectThrownWithItsParameters<xIndexStyleError>(0x84501);
    ExpectThrownWithItsParameters<xXMLParserError>(0x87000);
    ExpectThrownWithItsParameters<xViewError>(0x88501);
    ExpectThrownWithItsParameters<xMethodError>(0x9050b);
    ExpectThrownWithItsParameters<xTriggerError>(0x91501);
    ExpectThrownWithItsParameters<xStoredProcedureError>(0x92501);
    ExpectThrownWithItsParameters<xZelkovaError>(0x93501);
    ExpectThrownWithItsParameters<xConstraintError>(0x23000);
    ExpectThrownWithItsParameters<xEncryptionError>(0x61502);
    ExpectThrownWithItsParameters<xFeatureError>(0xA501);
    ExpectThrownWithItsParameters<xInsufficientError>(0x53502);
}

} // namespace
} // namespace qmx
