
// FOREIGN KEY and REFERENCES into their clauses. Nothing is looked up here:
// the referenced table and columns are found when the statement is prepared.

referential_constraint_definition [ std::string name, const smart_ptr<ConstraintList>& constraints ]
    {
        const smart_ptr<Tbl_References_Specification> clause(
            new Tbl_References_Specification(kConstraintLevel_Field));
        smart_ptr<ColumnName_List> columns;
        smart_ptr<Fld_References_Specification> references;
    }
    : #( "foreign" columns=column_name_list references=references_specification )
      {
          clause->mReferencingColumns = columns;
          clause->mReferences = references;
          constraints->AddItem(make_tbl_constraint_reference(name, clause, kConstraintLevel_Field));
      }
    ;

// A later rule of the same kind replaces an earlier one.
references_specification returns [ smart_ptr<Fld_References_Specification> clause ]
    {
        clause = smart_ptr<Fld_References_Specification>(new Fld_References_Specification());
        smart_ptr<ColumnName_List> columns;
        int32_t rule = 0;
    }
    : #( "references" table:IDENTIFIER { clause->mTableName = toString(table->getText()); }
         ( columns=column_name_list { clause->mColumns = columns; } )?
         ( "full"
         | "partial" { clause->mMatchFull = false; }
         )?
         ( "delete" rule=referential_action { clause->mOnDelete = static_cast<EOnDeletion>(rule); }
         | "update" rule=referential_action { clause->mOnUpdate = static_cast<EOnUpdate>(rule); }
         )*
       )
    ;

// The number of EOnDeletion and EOnUpdate that the leaf stands for.
referential_action returns [ int32_t rule = kOnDelete_Restrict ]
    : "null" { rule = kOnDelete_SetNull; }
    | "cascade" { rule = kOnDelete_Cascade; }
    | "restrict" { rule = kOnDelete_Restrict; }
    | "action" { rule = kOnDelete_Restrict; }
    | "default" { rule = kOnDelete_Default; }
    ;
