/*
 * Maps the letter case of one text argument through ICU or the engine's locale object. UPPER and
 * LOWER share MappedText and differ in one flag; they need no state from preparation. INITCAP
 * instead depends on Preprocess, which copies the locale name and opens the word iterator that
 * BuildValue then uses for each record. The node owns that iterator and closes it on a new
 * preparation and on destruction.
 */
#include "engine/expr/functions/ENode_Func_LetterCase.h"

#include <algorithm>
#include <string>

#include <unicode/ubrk.h>
#include <unicode/ustring.h>

#include "base/text/I_Localizable.h"
#include "base/text/TextRoutines.h"
#include "engine/expr/functions/ArgumentTexts.h"

namespace qmx
{

namespace
{

// The argument's text mapped to upper (lower) case, kept to its own length; the
// caller's limit is passed on, since each leading character maps to the same
// place. The mapping writes into separate room: ICU refuses overlapping source
// and destination.
bool MappedText(const ENode_Func_String& node, uint32_t recId, int32_t limit, bool upper, std::u16string& value)
{
    const smart_ptr<I_ENode> text = node.get_Child(1);
    if (!text || !ReadArgumentText(*text, recId, limit, value))
        return false;
    const I_Locale* locale = node.get_Locale();
    // Declared outside the block so that the localizable is held as long as its locale pointer is
    // in use below.
    smart_ptr<I_Localizable> system;
    if (!locale)
    {
        system = GetLocalizableSys();
        locale = system ? system->get_Locale() : nullptr;
    }
    const int32_t length = static_cast<int32_t>(value.size());
    std::u16string mapped(value.size(), u'\0');
    // The lambda takes the room by reference and asks for its data at each call, so the second
    // pass writes into the new allocation.
    const auto map = [&](int32_t capacity)
    {
        if (locale)
        {
            int32_t status = 0;
            return upper ? locale->strToUpper(mapped.data(), capacity, value.data(), length, &status)
                         : locale->strToLower(mapped.data(), capacity, value.data(), length, &status);
        }
        UErrorCode status = U_ZERO_ERROR;
        return upper ? u_strToUpper(mapped.data(), capacity, value.data(), length, "", &status)
                     : u_strToLower(mapped.data(), capacity, value.data(), length, "", &status);
    };
    int32_t units = map(length);
    // A mapping that lengthens the text leaves the room unwritten: map it whole,
    // then keep the text's own length.
    if (units > length)
    {
        // For example, upper-casing straße needs 7 units for a text of 6: the second pass writes
        // STRASSE and the resize below leaves STRASS.
        mapped.assign(static_cast<size_t>(units), u'\0');
        units = map(units);
    }
    // The clamp also covers a mapping that shortens the text, and keeps a negative count from
    // becoming a huge size.
    mapped.resize(static_cast<size_t>(std::clamp(units, 0, length)));
    value.swap(mapped);
    return true;
}

} // namespace

ENode_Func_Upper::ENode_Func_Upper()
{
    InitInfo();
}

ENode_Func_Upper::ENode_Func_Upper(const smart_ptr<I_ENode>& text) : ENode_Func_String(text)
{
    InitInfo();
}

void ENode_Func_Upper::InitInfo()
{
    ENode_Func::InitInfo("UPPER", 1, 1);
}

bool ENode_Func_Upper::BuildValue(uint32_t recId, int32_t limit, std::u16string& value)
{
    // The limit goes along to the argument, so no more of the text is read than is asked for.
    return MappedText(*this, recId, limit, true, value);
}

ENode_Func_Lower::ENode_Func_Lower()
{
    InitInfo();
}

ENode_Func_Lower::ENode_Func_Lower(const smart_ptr<I_ENode>& text) : ENode_Func_String(text)
{
    InitInfo();
}

void ENode_Func_Lower::InitInfo()
{
    ENode_Func::InitInfo("LOWER", 1, 1);
}

bool ENode_Func_Lower::BuildValue(uint32_t recId, int32_t limit, std::u16string& value)
{
    return MappedText(*this, recId, limit, false, value);
}

ENode_Func_INITCAP::ENode_Func_INITCAP()
{
    InitInfo();
}

ENode_Func_INITCAP::ENode_Func_INITCAP(const smart_ptr<I_ENode>& text) : ENode_Func_String(text)
{
    InitInfo();
}

ENode_Func_INITCAP::~ENode_Func_INITCAP()
{
    CloseWordIterator();
}

void ENode_Func_INITCAP::InitInfo()
{
    ENode_Func::InitInfo("INITCAP", 1, 1);
}

// Leaves the pointer null, so calling it again, or destroying the node after a failed opening,
// closes nothing twice.
void ENode_Func_INITCAP::CloseWordIterator()
{
    if (mWordIterator)
        ubrk_close(mWordIterator);
    mWordIterator = nullptr;
}

smart_ptr<I_ENode> ENode_Func_INITCAP::Preprocess(Environment* environment)
{
    ENode_Func_String::Preprocess(environment);
    const I_Locale* locale = get_Locale();
    smart_ptr<I_Localizable> system;
    if (!locale)
    {
        system = GetLocalizableSys();
        locale = system ? system->get_Locale() : nullptr;
    }
    // The name is copied: the system localizable may go before the node.
    mLocaleName = locale && locale->getName() ? locale->getName() : "";
    // The old iterator has to go before the pointer is overwritten, or its handle would be lost.
    CloseWordIterator();
    UErrorCode status = U_ZERO_ERROR;
    mWordIterator = ubrk_open(UBRK_WORD, mLocaleName.c_str(), nullptr, 0, &status);
    // A failed opening is no error for the node: with a null iterator u_strToTitle opens a
    // standard one of its own.
    if (U_FAILURE(status))
        CloseWordIterator();
    return nullptr;
}

// The limit is not used; the text is read and title-cased whole.
bool ENode_Func_INITCAP::BuildValue(uint32_t recId, int32_t, std::u16string& value)
{
    const smart_ptr<I_ENode> text = get_Child(1);
    std::u16string source;
    if (!text || !ReadArgumentText(*text, recId, -1, source))
        return false;
    // Room for the text first; a title case that lengthens it asks for more.
    value.assign(source.size(), u'\0');
    const int32_t length = static_cast<int32_t>(source.size());
    UErrorCode status = U_ZERO_ERROR;
    int32_t units =
        u_strToTitle(value.data(), length, source.data(), length, mWordIterator, mLocaleName.c_str(), &status);
    // On overflow ICU returns the length it needs: ß becomes Ss, so 1 unit of room is answered
    // with 2.
    if (status == U_BUFFER_OVERFLOW_ERROR)
    {
        value.assign(static_cast<size_t>(units), u'\0');
        // ICU functions return at once when the status they receive is already a failure, so it is
        // reset before the second call.
        status = U_ZERO_ERROR;
        units = u_strToTitle(value.data(), units, source.data(), length, mWordIterator, mLocaleName.c_str(), &status);
    }
    // A result that exactly fills the room gives only a warning about the missing terminator,
    // which U_FAILURE does not count.
    if (U_FAILURE(status))
        return false;
    value.resize(static_cast<size_t>(units));
    return true;
}

} // namespace qmx
