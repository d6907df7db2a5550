// The shipped list of mobile carriers (carrier_info), only read.
#include <optional>
#include <string>

#include "core/DBHelper.h"

std::optional<std::string> DBHelper::carrierNetworkName(const std::string& mcc,
                                                        const std::string& mnc) {
    DBStatement statement =
        rawQuery("SELECT NETWORK_NAME, BRAND_NAME, STATUS FROM carrier_info WHERE MCC=? AND MNC=?",
                 {mcc, mnc});
    // The query sets no order, so if several rows share one MCC and MNC, the first that SQLite
    // returns supplies the name.
    if (!statement.next()) return std::nullopt;
    return statement.columnText(0);
}
