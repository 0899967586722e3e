
// The leaf of CURRENT_DATE, CURRENT_TIME or CURRENT_TIMESTAMP into its node.

datetime_value_function returns [ ENodePtr node ]
    : "current_date" { node = ENodePtr(new ENode_Current_Date()); }
    | "current_time" { node = ENodePtr(new ENode_Current_Time()); }
    | "current_timestamp" { node = ENodePtr(new ENode_Current_TimeStamp()); }
    ;
