/*
 * Sorts the exception in flight by rethrowing it inside a local try, where the first matching
 * handler picks what leaves.
 */
#include "remote/core/ClientFailure.h"

#include <exception>
#include <new>
#include <stdexcept>

#include "base/errors/xException.h"
#include "remote/core/ClientErrors.h"

namespace qmx
{

void RethrowAsClientFailure()
{
    try
    {
        // Outside a catch block this bare throw would call std::terminate.
        throw;
    }
    catch (const xException&)
    {
        throw;
    }
    catch (const std::bad_alloc&)
    {
        throw xInsufficientError(kErrInsufficientMemory);
    }
    catch (const std::length_error&)
    {
        throw xInsufficientError(kErrInsufficientMemory);
    }
    catch (const std::exception& ex)
    {
        // Comes last because bad_alloc and length_error also derive from std::exception.
        throw xInternalError(kErrInternalError, ex.what());
    }
}

} // namespace qmx
