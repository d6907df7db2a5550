/*
 * Runs the JSON parser for its events alone, building no value, and stops at the first name
 * repeated within one object. A stack holds one level per open container, and the levels together
 * spell the path to the current spot. A callback that returns false ends the parse, but only a
 * repeated name sets the result.
 */
#include "os/JsonKeys.h"

#include <set>
#include <vector>

namespace os {

namespace {

// Follows the parser, keeping the names met in each open object and where it stands.
class DuplicateFinder : public nlohmann::json_sax<Value> {
  public:
    explicit DuplicateFinder(size_t maxDepth) : maxDepth_(maxDepth) {}

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override { return enter(true); }
    // The name is stored before the check, so the path of a repeat ends in that name.
    bool key(string_t& name) override {
        Level& level = levels_.back();
        level.key = name;
        if (level.keys.insert(name).second) return true;
        duplicate_ = path();
        return false;
    }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(false); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

    const std::optional<std::string>& duplicate() const { return duplicate_; }

  private:
    struct Level {
        bool object = false;
        std::set<std::string> keys;
        std::string key;   // of the member being read
        size_t index = 0;  // of the element being read
    };

    // A member or element ended: an array goes on to its next element.
    bool value() {
        if (!levels_.empty() && !levels_.back().object) ++levels_.back().index;
        return true;
    }
    bool enter(bool object) {
        // With a limit of 2, the third bracket of "[[[" ends the parse with no duplicate reported.
        if (levels_.size() >= maxDepth_) return false;
        levels_.push_back({object, {}, {}, 0});
        return true;
    }
    bool leave() {
        levels_.pop_back();
        // The closed container was itself an element of its parent: in [{},{"a":1,"a":2}] the
        // first object moves the index to 1, giving "[1].a".
        return value();
    }
    std::string path() const {
        std::string text;
        for (const Level& level : levels_) {
            if (level.object)
                text += (text.empty() ? "" : ".") + level.key;
            else
                text += "[" + std::to_string(level.index) + "]";
        }
        return text;
    }

    size_t maxDepth_;
    std::vector<Level> levels_;
    std::optional<std::string> duplicate_;
};

}  // namespace

std::optional<std::string> findDuplicateKey(std::string_view text, size_t maxDepth) {
    DuplicateFinder finder(maxDepth);
    // The returned flag is ignored because false can also mean bad syntax or too much depth.
    Value::sax_parse(text, &finder);
    return finder.duplicate();
}

}  // namespace os
