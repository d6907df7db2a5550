// A statement split over adjacent literals on two lines is one statement.
const char* const kSplitStatement =
    "SELECT value FROM "
    "phone_info WHERE key=?";
// Words of a comment that do not run into a table name are not SQL: read from the phone_info rows.
const char* const kWords = "the phone_info table";
