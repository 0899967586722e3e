// The encryption mix-in on its own: children, a failed rewrite brought back under
// the old pair, the key check with and without a client handler.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/object/EncryptionKey.h"
#include "engine/database/Database_imp.h"
#include "engine/schema/Encryptable_Imp.h"
#include "tests/engine/storage/VolumeTestKit.h"

namespace qmx
{
namespace
{

using test::ErrorOf;

smart_ptr<EncryptionKey> Key(const char* text)
{
    // The key is the bytes of the text without its terminator.
    return smart_ptr<EncryptionKey>(
        new EncryptionKey(reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(std::strlen(text))));
}

// An object with the mix-in that records the pairs it is told to rewrite under
// ("set <writes> <reads>", "e" for an encryptor, "d" for a decryptor, "-" for none)
// and fails the rewrite while `failRewrite` is set.
class RecordingEncryptable : public Encryptable_Imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // The log is kept by reference and must outlive the object; the fixture's log does, as the
    // objects are locals of the test bodies.
    RecordingEncryptable(std::vector<std::string>& log, const char* name) : mLog(log), mName(name) {}

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // The table is built once, from the first object that asks, and serves all of them because
        // it holds offsets within the class and not addresses. The zero entry ends it.
        static const INTERFACE_ITEM table[] = {{IID_I_Encryptable, OffsetOf<I_Encryptable>(this)},
                                               {IID_I_EncryptableEx, OffsetOf<I_EncryptableEx>(this)},
                                               {0, 0}};
        return table;
    }

    void SetEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor,
                                 const smart_ptr<I_Encryptor>& decryptor) override
    {
        // Logged before the throw, so a failed attempt shows up too. The base class is reached
        // only afterwards, which leaves a failing object with its old pair.
        mLog.push_back(mName + " set " + (encryptor ? "e" : "-") + (decryptor ? "d" : "-"));
        if (failRewrite)
            throw xOSFileError(0x59000, "disk full");
        Encryptable_Imp::SetEncryptionAttributes(encryptor, decryptor);
    }
    void MakeRoot() { put_EncryptionRoot(true); }

    bool failRewrite = false;

private:
    std::vector<std::string>& mLog;
    std::string mName;
};

class RecordingHandler : public I_ClientHandler
{
public:
    void OnDateTimeFormatChanged(smart_ptr<I_Database>) override {}
    // Keeps a bare pointer, enough to compare identities but no hold on the object.
    void OnCheckEncryptionKey(smart_ptr<I_Encryptable> object) override { checked.push_back(object.get()); }

    std::vector<I_Encryptable*> checked;
};

class EncryptableTest : public test::VolumeFixture
{
protected:
    smart_ptr<RecordingEncryptable> Make(const char* name)
    {
        return smart_ptr<RecordingEncryptable>(new RecordingEncryptable(log, name));
    }
    // One log for all objects of a test, so that it shows the order of rewrites across them.
    std::vector<std::string> log;
};

TEST_F(EncryptableTest, ChildrenAreListedOnceMoveBetweenParentsAndLeaveWhenTheyGo)
{
    const smart_ptr<RecordingEncryptable> first = Make("p1"), second = Make("p2"), child = Make("c");
    // Registering and unregistering both answer with the number of children left in the list.
    EXPECT_EQ(first->RegisterChildObject(child.get()), 1u);
    EXPECT_EQ(first->RegisterChildObject(child.get()), 1u) << "listed once";
    EXPECT_EQ(second->RegisterChildObject(child.get()), 1u);
    EXPECT_EQ(first->get_Childs()->get_Count(), 0u) << "a child has one parent";
    {
        // The parent's list does not keep a child alive: the last reference goes at the closing
        // brace and the count falls from 2 to 1.
        const smart_ptr<RecordingEncryptable> passing = Make("passing");
        EXPECT_EQ(second->RegisterChildObject(passing.get()), 2u);
    }
    EXPECT_EQ(second->get_Childs()->get_Count(), 1u) << "a child that goes away leaves the list";
    EXPECT_EQ(second->UnRegisterChildObject(child.get()), 0u);
    // Unregistering a child that is no longer listed is harmless.
    EXPECT_EQ(second->UnRegisterChildObject(child.get()), 0u);
}

