// qmx::StoredProcedure: the schema object of a stored procedure or SQL function.
// Only its ID, name and defining text are stored, as the properties of an item of
// kind "Procedure" under the database's item:
//   112 "ProcID"    the ID in decimal
//   111 "Name"      the name
//   113 "ProcText"  the text: in "Value" below 504 characters, else "TextValue"
// The compiled body lives in memory only and comes from the SQL layer, which
// compiles the stored text once the database has read its schema, or at the first
// use after the body was dropped.
//
// Interface table: 751 I_Goods, 353 I_Consumer, 1952 I_SchemaStorable, 608
// I_ForeignPlugin, 1955 I_StoredProcedure.
#pragma once

#include <cstdint>

#include "base/object/ForeignPlugin.h"
#include "base/text/String.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/interfaces/I_StoredProcedure.h"
#include "engine/schema/Goods_Imp.h"
#include "engine/schema/I_SchemaStorable_Impl.h"

namespace qmx
{

class I_DatabaseEx;

class StoredProcedure : public I_StoredProcedure,
                        public Goods_Imp,
                        public Consumer_Imp,
                        public I_SchemaStorable_Impl,
                        public ForeignPlugin_imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // A procedure re-created from its catalogue item: ID 0, no text, nothing compiled.
    StoredProcedure(I_DatabaseEx* database, const String& name);
    // A new procedure.
    StoredProcedure(I_DatabaseEx* database, int32_t id, const String& name, const String& text,
                    const smart_ptr<I_Node>& query);
    // Unregisters from everything it watched.
    ~StoredProcedure() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // ---- I_StoredProcedure ----
    int32_t get_ID() const override { return mID; }
    const String& get_Name() const override { return mName; }
    void put_Name(const String& name) override;
    const String& get_Text() const override { return mText; }
    void put_Text(const String& text) override;
    smart_ptr<I_Node> get_Query() const override;
    void put_Query(smart_ptr<I_Node> query) override;
    SP_Statistics* get_Statistics() override { return &mStatistics; }

    // ---- I_Consumer ----
    EConsumerKind get_ObjectKind() const override { return kConsumer_StoredProcedure; }
    // "stored procedure '<name>'".
    String DescribeSelf() const override;

    // ---- Schema ----
    // A procedure has no child objects of its own: always null.
    smart_ptr<I_SchemaStorable> CreateElementInstance(SysItemKind kind, uint32_t itemId) override;
    void WriteProperties() override;
    void ReadProperties() override;

private:
    // The text under kind 113, in the column its length asks for.
    void WriteText();
    smart_ptr<I_SchemaStorable> Self();

    I_DatabaseEx* mDatabase;
    int32_t mID = 0;
    String mName;
    String mText;
    smart_ptr<I_Node> mQuery;
    // Counter 0 counts the uses of the compiled body, also those that find none.
    mutable SP_Statistics mStatistics;
};

} // namespace qmx
