// REPAIR, REINDEX, COMPACT, DEFRAGMENT and DIAGNOSE. The object keyword DATABASE
// leaves no node; TABLE and FIELD stay in the tree as markers before their lists.
//
//   #(REPAIR [TABLE TABLE_NAME_LIST | FIELD TABLE_DOT_COLUMN_LIST])   (REINDEX alike)
//   #(COMPACT)   #(DEFRAGMENT)
//   #(DIAGNOSE [TABLE list | FIELD list] [level] [STRING_LITERAL])
repair
    : "repair"^ maintenance_object
    ;

reindex
    : "reindex"^ maintenance_object
    ;

compact
    : "compact"^
    ;

defragment
    : "defragment"^
    ;

// The level comes before the folder; each may be left out.
diagnose
    : "diagnose"^ maintenance_object ( verbose_mode )? ( path )?
    ;

maintenance_object
    : "database"!
    | "table" table_name_list
    | "field" table_dot_column_list
    ;

// An optional VERBOSE before the level keyword, whose node is the rule's tree.
verbose_mode
    : ( "verbose"! )? ( "none" | "low" | "normal" | "high" | "veryhigh" )
    ;

// A single-quoted folder or file path.
path
    : STRING_LITERAL
    ;
