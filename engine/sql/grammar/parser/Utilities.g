// USE, BACKUP and CLONE. DATABASE, TO, WITH and DATA leave no node.
//
//   #(USE IDENTIFIER)
//   #(BACKUP [STRING_LITERAL] [DIAGNOSE])
//   #(CLONE [STRUCTURE] STRING_LITERAL)
useDB
    : "use"^ ( "database"! )? db_name
    ;

// The parts keep their order: DATABASE, the folder, WITH DIAGNOSE.
backupDB
    : "backup"^ ( "database"! )? ( "to"! path )? ( "with"! "diagnose" )?
    ;

// CLONE DATABASE [DATA | STRUCTURE] TO 'path'.
cloneDB
    : "clone"^ "database"! ( "data"! | "structure" )? "to"! path
    ;

// COPY LINKS FROM a [AND b] TO c [AND d]: #(LINKS a [b] TO c [d]); the TO node
// parts the sources from the targets.
zext_copy_links
    : "copy"! "links"^ "from"! link_name ( "and"! link_name )? "to" link_name ( "and"! link_name )?
    ;

// CONVERT RDBLINK t1.key = t2.pointer INTO column:
// #(RDBLINK TABLE_DOT_COLUMN TABLE_DOT_COLUMN COLUMN_REFERENCE).
convertRDBLink
    : "convert"! "rdblink"^ table_dot_column EQ! table_dot_column "into"! column_reference
    ;
