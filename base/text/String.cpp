/*
 * Forwards text operations to the reference-counted implementation in mImp, which comes from
 * sFactory or from cloning another one. Adopt adds a reference to a fresh implementation, while
 * the tagged constructor keeps the one a smart pointer already holds; the destructor gives it
 * back. Modifying methods work on that implementation in place and mostly return *this, so calls
 * can be chained. Strings passed as arguments reach it as implementation pointers through Imp().
 * The plain forwarding methods need mImp to be set.
 */
#include "base/text/String.h"

#include <cstring>

namespace qmx
{

I_StringFactory* String::sFactory = nullptr;
const UChar* String::sEmptyPtr = nullptr;
const char* String::sEmptyPtrA = nullptr;
// Null while no shared empty string exists; sEmpty() fills it and Cleanup() resets it.
String* String::sEmptyString = nullptr;

String::String()
{
    // The cast gives the null pointer a type and so selects the UTF-16 overload of CreateString.
    Adopt(sFactory->CreateString(static_cast<const UChar*>(nullptr)));
}

String::String(const UChar* text, int32_t length)
{
    Adopt(sFactory->CreateString(text, length));
}

String::String(const UChar* begin, const UChar* end)
{
    Adopt(sFactory->CreateString(begin, end));
}

String::String(const char* text, int32_t length, const char* encoding, EStringImpType)
{
    Adopt(sFactory->CreateString(text, length, encoding));
}

String::String(const char* text, int32_t length, I_Converter* converter, EStringImpType)
{
    Adopt(sFactory->CreateString(text, length, converter));
}

// String(8, u'-', 3) asks for three dashes in room for 8 units; the type of the fill literal picks
// between this constructor and the 8-bit one.
String::String(int32_t capacity, UChar fill, int32_t count)
{
    Adopt(sFactory->CreateString(capacity, fill, count));
}

String::String(int32_t capacity, char fill, int32_t count)
{
    Adopt(sFactory->CreateString(capacity, fill, count));
}

String::String(const String& other)
{
    // A source without an implementation leaves this handle without one too; isEmpty() then
    // answers true, and operator=(const UChar*) can still give it a text.
    if (other.mImp)
        Adopt(other.mImp->Clone());
}

String::String(const smart_ptr<const I_String>& imp)
{
    if (imp)
        Adopt(imp->Clone());
}

// detach() moves the reference out of the smart pointer, so no AddRef follows; one more would
// never be matched by the single Release in the destructor.
String::String(smart_ptr<I_String>&& imp, AdoptTag) : mImp(imp.detach()) {}

String::~String()
{
    if (sFactory && mImp)
        mImp->Release();
    mImp = nullptr;
}

// Overwrites mImp without releasing what was there, so call it only while the handle holds
// nothing: in a constructor, or after a null test as in operator=(const UChar*).
void String::Adopt(I_String* imp)
{
    mImp = imp;
    if (mImp)
        mImp->AddRef();
}

String& String::operator=(const String& other)
{
    return setTo(other);
}

String& String::operator=(const UChar* text)
{
    if (mImp)
        mImp->SetTo(text, -1);
    else
        Adopt(sFactory->CreateString(text));
    return *this;
}

String& String::operator=(const char* text)
{
    mImp->SetTo(text, -1);
    return *this;
}

String& String::setTo(const String& other)
{
    // Setting a string from itself would make the implementation read the text it is rewriting;
    // skipping it leaves the text as it is.
    if (this != &other)
        mImp->SetTo(other.Imp());
    return *this;
}

String& String::setTo(const UChar* text, int32_t length)
{
    mImp->SetTo(text, length);
    return *this;
}

String& String::setTo(const char* text, int32_t length)
{
    mImp->SetTo(text, length);
    return *this;
}

void String::clear() noexcept
{
    // Emptying is used on cleanup paths that must not throw; an implementation
    // that fails to empty itself leaves the text as it was.
    try
    {
        if (mImp)
            mImp->Remove();
    }
    catch (...)
    {
    }
}

String& String::operator+=(const String& other)
{
    mImp->Append(other.Imp());
    return *this;
}

String& String::operator+=(const UChar* text)
{
    mImp->Append(text, -1);
    return *this;
}

String& String::operator+=(const char* text)
{
    mImp->Append(text, -1);
    return *this;
}

String& String::operator+=(UChar unit)
{
    mImp->Append(unit);
    return *this;
}

String& String::append(const UChar* text, int32_t length)
{
    mImp->Append(text, length);
    return *this;
}

String& String::append(const char* text, int32_t length)
{
    mImp->Append(text, length);
    return *this;
}

String& String::addInt(int32_t value)
{
    mImp->ConvertAndAppendInt_10(value);
    return *this;
}

String& String::addUInt(uint32_t value)
{
    mImp->ConvertAndAppendUInt_10(value);
    return *this;
}

String& String::addLLong(int64_t value)
{
    mImp->ConvertAndAppendLLong_10(value);
    return *this;
}

String& String::addULLong(uint64_t value)
{
    mImp->ConvertAndAppendULLong_10(value);
    return *this;
}

String& String::addDouble(double value)
{
    mImp->ConvertAndAppendDouble(value);
    return *this;
}

// The comparison operators of the class test this result only against zero, so its sign matters
// and its size does not.
int32_t String::compare(const String& other) const
{
    return mImp->Compare(other.Imp());
}

int32_t String::compare(const UChar* text, int32_t length) const
{
    return mImp->Compare(text, length);
}

int32_t String::compare(const char* text, int32_t length) const
{
    return mImp->Compare(text, length);
}

int32_t String::caseCompare(const String& other, uint32_t options) const
{
    return mImp->CaseCompare(other.Imp(), options);
}

int32_t String::caseCompare(const UChar* text, int32_t length, uint32_t options) const
{
    return mImp->CaseCompare(text, length, options);
}

int32_t String::caseCompare(const char* text, int32_t length, uint32_t options) const
{
    return mImp->CaseCompare(text, length, options);
}

bool String::startsWith(const String& other) const
{
    return mImp->StartsWith(other.Imp());
}

bool String::endsWith(const String& other) const
{
    return mImp->EndsWith(other.Imp());
}

int32_t String::indexOf(const String& other) const
{
    return mImp->IndexOf(other.Imp());
}

int32_t String::length() const
{
    return mImp->get_Length();
}

int32_t String::getCapacity() const
{
    return mImp->get_Capacity();
}

bool String::isEmpty() const
{
    return !mImp || mImp->get_IsEmpty();
}

const UChar* String::getBuffer() const
{
    return mImp->GetBufferU();
}

// Goes to the writable buffer, unlike the overload without a size that c_str() and begin() use;
// releaseBuffer() is the matching call that passes the length on.
UChar* String::getBuffer(int32_t size)
{
    return mImp->GetBufferU(size);
}

String& String::releaseBuffer(int32_t length)
{
    mImp->ReleaseBufferU(length);
    return *this;
}

char* String::getBufferA(int32_t size)
{
    return mImp->GetBufferA(size);
}

String& String::releaseBufferA(int32_t length)
{
    mImp->ReleaseBufferA(length);
    return *this;
}

const char* String::getBufferA(const char* encoding) const
{
    return mImp->GetBufferA(encoding);
}

UChar* String::getBufferOwnership() noexcept
{
    // A failure to hand over the buffer is reported as no buffer.
    try
    {
        return mImp ? mImp->GetBufferOwnershipU() : nullptr;
    }
    catch (...)
    {
        return nullptr;
    }
}

char* String::getBufferOwnershipA() noexcept
{
    // An exception leaving a noexcept function would end the process. The caller gets null both
    // for a failure and for a handle without an implementation.
    try
    {
        return mImp ? mImp->GetBufferOwnershipA() : nullptr;
    }
    catch (...)
    {
        return nullptr;
    }
}

bool String::sameUnits(const String& other) const
{
    const int32_t count = length();
    // Lengths are compared first, so memcmp stays within both buffers; 3 units compare 6 bytes.
    // Two empty strings are equal without asking for a buffer, which could be null. Only equality
    // is taken from memcmp, since its byte order is not the order of the units on a little-endian
    // machine.
    return other.length() == count &&
           (count == 0 || std::memcmp(getBuffer(), other.getBuffer(), size_t(count) * sizeof(UChar)) == 0);
}

const UChar* String::end() const
{
    const UChar* text = getBuffer();
    // A null buffer is passed on as null rather than offset by a length; with 5 units the result
    // is text + 5, one past the last.
    return text ? text + length() : nullptr;
}

String& String::setInt(int32_t value)
{
    mImp->ConvertInt_10(value);
    return *this;
}

String& String::setUInt(uint32_t value)
{
    mImp->ConvertUInt_10(value);
    return *this;
}

String& String::setLLong(int64_t value)
{
    mImp->ConvertLLong_10(value);
    return *this;
}

String& String::setULLong(uint64_t value)
{
    mImp->ConvertULLong_10(value);
    return *this;
}

String& String::setDouble(double value)
{
    mImp->ConvertDouble(value);
    return *this;
}

String& String::setIntAsHex(int32_t value)
{
    mImp->ConvertInt_16(value);
    return *this;
}

String& String::setLLongAsHex(int64_t value)
{
    mImp->ConvertLLong_16(value);
    return *this;
}

int32_t String::parseInt() const
{
    return mImp->ParseInt();
}

uint32_t String::parseUInt() const
{
    return mImp->ParseUInt();
}

int64_t String::parseLLong() const
{
    return mImp->ParseLLong();
}

uint64_t String::parseULLong() const
{
    return mImp->ParseULLong();
}

double String::parseDouble() const
{
    return mImp->ParseDouble();
}

// Unlike clear(), this needs an implementation and lets its exceptions through, so cleanup paths
// use clear() instead.
String& String::remove()
{
    mImp->Remove();
    return *this;
}

String& String::remove(int32_t position, int32_t count)
{
    mImp->Remove(position, count);
    return *this;
}

String& String::reverse()
{
    mImp->Reverse();
    return *this;
}

// Hands back the implementation's own answer instead of *this, so it ends a chain of calls.
bool String::truncate(int32_t length)
{
    return mImp->Truncate(length);
}

String& String::trim()
{
    mImp->Trim();
    return *this;
}

String& String::toUpper()
{
    mImp->ToUpper();
    return *this;
}

String& String::toLower()
{
    mImp->ToLower();
    return *this;
}

String& String::insert(int32_t position, const String& other)
{
    mImp->Insert(position, other.Imp());
    return *this;
}

String& String::replace(int32_t position, int32_t count, const String& other)
{
    mImp->Replace(position, count, other.Imp());
    return *this;
}

String& String::setCharAt(int32_t position, UChar unit)
{
    mImp->put_CharAt(position, unit);
    return *this;
}

String& String::setCharAt(int32_t position, char character)
{
    mImp->put_CharAt(position, character);
    return *this;
}

String& String::addXmlEncoding()
{
    mImp->AddXmlEncoding();
    return *this;
}

String& String::removeXmlEncoding()
{
    mImp->RemoveXmlEncoding();
    return *this;
}

String& String::escape(UChar unit)
{
    mImp->Escape(unit);
    return *this;
}

int32_t String::find(UChar unit, int32_t start) const
{
    return mImp->Find(unit, start);
}

int32_t String::find(const UChar* text, int32_t start) const
{
    return mImp->Find(text, start);
}

int32_t String::reverseFind(UChar unit) const
{
    return mImp->ReverseFind(unit);
}

int32_t String::findOneOf(const UChar* set, int32_t start) const
{
    return mImp->FindOneOf(set, start);
}

int32_t String::findOneOf(const char* set, int32_t start) const
{
    return mImp->FindOneOf(set, start);
}

// Returns the unit by value, also for operator[], so a unit is changed through setCharAt() and not
// by assigning to the result.
UChar String::charAt(int32_t position) const
{
    return mImp->get_CharAt(position);
}

String String::mid(int32_t position, int32_t count) const
{
    // The implementation returned by Mid already carries a reference, which the new string takes
    // over; left() and right() work the same way.
    return String(mImp->Mid(position, count), AdoptTag());
}

String String::left(int32_t count) const
{
    return String(mImp->Left(count), AdoptTag());
}

String String::right(int32_t count) const
{
    return String(mImp->Right(count), AdoptTag());
}

bool String::isSingleByte() const
{
    return mImp->get_IsSingleByte();
}

const String& String::sEmpty()
{
    if (!sEmptyString)
        sEmptyString = new String();
    return *sEmptyString;
}

// Call this while sFactory is still set, because the destructor releases the implementation only
// then. References obtained from sEmpty() earlier dangle afterwards. Calling it twice is harmless,
// as deleting null does nothing.
void String::Cleanup()
{
    delete sEmptyString;
    sEmptyString = nullptr;
}

} // namespace qmx
