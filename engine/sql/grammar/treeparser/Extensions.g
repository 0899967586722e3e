
// The dialect's own statements by the root of their tree; each rule's node passes
// through unchanged.
zelkova_extensions returns [ SqlNodePtr node ]
    { QueryPtr query; }
    : node=zelkova_extensions_database
    | node=set_property
    | node=get_property
    | node=print_expr
    | node=zelkova_extensions_events
    | node=extension_maintenance_statement
    | node=extension_utility_statement
    | query=show_statement { node = SqlNodePtr(query.get()); }
    ;

extension_maintenance_statement returns [ SqlNodePtr node ]
    : node=diagnose
    | node=repair
    | node=reindex
    | node=compact
    | node=defragment
    ;

extension_utility_statement returns [ SqlNodePtr node ]
    : node=backupDB
    | node=cloneDB
    | node=useDB
    | node=zext_copy_links
    | node=convertRDBLink
    ;

print_expr returns [ SqlNodePtr node ]
    { ENodePtr expression; }
    : #( "print" expression=expr[nullptr, nullptr] )
      { node = make_print_expr(expression); }
    ;
