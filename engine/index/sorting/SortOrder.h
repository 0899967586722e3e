// The sort order is shared with the client library, which sends it to servers.
#pragma once

#include "base/object/SortOrder.h"
