#pragma once
// What the benchmark screens keep of a result: the score rows of `phone_info` and the benchmark
// record posted to the maker's server.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class BenchmarkRecord {
  public:
    BenchmarkRecord() = delete;

    // Updates the existing row `key` with the value.
    static void store(const std::string& key, const std::string& value);
    static void store(const std::string& key, int64_t value);
    // Posts {uuid, perfs: [{kpi, value}]} with the given pairs, in order; the reply is not read.
    static void post(const std::vector<std::pair<std::string, std::string>>& perfs);
};
