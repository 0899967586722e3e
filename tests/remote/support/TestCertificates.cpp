#include "tests/remote/support/TestCertificates.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qmx
{
namespace test
{

namespace
{

// A P-256 key is made at once, which keeps the set-up short.
const char kNewKey[] = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";

bool Run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

class CertificateFolder
{
public:
    CertificateFolder()
    {
        char pattern[] = "/tmp/zk_tls_XXXXXX";
        if (!mkdtemp(pattern))
            return;
        mFolder = pattern;
        mOwner = getpid();
        mCertificates.made = Make();
    }
    // Only in the process that made the folder: a child forked by a death test
    // that ends through exit() runs this destructor too, and would otherwise take
    // the files from under the tests that run after it.
    ~CertificateFolder()
    {
        if (!mFolder.empty() && getpid() == mOwner)
        {
            std::error_code ignored;
            std::filesystem::remove_all(mFolder, ignored);
        }
    }

    const TestCertificates& get() const { return mCertificates; }

private:
    std::string Path(const char* name) const { return mFolder + "/" + name; }

    // A key and a certificate signed by the test CA with these subject names.
    bool MakeSigned(const char* name, const char* altNames, PeerIdentity& identity)
    {
        const std::string extensions = Path((std::string(name) + ".ext").c_str());
        std::ofstream(extensions) << "subjectAltName=" << altNames << "\nbasicConstraints=CA:FALSE\n"
                                  << "extendedKeyUsage=serverAuth\n";
        identity.key = Path((std::string(name) + ".key").c_str());
        identity.certificate = Path((std::string(name) + ".pem").c_str());
        const std::string request = Path((std::string(name) + ".csr").c_str());
        return Run("openssl req -new" + std::string(kNewKey) + " -keyout " + identity.key + " -out " + request +
                   " -subj /CN=" + name) &&
               Run("openssl x509 -req -days 2 -in " + request + " -CA " + mCertificates.caFile + " -CAkey " +
                   Path("ca.key") + " -CAcreateserial -out " + identity.certificate + " -extfile " + extensions);
    }

    bool Make()
    {
        mCertificates.caFile = Path("ca.pem");
        PeerIdentity& self = mCertificates.selfSigned;
        self.key = Path("self.key");
        self.certificate = Path("self.pem");
        return Run("openssl req -x509 -days 2" + std::string(kNewKey) + " -keyout " + Path("ca.key") + " -out " +
                   mCertificates.caFile + " -subj /CN=Zelkova-Test-CA" +
                   " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign") &&
               MakeSigned("localhost", "DNS:localhost,IP:127.0.0.1", mCertificates.trusted) &&
               MakeSigned("other.example", "DNS:other.example", mCertificates.otherHost) &&
               Run("openssl req -x509 -days 2" + std::string(kNewKey) + " -keyout " + self.key + " -out " +
                   self.certificate + " -subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1");
    }

    std::string mFolder;
    pid_t mOwner = 0;
    TestCertificates mCertificates;
};

} // namespace

const TestCertificates& GetTestCertificates()
{
    static const CertificateFolder folder;
    return folder.get();
}

} // namespace test
} // namespace qmx
