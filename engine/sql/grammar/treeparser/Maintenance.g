// The maintenance statement trees into their nodes; the TABLE and FIELD markers
// choose the factory, an absent level is NONE (0) and an absent folder the empty
// text.
repair returns [ SqlNodePtr node ]
    {
        smart_ptr<TableName_List> tables;
        smart_ptr<ColumnFieldArray> columns;
    }
    : #( "repair"
         ( "table" tables=table_name_list { node = make_repair(tables); }
         | "field" columns=table_dot_column_list { node = make_repair(columns); }
         | /* database */ { node = make_repair(); }
         )
       )
    ;

reindex returns [ SqlNodePtr node ]
    {
        smart_ptr<TableName_List> tables;
        smart_ptr<ColumnFieldArray> columns;
    }
    : #( "reindex"
         ( "table" tables=table_name_list { node = make_reindex(tables); }
         | "field" columns=table_dot_column_list { node = make_reindex(columns); }
         | /* database */ { node = make_reindex(); }
         )
       )
    ;

compact returns [ SqlNodePtr node ]
    : "compact" { node = make_compact(); }
    ;

defragment returns [ SqlNodePtr node ]
    : "defragment" { node = make_defragment(); }
    ;

diagnose returns [ SqlNodePtr node ]
    {
        smart_ptr<TableName_List> tables;
        smart_ptr<ColumnFieldArray> columns;
        EVerboseLevel level = kVerbose_None;
        std::string folder;
    }
    : #( "diagnose"
         ( "table" tables=table_name_list
         | "field" columns=table_dot_column_list
         )?
         ( level=verbose_mode )?
         ( p:STRING_LITERAL { folder = p->getText(); } )?
       )
      {
          if (tables)
              node = make_diagnose(tables, level, folder);
          else if (columns)
              node = make_diagnose(columns, level, folder);
          else
              node = make_diagnose(level, folder);
      }
    ;

verbose_mode returns [ EVerboseLevel level = kVerbose_None ]
    : "none" { level = kVerbose_None; }
    | "low" { level = kVerbose_Low; }
    | "normal" { level = kVerbose_Normal; }
    | "high" { level = kVerbose_High; }
    | "veryhigh" { level = kVerbose_VeryHigh; }
    ;
