/*
 * Makes the schema catalogue object for the database side it is given.
 */
#include "engine/database/CreateSchema.h"

#include "engine/schema/catalogue/Schema_OnSysTables.h"

extern "C" qmx::I_Schema* CreateSchema(qmx::I_DatabaseObjects& owner)
{
    return new qmx::Schema_OnSysTables(owner);
}
