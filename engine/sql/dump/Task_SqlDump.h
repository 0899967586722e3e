// qmx::zsql::Task_SqlDumper ("SQL Dumper") and qmx::zsql::Task_SqlLoader ("SQL
// Loader"): the tasks inside which the SQL database runs an SQL dump writer or
// loader. Each holds one reference to its worker; Run does the whole job at once,
// so the completion is always 1 and no affected records are kept.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "base/sets/Set.h"
#include "engine/schema/fields/UseFormula.h"

namespace qmx
{
namespace zsql
{

class Dumper_SQL;
class Loader_SQL;

class Task_SqlDumper : public Task
{
public:
    explicit Task_SqlDumper(const smart_ptr<Dumper_SQL>& dumper);
    ~Task_SqlDumper() override;

    // The writer's Dump; its errors pass to the caller.
    void Run() override;
    double get_Completion() const override { return 1.0; }
    smart_ptr<Set> get_AffectedRecords() const override { return nullptr; }

private:
    smart_ptr<Dumper_SQL> mDumper;
};

class Task_SqlLoader : public Task
{
public:
    explicit Task_SqlLoader(const smart_ptr<Loader_SQL>& loader);
    ~Task_SqlLoader() override;

    // The loader's Load; its errors pass to the caller.
    void Run() override;
    double get_Completion() const override { return 1.0; }
    smart_ptr<Set> get_AffectedRecords() const override { return nullptr; }

private:
    smart_ptr<Loader_SQL> mLoader;
};

} // namespace zsql
} // namespace qmx
