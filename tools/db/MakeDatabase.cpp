// Builds the shipped database: applies every SQL file given, in name order, to a new file.
// Usage: kv_make_database <output.sqlite> <file.sql>...
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

// Runs one whole file as a batch of statements. sqlite3_exec stops at the first that fails, and
// undoing the earlier ones is left to main, which then skips the COMMIT.
bool apply(sqlite3* db, const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << file << "\n";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    char* error = nullptr;
    if (sqlite3_exec(db, text.str().c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::cerr << file << ": " << (error ? error : "unknown error") << "\n";
        // SQLite allocated the message, so it goes back through sqlite3_free, which accepts null.
        sqlite3_free(error);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: " << argv[0] << " <output.sqlite> <file.sql>...\n";
        return 2;
    }
    const fs::path output = argv[1];
    std::vector<fs::path> files(argv + 2, argv + argc);
    // Only the file name counts, not the folder: b/01.sql runs before a/02.sql.
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });

    // Built beside the output and renamed into place, so a failed run leaves no half-made file.
    const fs::path partial = output.string() + ".partial";
    std::error_code ec;
    fs::create_directories(output.parent_path(), ec);
    // sqlite3_open would reuse a leftover file, and the scripts would then run on top of its old
    // tables.
    fs::remove(partial, ec);
    bool ok = true;
    {
        // The block closes the connection before the file is renamed or removed; closing without a
        // COMMIT rolls the transaction back.
        sqlite3* raw = nullptr;
        if (sqlite3_open(partial.c_str(), &raw) != SQLITE_OK) {
            std::cerr << "cannot create " << partial << "\n";
            // SQLite usually hands back a handle even when opening fails, and it still has to be
            // closed.
            sqlite3_close(raw);
            return 1;
        }
        std::unique_ptr<sqlite3, CloseDatabase> db(raw);
        sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr);
        for (const auto& file : files) {
            if (!apply(db.get(), file)) {
                ok = false;
                break;
            }
        }
        if (ok) ok = sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    if (!ok) {
        fs::remove(partial, ec);
        return 1;
    }
    fs::rename(partial, output, ec);
    if (ec) {
        std::cerr << "cannot move " << partial << " to " << output << ": " << ec.message() << "\n";
        return 1;
    }
    return 0;
}
