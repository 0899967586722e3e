
// The dialect's own statements. The choice is made on the first token, or on the
// first two for the event and database statements; each statement's rule leaves its
// own tree, which passes through unchanged: the dispatch adds no node.
//
// Roots: SET_PROPERTY (SET), GET, DIAGNOSE, REPAIR, REINDEX, COMPACT, DEFRAGMENT,
// RDBLINK (CONVERT), LINKS (COPY), CLONE, BACKUP, USE, PRINT, one of the SHOW roots,
// EVENT_CREATE / EVENT_ALTER / EVENT_DROP, DATABASE_CREATE / DATABASE_DROP.
zelkova_extensions
    : extension_property_statement
    | extension_maintenance_statement
    | extension_utility_statement
    | print_expr
    | show_statement
    | ( ( "create" | "alter" | "drop" ) "event" ) => zelkova_extensions_events
    | ( ( "create" | "drop" ) "database" ) => zelkova_extensions_database
    ;

// PRINT and one value expression: #(PRINT EXPR).
print_expr
    : "print"^ expr
    ;

extension_property_statement
    : set_property
    | get_property
    ;

extension_maintenance_statement
    : diagnose
    | repair
    | reindex
    | compact
    | defragment
    ;

extension_utility_statement
    : convertRDBLink
    | zext_copy_links
    | cloneDB
    | backupDB
    | useDB
    ;
