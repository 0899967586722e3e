/*
 * Maps each failure of the imaging layer to an exception class and code, so that the codecs need
 * to know neither. The functions hold no state and always throw, which callers rely on when they
 * put no return after a call.
 */
#include "base/pictures/PLErrors.h"

#include <cstdint>

#include "base/errors/xException.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrExternal = 0x54000;                 // ERR_EXTERNAL
constexpr uint32_t kErrExternalInvalidParameter = 0x54501; // ERR_EXTERNAL_INVALID_PARAMETER
constexpr uint32_t kErrInsufficientMemory = 0x53502;       // ERR_INSUFFICIENT_MEMORY
constexpr uint32_t kErrInternalInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER

} // namespace

void ThrowPictureUndecodable(const char* format, const char* reason)
{
    throw xExternalError(kErrExternalInvalidParameter, format, reason);
}

void ThrowPictureEncoderFailure(const char* format, const char* reason)
{
    throw xExternalError(kErrExternal, format, reason);
}

void ThrowPictureLibraryUnavailable(const char* format, const char* reason)
{
    // Same class and code as an encoder failure; the reason text tells the two apart.
    throw xExternalError(kErrExternal, format, reason);
}

void ThrowPictureNoRoom()
{
    throw xInsufficientError(kErrInsufficientMemory);
}

void ThrowPictureInvalidCall()
{
    throw xInternalError(kErrInternalInvalidParameter);
}

} // namespace qmx
