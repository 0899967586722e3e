
// The dialect's own statements by the root of their tree; each rule's node passes
// through unchanged.
zelkova_extensions returns [ SqlNodePtr node ]
    { QueryPtr query; }
    : node=zelkova_extensions_database
    | node=set_property
    | node=get_property
    | node=print_expr
    | node=zelkova_extensions_events
    | query=show_statement { node = SqlNodePtr(query.get()); }
    | extension_not_offered
    ;

print_expr returns [ SqlNodePtr node ]
    { ENodePtr expression; }
    : #( "print" expression=expr[nullptr, nullptr] )
      { node = make_print_expr(expression); }
    ;

// The statements whose grammar is not offered yet: the text is refused before any
// of its statements runs, with xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000) and
// the statement's name.
extension_not_offered
    : "diagnose" { RefuseQueryForm("DIAGNOSE"); }
    | "repair" { RefuseQueryForm("REPAIR"); }
    | "reindex" { RefuseQueryForm("REINDEX"); }
    | "compact" { RefuseQueryForm("COMPACT"); }
    | "defragment" { RefuseQueryForm("DEFRAGMENT"); }
    | "rdblink" { RefuseQueryForm("CONVERT RDBLINK"); }
    | "links" { RefuseQueryForm("COPY LINKS"); }
    | "clone" { RefuseQueryForm("CLONE"); }
    | "backup" { RefuseQueryForm("BACKUP"); }
    | "use" { RefuseQueryForm("USE"); }
    ;
