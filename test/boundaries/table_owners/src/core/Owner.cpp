// The owner's folder may name its tables.
const char* const kOwnStatement = "UPDATE app_config SET value=1 WHERE key='A'";
