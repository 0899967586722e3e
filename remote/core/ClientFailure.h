// The one translation of what the libraries below the client throw (the standard
// library's allocations first of all) into the system's exceptions, applied where
// a call's packets are built, sent and received and in the frame of every remote
// call: none of their exceptions reaches the host.
#pragma once

namespace qmx
{

// Called only inside a catch block: throws the exception being handled again as the
// system's own.
// - A qmx::xException passes unchanged, with its code and parameters.
// - std::bad_alloc and std::length_error (memory that cannot be had, or a size
//   beyond what can be asked for) become xInsufficientError 0x53502
//   ERR_INSUFFICIENT_MEMORY.
// - Any other standard exception becomes xInternalError 0x99000 ERR_INTERNAL_ERROR
//   with its what() text.
// - Anything else passes unchanged.
[[noreturn]] void RethrowAsClientFailure();

} // namespace qmx
