// qmx::zsql::UserEntry: one user of a server, as I_Server::get_UserEntry fills it.
#pragma once

#include "base/errors/ZsqlTypes.h"
#include "base/text/String.h"

namespace qmx
{
namespace zsql
{

struct UserEntry
{
    String name;
    bool administrator = false;
};

} // namespace zsql
} // namespace qmx
