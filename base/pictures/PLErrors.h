// The failures of the imaging layer, each a qmx::xException subclass with its code.
#pragma once

namespace qmx
{

// Data that the decoders cannot read: an unknown format, a damaged or truncated
// picture, a form they do not support. xExternalError ERR_EXTERNAL_INVALID_PARAMETER
// (0x54501) with the format's name and the reason as its parameters.
[[noreturn]] void ThrowPictureUndecodable(const char* format, const char* reason);

// An encoder's library failed on a valid bitmap. xExternalError ERR_EXTERNAL (0x54000)
// with the format's name and the library's reason.
[[noreturn]] void ThrowPictureEncoderFailure(const char* format, const char* reason);

// The library of a format cannot be opened or lacks a function that the codec calls.
// xExternalError ERR_EXTERNAL (0x54000) with the format's name and the failure, which
// names the library.
[[noreturn]] void ThrowPictureLibraryUnavailable(const char* format, const char* reason);

// A bitmap too large for memory or for a 32-bit length, or output that does not fit
// the room it was given. xInsufficientError ERR_INSUFFICIENT_MEMORY (0x53502).
[[noreturn]] void ThrowPictureNoRoom();

// A call that breaks its contract (a null or empty bitmap, an unsupported depth, a
// closed sink). xInternalError ERR_INTERNAL_INVALID_PARAMETER (0x99513).
[[noreturn]] void ThrowPictureInvalidCall();

} // namespace qmx
