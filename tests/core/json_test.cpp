/*
 * Pins down how the tw JSON helpers treat bad input. The typed readers hand back the caller's
 * default, or an empty object, an empty array or null, instead of failing. The two parse functions
 * return false and can describe the problem through an optional error string. Nesting depth is
 * covered through both parsers and through json_deeper_than.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/json.hpp"

using tw::Json;

TEST(JsonReaders, WrongTypesAndNullsFallBackToDefaults) {
  Json j = Json::parse(R"({"n": 3.9, "neg": -3.9, "s": "x", "b": true, "z": null, "o": {"a": {"b": 7}}})");
  EXPECT_EQ(tw::jint(j, "n", 0), 3);
  // Fractions are cut toward zero: -3.9 gives -3, where a floor would give -4.
  EXPECT_EQ(tw::jint(j, "neg", 0), -3);
  EXPECT_EQ(tw::jint(j, "s", 5), 5);
  EXPECT_EQ(tw::jint(j, "z", 5), 5);
  EXPECT_EQ(tw::jint(j, "missing", 5), 5);
  EXPECT_EQ(tw::jstr(j, "n", "d"), "d");
  EXPECT_TRUE(tw::jbool(j, "b", false));
  EXPECT_FALSE(tw::jbool(j, "n", false));
  EXPECT_TRUE(tw::jobj(j, "s").is_object());
  EXPECT_TRUE(tw::jarr(j, "o").is_array());
  EXPECT_EQ(tw::to_int(tw::jpath(j, "o.a.b"), 0), 7);
  EXPECT_TRUE(tw::jpath(j, "o.x.b").is_null());
  EXPECT_EQ(tw::jint(Json::array(), "n", 9), 9);
}

TEST(JsonReaders, NonFiniteAndHugeNumbersNeverCrash) {
  Json j;
  j["inf"] = std::numeric_limits<double>::infinity();
  j["nan"] = std::nan("");
  j["big"] = 1e300;
  j["huge_whole"] = std::numeric_limits<uint64_t>::max();
  // Infinity and NaN fall back to the default, while a finite number that is merely too big, such
  // as 1e300 below, saturates.
  EXPECT_EQ(tw::jnum(j, "inf", 1.5), 1.5);
  EXPECT_EQ(tw::jint(j, "nan", 2), 2);
  EXPECT_EQ(tw::jint(j, "big", 0), std::numeric_limits<int64_t>::max());
  // A whole number above the signed range (the reader makes it unsigned) saturates too.
  EXPECT_EQ(tw::jint(j, "huge_whole", 0), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(tw::to_int(Json::parse("9223372036854775808"), 0), std::numeric_limits<int64_t>::max());
}

TEST(JsonReaders, ParseReportsFailureWithoutThrowing) {
  // Starts at 1 so that a failed parse which touched its output would show up.
  Json out = 1;
  EXPECT_FALSE(tw::parse_json("{broken", out));
  EXPECT_EQ(out, 1);
  EXPECT_TRUE(tw::parse_json(R"({"b":1,"a":2})", out));
  EXPECT_EQ(out.begin().key(), "b");  // file order kept
}

TEST(JsonReaders, AFailedParseSaysWhereTheTextBroke) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "invalid JSON at line 1, column 1"},
      {"{\"a\": 1,}", "invalid JSON at line 1, column 9"},
      {"{\n  \"a\": 1\n  \"b\": 2\n}", "invalid JSON at line 3, column 5"},
      {"[1, 2]\n]", "invalid JSON at line 2, column 1"},
  };
  for (const Case& c : cases) {
    Json out;
    std::string error;
    EXPECT_FALSE(tw::parse_json(c.text, out, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(JsonReaders, DeeplyNestedTextIsRefusedNotCrashed) {
  Json out = 1;
  std::string deep = std::string(200000, '[') + std::string(200000, ']');
  std::string err;
  EXPECT_FALSE(tw::parse_json(deep, out, &err));
  EXPECT_EQ(out, 1);
  EXPECT_EQ(err, "nested too deeply");
  // Brackets inside strings do not count; ordinary nesting still parses.
  EXPECT_TRUE(tw::parse_json(R"({"t": "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[", "a": [[[[1]]]]})", out));
  // With the stored-text test below, this places the limit of parse_json at 200 levels or more,
  // but under 2100.
  std::string ok = std::string(200, '[') + std::string(200, ']');
  EXPECT_TRUE(tw::parse_json(ok, out));
}

TEST(JsonReaders, StoredTextIsReadFarDeeperThanMessages) {
  // What an older server stored (a 4096-character payload nests at most 2048 deep) reads back.
  std::string stored = std::string(2100, '[') + std::string(2100, ']');
  Json out;
  EXPECT_FALSE(tw::parse_json(stored, out));
  EXPECT_TRUE(tw::parse_stored_json(stored, out));
  std::string err;
  EXPECT_FALSE(tw::parse_stored_json(std::string(200000, '[') + std::string(200000, ']'), out, &err));
  EXPECT_EQ(err, "nested too deeply");
}

TEST(JsonReaders, DepthIsMeasuredWithoutWalkingPastTheLimit) {
  struct Case {
    const char* text;
    // A scalar has depth 0 and an empty container depth 1, so {"a":[{}]} is 3 deep: deeper than 2,
    // not deeper than 3.
    int limit;
    bool deeper;
  } cases[] = {
      {"5", 0, false},        {"[]", 0, true},      {"[]", 1, false},
      {"{\"a\":[{}]}", 2, true}, {"{\"a\":[{}]}", 3, false}, {"[1,[2,[3]],4]", 2, true},
  };
  for (const Case& c : cases) EXPECT_EQ(tw::json_deeper_than(Json::parse(c.text), c.limit), c.deeper) << c.text;
  Json deep = Json::array();
  // Wraps the value from the inside out. Moving it avoids copying the whole nest on every pass.
  for (int i = 0; i < 100000; ++i) {
    Json outer = Json::array();
    outer.push_back(std::move(deep));
    deep = std::move(outer);
  }
  EXPECT_TRUE(tw::json_deeper_than(deep, 16));
}
