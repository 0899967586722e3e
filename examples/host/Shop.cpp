#include "examples/host/Shop.h"

#include <cstdio>

#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/Enumerations.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/values/TypeCodes.h"
#include "engine/sql/SqlDatabase.h"
#include "examples/host/HostSql.h"

namespace zk_host
{
namespace
{

// Field flags of the public field interface.
constexpr uint16_t kNullable = 0x0001;
constexpr uint16_t kIndexed = 0x0002;
constexpr uint16_t kUnique = 0x0004;

// The width of the name column, in characters.
constexpr int32_t kNameLength = 40;

} // namespace

const char* const kInsertCustomer =
    "INSERT INTO customer (id, name, balance, since, active) VALUES (?, ?, ?, ?, ?)";

Customer CustomerRow(int32_t i)
{
    std::string name = "customer " + std::to_string(i);
    if (i % 1000 == 0)
        name = "Kunde " + std::to_string(i) + " €";
    else if (i % 1000 == 500)
        name = "顧客 " + std::to_string(i) + " 日本語";
    return Customer{i,
                    name,
                    i * 0.25,
                    2000 + i % 25,
                    static_cast<uint16_t>(1 + i % 12),
                    static_cast<uint16_t>(1 + i % 28),
                    i % 3 == 0};
}

std::string DateText(const Customer& customer)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(customer.year), unsigned(customer.month),
                  unsigned(customer.day));
    return text;
}

namespace
{

qmx::smart_ptr<qmx::zsql::I_SqlDatabase> NewShopDatabase(qmx::EStorageType storage, const std::string& path)
{
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = qmx::zsql::CreateSqlDatabase(storage);
    const qmx::smart_ptr<qmx::I_Database> base = database->get_BaseDatabase();
    base->put_Location(DiskLocation(path));
    base->put_DateFormat(qmx::kYMD);
    base->put_DateSep(u'-');
    return database;
}

} // namespace

qmx::smart_ptr<qmx::zsql::I_SqlDatabase> CreateShopDatabase(qmx::EStorageType storage, const std::string& path)
{
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = NewShopDatabase(storage, path);
    database->get_BaseDatabase()->Create();
    return database;
}

qmx::smart_ptr<qmx::zsql::I_SqlDatabase> OpenShopDatabase(const std::string& path)
{
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = NewShopDatabase(qmx::kStorage_Disk, path);
    database->get_BaseDatabase()->Open();
    return database;
}

void CreateShopTables(qmx::zsql::I_SqlDatabase& database)
{
    const qmx::smart_ptr<qmx::I_Database> base = database.get_BaseDatabase();
    const qmx::smart_ptr<qmx::I_Table> customer =
        base->CreateTable(Text("customer"), qmx::kTblDefault, qmx::kStorage_Default, 1);
    customer->CreateField(Text("id"), qmx::kTypeLong, kIndexed | kUnique, nullptr);
    const qmx::smart_ptr<qmx::PropertyContainer> length(new qmx::PropertyContainer());
    length->Add(qmx::smart_ptr<qmx::I_Property>(new qmx::Prop_MaxLen(kNameLength)));
    customer->CreateField(Text("name"), qmx::kTypeVarChar, kNullable, length);
    customer->CreateField(Text("balance"), qmx::kTypeDouble, kNullable, nullptr);
    customer->CreateField(Text("since"), qmx::kTypeDate, kNullable, nullptr);
    customer->CreateField(Text("active"), qmx::kTypeBoolean, kNullable, nullptr);
}

void LoadCustomers(qmx::zsql::I_SqlDatabase& database, int32_t first, int32_t last,
                   const std::function<void(int32_t)>& progress, int32_t every)
{
    Values values;
    values.Long(0).Text("", kNameLength).Double(0).Date(2000, 1, 1).Boolean(false);
    for (int32_t i = first; i <= last; ++i)
    {
        const Customer row = CustomerRow(i);
        values.At(1).put_Long(row.id);
        values.At(2).put_String(Text(row.name));
        values.At(3).put_Double(row.balance);
        PutDate(values.At(4), row.year, row.month, row.day);
        values.At(5).put_Boolean(row.active);
        Execute(database, kInsertCustomer, &values);
        if (progress && every > 0 && i % every == 0)
            progress(i);
    }
}

} // namespace zk_host
