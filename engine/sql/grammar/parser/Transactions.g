
// COMMIT [WORK], ROLLBACK [WORK] and SET TRANSACTION mode {, mode}. COMMIT and
// ROLLBACK leave their keyword's node alone; SET TRANSACTION leaves #(SET mode ...),
// one node per mode in the order written: ONLY, WRITE, UNCOMMITTED, COMMITTED,
// REPEATABLE or SERIALIZABLE. WORK, TRANSACTION, the commas, READ, ISOLATION and
// LEVEL leave no node.
sql_transaction_statement
    : commit_statement
    | rollback_statement
    | set_transaction_statement
    ;

commit_statement
    : "commit"^ ( "work"! )?
    ;

rollback_statement
    : "rollback"^ ( "work"! )?
    ;

set_transaction_statement
    : "set"^ "transaction"! transaction_mode ( COMMA! transaction_mode )*
    ;

transaction_mode
    : transaction_access_mode
    | isolation_level
    ;

transaction_access_mode
    : "read"! ( "only" | "write" )
    ;

isolation_level
    : "isolation"! "level"! level_of_isolation
    ;

level_of_isolation
    : "repeatable" "read"!
    | "serializable"
    | "read"! ( "uncommitted" | "committed" )
    ;
