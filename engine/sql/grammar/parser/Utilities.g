// USE and BACKUP. DATABASE, TO and WITH leave no node.
//
//   #(USE IDENTIFIER)
//   #(BACKUP [STRING_LITERAL] [DIAGNOSE])
useDB
    : "use"^ ( "database"! )? db_name
    ;

// The parts keep their order: DATABASE, the folder, WITH DIAGNOSE.
backupDB
    : "backup"^ ( "database"! )? ( "to"! path )? ( "with"! "diagnose" )?
    ;
