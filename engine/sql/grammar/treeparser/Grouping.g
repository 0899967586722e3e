
// The grouping columns, unresolved, in written order. With ROLLUP they are numbered
// 1, 2, ... as their ROLLUP levels; without it every level stays 0.
group_by_clause returns [ smart_ptr<ENodeArray> columns ]
    {
        columns = smart_ptr<ENodeArray>(new ENodeArray(10, true));
        bool rollup = false;
        uint32_t level = 0;
        ENodePtr column;
    }
    : #( "group" ( "rollup" { rollup = true; } )?
         ( column=column_reference
           {
               if (rollup)
                   if (auto* field = FieldLeafOf(column.get()))
                       field->put_RollupIndex(++level);
               columns->AddItem(column);
           }
         )*
       )
    ;
