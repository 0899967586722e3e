/*
 * Supplies version numbers as texts that are fixed before any record is read. The base class only
 * copies the stored text, or reports NULL while none is set. One derived class fills the text in
 * its constructor; the other two do it in Preprocess, from the environment's database, and must
 * therefore be prepared before they are read.
 */
#include "engine/expr/functions/ENode_Func_Version.h"

#include <cstdint>
#include <string>

#include "base/object/I_Database.h"
#include "base/text/KernelVersion.h"
#include "engine/expr/Environment.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_DatabaseStorage.h"
#include "engine/interfaces/I_DatabaseVolumes.h"

namespace qmx
{

namespace
{

// A 16-bit number needs at most 5 digits (65535), so the decimal texts stay well within this
// length.
constexpr int32_t kVersionLength = 10;

std::u16string DecimalText(uint16_t number)
{
    const std::string digits = std::to_string(number);
    // Decimal digits are ASCII, so widening each char to one UTF-16 unit gives the same text.
    return std::u16string(digits.begin(), digits.end());
}

const I_Database* DatabaseOf(const Environment* environment)
{
    if (!environment || !environment->mDatabase)
        return nullptr;
    // Asked without a reference: the environment does not count its database.
    return static_cast<const I_Database*>(environment->mDatabase->QueryInterface(IID_I_Database));
}

} // namespace

int32_t ENode_Func_VersionText::define_length(uint32_t)
{
    return kVersionLength;
}

void ENode_Func_VersionText::setup_length_type()
{
    mLengthType = kLength_Variable;
}

bool ENode_Func_VersionText::BuildValue(uint32_t, int32_t, std::u16string& value)
{
    if (!mHasText)
        return false;
    value = mText;
    return true;
}

ENode_Func_KernelVersion::ENode_Func_KernelVersion()
{
    InitInfo("kernelVersion", 0, 0);
    const std::string text = GetKernelVersionString();
    mText.assign(text.begin(), text.end());
    mHasText = true;
}

ENode_Func_DatabaseVersion::ENode_Func_DatabaseVersion()
{
    InitInfo("databaseVersion", 0, 0);
}

smart_ptr<I_ENode> ENode_Func_DatabaseVersion::Preprocess(Environment* environment)
{
    // The old text is dropped first, so preparing again without a database gives NULL instead of
    // the version of an earlier one.
    mHasText = false;
    mText.clear();
    if (environment && environment->mDatabase)
    {
        const smart_ptr<I_DatabaseStorage> storage = environment->mDatabase->get_Storage();
        // The storage need not offer the volumes interface; the text then stays unset. The storage
        // pointer holds its reference while volumes is in use.
        if (I_DatabaseVolumes* volumes = dynamic_cast<I_DatabaseVolumes*>(storage.get()))
        {
            mText = DecimalText(volumes->get_FormatVersion());
            mHasText = true;
        }
    }
    // An empty pointer tells the caller that no other node replaces this one.
    return smart_ptr<I_ENode>();
}

ENode_Func_SchemaVersion::ENode_Func_SchemaVersion()
{
    InitInfo("schemaVersion", 0, 0);
}

smart_ptr<I_ENode> ENode_Func_SchemaVersion::Preprocess(Environment* environment)
{
    mHasText = false;
    mText.clear();
    // Without an environment or a database, or when the database does not offer the interface, the
    // pointer is null and the text stays unset.
    if (const I_Database* database = DatabaseOf(environment))
    {
        mText = DecimalText(database->get_SchemaVersion());
        mHasText = true;
    }
    return smart_ptr<I_ENode>();
}

} // namespace qmx
