// Keywords and names in lower or mixed case are SQL all the same.
const char* const kLowerStatement = "update App_Config set value=1 where key='A'";
