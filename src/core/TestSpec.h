#pragma once
// The check-rule table: thresholds, counts, time limits, switches and reference data under fixed
// keys. Built once with its defaults; only keys that exist can be replaced, so the key set never
// changes.
#include <memory>
#include <string>

#include "os/Value.h"

class TestSpec {
  public:
    // The rule table, as one environment holds it.
    struct RuleTable;
    static std::shared_ptr<RuleTable> makeRuleTable();

    TestSpec() = delete;

    // Builds the table when it does not exist yet.
    static void initializeParameters();
    // The value under `key`; null for a key that is not in the table.
    static os::Value rule(const std::string& key);
    // Replaces the value of an existing key (YES); an unknown key changes nothing (NO).
    static bool overwriteRule_object(const std::string& key, const os::Value& object);

    // The number of keys in the table (building it when needed).
    static size_t ruleCount();

    // The table as a build makes it, for a device with the given model identifier.
    static os::Value defaultRules(const std::string& machRawName);
    // Resource name of the sound standards file for a model identifier.
    static std::string soundStandardsFileName(const std::string& machRawName);
};
