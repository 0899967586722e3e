
// The transaction statements by their root: a Node_Commit, a Node_Rollback, or a
// Node_Transaction whose modes the SET node's children set in order, the last access
// mode and the last isolation level written winning.
sql_transaction_statement returns [ SqlNodePtr node ]
    : node=commit_statement
    | node=rollback_statement
    | node=set_transaction_statement
    ;

commit_statement returns [ SqlNodePtr node ]
    : "commit" { node = SqlNodePtr(new Node_Commit()); }
    ;

rollback_statement returns [ SqlNodePtr node ]
    : "rollback" { node = SqlNodePtr(new Node_Rollback()); }
    ;

set_transaction_statement returns [ SqlNodePtr node ]
    { const smart_ptr<Node_Transaction> transaction(new Node_Transaction()); }
    : #( "set" ( transaction_mode[transaction] )+ )
      { node = SqlNodePtr(transaction.get()); }
    ;

transaction_mode [ const smart_ptr<Node_Transaction>& transaction ]
    : transaction_access_mode[transaction]
    | isolation_level[transaction]
    ;

transaction_access_mode [ const smart_ptr<Node_Transaction>& transaction ]
    : "only" { transaction->AccessMode = 0; }
    | "write" { transaction->AccessMode = 1; }
    ;

isolation_level [ const smart_ptr<Node_Transaction>& transaction ]
    : "uncommitted" { transaction->IsolationLevel = 1; }
    | "committed" { transaction->IsolationLevel = 2; }
    | "repeatable" { transaction->IsolationLevel = 3; }
    | "serializable" { transaction->IsolationLevel = 4; }
    ;
