// qmx::View: the schema object of a view. Only its ID, name and defining statement
// are stored, as the properties of an item of kind "View" under the database's item:
//   130 "ID"        the ID in decimal
//   131 "Name"      the name
//   132 "ViewText"  the statement: in "Value" below 504 characters, else "TextValue"
// The compiled query and its column names live in memory only and come from the SQL
// layer, which compiles the stored statement on the view's first use. The INSTEAD OF
// triggers are held without a reference: the database owns them, and each trigger
// unregisters itself before it goes.
//
// Interface table: 751 I_Goods, 353 I_Consumer, 1952 I_SchemaStorable, 608
// I_ForeignPlugin, 2254 I_View.
#pragma once

#include <cstdint>

#include "base/object/ForeignPlugin.h"
#include "base/text/String.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/expr/Name_List.h"
#include "engine/interfaces/I_View.h"
#include "engine/schema/Goods_Imp.h"
#include "engine/schema/I_SchemaStorable_Impl.h"

namespace qmx
{

class I_DatabaseEx;

class View : public I_View,
             public Goods_Imp,
             public Consumer_Imp,
             public I_SchemaStorable_Impl,
             public ForeignPlugin_imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // A view re-created from its catalogue item: ID 0, no text, nothing compiled.
    View(I_DatabaseEx* database, const String& name);
    // A new view; no triggers.
    View(I_DatabaseEx* database, int32_t id, const String& name, const String& text,
         const smart_ptr<ColumnName_List>& columnNames, const smart_ptr<I_Node>& query);
    // Unregisters from everything it watched.
    ~View() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // ---- I_View ----
    int32_t get_ID() const override { return mID; }
    const String& get_Name() const override { return mName; }
    void put_Name(const String& name) override;
    const String& get_Text() const override { return mText; }
    void put_Text(const String& text) override;
    smart_ptr<I_Node> get_Query() const override;
    void put_Query(smart_ptr<I_Node> query) override;
    smart_ptr<ColumnName_List> get_ColumnNameList() const override { return mColumnNames; }
    void put_ColumnNameList(smart_ptr<ColumnName_List> names) override { mColumnNames = names; }
    smart_ptr<I_Trigger> get_Trigger(ETriggerEvent event) const override;
    void CheckTrigger(smart_ptr<I_Trigger> trigger) override;
    void RegisterTrigger(smart_ptr<I_Trigger> trigger) override;
    void UnRegisterTrigger(smart_ptr<I_Trigger> trigger) override;
    View_Statistics* get_Statistics() override { return &mStatistics; }

    // ---- I_Consumer ----
    EConsumerKind get_ObjectKind() const override { return kConsumer_View; }
    // "view '<name>'".
    String DescribeSelf() const override;

    // ---- Schema ----
    // A view has no child objects of its own: always null.
    smart_ptr<I_SchemaStorable> CreateElementInstance(SysItemKind kind, uint32_t itemId) override;
    void WriteProperties() override;
    void ReadProperties() override;

private:
    // Every place of the trigger's events gets `value`.
    void FillTriggerPlaces(const smart_ptr<I_Trigger>& trigger, I_Trigger* value);
    // The text under kind 132, in the column its length asks for.
    void WriteText();
    smart_ptr<I_SchemaStorable> Self();

    I_DatabaseEx* mDatabase;
    int32_t mID = 0;
    String mName;
    String mText;
    smart_ptr<I_Node> mQuery;
    smart_ptr<ColumnName_List> mColumnNames;
    I_Trigger* mInsertTrigger = nullptr;
    I_Trigger* mUpdateTrigger = nullptr;
    I_Trigger* mDeleteTrigger = nullptr;
    // Counter 0 counts the uses of the compiled query, also those that find none.
    mutable View_Statistics mStatistics;
};

} // namespace qmx
