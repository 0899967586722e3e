// The factory of a database's schema catalogue.
#pragma once

namespace qmx
{
class I_DatabaseObjects;
class I_Schema;
} // namespace qmx

// A new catalogue over the database's system tables (reference count 0), which it
// makes among the tables of the database `owner` is the side of at once; their files
// come with the catalogue's Create or Open.
extern "C" qmx::I_Schema* CreateSchema(qmx::I_DatabaseObjects& owner);