TEST_F(EncryptableTest, AFailedRewriteBringsTheChildrenDoneBackUnderTheOldPair)
{
    const smart_ptr<RecordingEncryptable> parent = Make("p"), done = Make("c1"), failing = Make("c2"),
                                          untouched = Make("c3");
    // The order of registration is the order of rewriting, which the expected logs rely on.
    for (RecordingEncryptable* child : {done.get(), failing.get(), untouched.get()})
        parent->RegisterChildObject(child);
    failing->failRewrite = true;

    EXPECT_EQ(ErrorOf([&] { parent->Encrypt(Key("secret")); }).code, 0x59000u);
    // c2 threw before it changed anything, so it is not rewritten back, and c3 was never reached.
    EXPECT_EQ(log, (std::vector<std::string>{"c1 set e-", "c2 set e-", "c1 set -d"}))
        << "c1 is rewritten back: read with the new decryptor, written plain";
    EXPECT_FALSE(parent->get_IsEncrypted());
    EXPECT_FALSE(parent->RequiresEncryptionKey());
    for (RecordingEncryptable* child : {done.get(), failing.get(), untouched.get()})
    {
        EXPECT_FALSE(child->get_Encryptor());
        EXPECT_FALSE(child->get_Decryptor());
    }

    failing->failRewrite = false;
    log.clear();
    // The same parent and key work after the failure, so the failed attempt leaves nothing behind
    // that blocks a second one.
    parent->Encrypt(Key("secret"));
    // The parent's own override is not called, or "p" would appear in the log.
    EXPECT_EQ(log, (std::vector<std::string>{"c1 set e-", "c2 set e-", "c3 set e-"}));
    EXPECT_TRUE(parent->get_IsEncrypted());
    EXPECT_TRUE(untouched->get_IsEncrypted()) << "the children keep the new pair";
    EXPECT_TRUE(parent->CanBeEncrypted());
    EXPECT_FALSE(untouched->CanBeEncrypted()) << "encrypted under its parent";
}

TEST_F(EncryptableTest, TheKeyCheckStopsARootWithoutCiphersUntilItHasThemAndAHandlerTakesRoots)
{
    const smart_ptr<RecordingEncryptable> plain = Make("plain"), root = Make("root");
    root->MakeRoot();
    // Two attempts, because a check that failed must not be remembered as done.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(ErrorOf([&] { root->CheckEncryptionKey(); }).code, 0x61502u) << "stays pending";
    // An object that is not a root passes without ciphers; a throw here would fail the test.
    plain->CheckEncryptionKey();

    RecordingHandler handler;
    // The global holds a plain pointer to a local, so it is cleared after each use and before the
    // handler goes out of scope. While it is set, the root without ciphers is passed to the
    // handler and does not throw.
    gpCurrentClientHandler = &handler;
    root->CheckEncryptionKey();
    plain->CheckEncryptionKey();
    gpCurrentClientHandler = nullptr;
    EXPECT_EQ(handler.checked, (std::vector<I_Encryptable*>{root.get()})) << "only the root goes to the handler";

    // Once its check passed, a root asks nothing more of itself, but a handler still
    // hears of every check.
    root->Encrypt(Key("secret"));
    root->CheckEncryptionKey();
    root->CheckEncryptionKey();
    // With the global cleared, neither check above reached the handler, so the count is still the
    // 1 from before.
    EXPECT_EQ(handler.checked.size(), 1u);
    gpCurrentClientHandler = &handler;
    root->CheckEncryptionKey();
    gpCurrentClientHandler = nullptr;
    EXPECT_EQ(handler.checked, (std::vector<I_Encryptable*>{root.get(), root.get()}));
}

} // namespace
} // namespace qmx
