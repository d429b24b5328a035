// Payload validators: accepted values, refusals and their exact detail texts.
#include "server_fixture.hpp"

namespace tw::testing {
namespace {

// Calls the validators directly, without an action around them, so value, code and detail can be
// compared one by one.
class Validators : public ServerTest {
 protected:
  // Runs one validator call in a fresh request; answers {value, code, detail}.
  template <class Fn>
  std::tuple<Json, std::string, std::string> run(Fn fn) {
    // Starts with no failure recorded. The first failure of a request is kept, so without this an
    // earlier case would hide the result of the next.
    h.s().begin_request();
    // The validator has to run before the code and detail are read, as it reports a refusal
    // through them and not through its return value.
    Json v = fn(h.s());
    return {v, h.s().fail_code(), h.s().fail_detail()};
  }
};

TEST_F(Validators, PInt) {
  struct Case {
    Json payload;
    bool required;
    Json want;
    std::string code, detail;
  };
  // Allowed are whole numbers from 0 to 10, both ends included, and 3.0 counts as whole. A
  // fraction or a huge value such as 1e300 is out of range, while true and "3" are no numbers at
  // all. An explicit null is treated like a missing field.
  const Case cases[] = {
      {{{"n", 3}}, true, 3, "", ""},
      {{{"n", 3.0}}, true, 3, "", ""},
      {{{"n", 0}}, true, 0, "", ""},
      {{{"n", 10}}, true, 10, "", ""},
      {{{"n", 3.5}}, true, -1, "bad_payload", "n is out of range"},
      {{{"n", 11}}, true, -1, "bad_payload", "n is out of range"},
      {{{"n", -1}}, true, -1, "bad_payload", "n is out of range"},
      {{{"n", 1e300}}, true, -1, "bad_payload", "n is out of range"},
      {{{"n", "3"}}, true, -1, "bad_payload", "n must be a number"},
      {{{"n", true}}, true, -1, "bad_payload", "n must be a number"},
      {{{"n", Json::array()}}, true, -1, "bad_payload", "n must be a number"},
      {{{"n", nullptr}}, true, -1, "bad_payload", "n is required"},
      {Json::object(), true, -1, "bad_payload", "n is required"},
      {Json::object(), false, -1, "", ""},
  };
  for (const auto& c : cases) {
    // The last argument, -1, lies outside the range, so it shows when the fallback was returned.
    // That happens on a refusal and, with no failure set, for a missing optional field.
    auto [v, code, detail] =
        run([&](LocalServer& s) { return Json(s.p_int(c.payload, "n", 0, 10, c.required, -1)); });
    EXPECT_EQ(v, c.want) << c.payload.dump();
    EXPECT_EQ(code, c.code) << c.payload.dump();
    EXPECT_EQ(detail, c.detail) << c.payload.dump();
  }
}

TEST_F(Validators, PKeyAndPStr) {
  struct Case {
    Json value;
    std::string want, detail;
  };
  // Ids take lower-case letters, digits and underscores, 1 to 48 characters long. A value of the
  // wrong type gets the same text as a malformed id; only null is reported as missing.
  const Case keys[] = {
      {"carrot_seed", "carrot_seed", ""},
      {"a1_", "a1_", ""},
      {std::string(48, 'a'), std::string(48, 'a'), ""},
      {std::string(49, 'a'), "", "item is not a valid id"},
      {"Carrot", "", "item is not a valid id"},
      {"carrot-seed", "", "item is not a valid id"},
      {"", "", "item is not a valid id"},
      {5, "", "item is not a valid id"},
      {nullptr, "", "item is required"},
  };
  // A refused id comes back as an empty string, never as the text that was sent.
  for (const auto& c : keys) {
    auto [v, code, detail] = run([&](LocalServer& s) { return Json(s.p_key({{"item", c.value}}, "item")); });
    EXPECT_EQ(v, c.want) << c.value.dump();
    EXPECT_EQ(detail, c.detail) << c.value.dump();
  }
  // An optional key may be missing without causing a failure.
  auto [v0, code0, d0] = run([](LocalServer& s) { return Json(s.p_key(Json::object(), "item", false)); });
  EXPECT_EQ(code0, "");

  // The limit is 8 characters: eight accented letters take 16 bytes and still pass, nine plain
  // ones don't. Too long and wrong type share the bare field name as detail.
  const Case strs[] = {
      {"  hello ", "  hello ", ""},       // untrimmed
      {"éééééééé", "éééééééé", ""},       // characters, not bytes
      {"abcdefghi", "", "text"},
      {12, "", "text"},
      {nullptr, "", "text is required"},
  };
  for (const auto& c : strs) {
    auto [v, code, detail] =
        run([&](LocalServer& s) { return Json(s.p_str({{"text", c.value}}, "text", 8)); });
    EXPECT_EQ(v, c.want) << c.value.dump();
    EXPECT_EQ(detail, c.detail) << c.value.dump();
  }
}

TEST_F(Validators, PName) {
  struct Case {
    Json value;
    std::string want, code;
  };
  // Names are trimmed first, then held to 16 characters, so spaces at the ends don't count. A name
  // refused as bad_name is still returned trimmed, whereas a value that is no usable string gives
  // bad_payload.
  const Case cases[] = {
      {"  Ann  ", "Ann", ""},
      {"\xC2\xA0" "Bo\xE3\x80\x80", "Bo", ""},  // no-break and ideographic spaces trimmed
      {"Mary Jane", "Mary Jane", ""},
      {std::string(16, 'x'), std::string(16, 'x'), ""},
      {std::string(17, 'x'), std::string(17, 'x'), "bad_name"},
      {"a\tb", "a\tb", "bad_name"},
      {"<b>", "<b>", "bad_name"},
      {"a`b", "a`b", "bad_name"},
      {"ze\xE2\x80\x8Bro", "ze\xE2\x80\x8Bro", "bad_name"},  // zero-width space
      {"\xE2\x80\xAE" "abc", "\xE2\x80\xAE" "abc", "bad_name"},  // right-to-left override
      {"   ", "", "bad_name"},
      {std::string(64, ' ') + "x", "x", ""},  // 65 characters before trimming: too long raw
      {nullptr, "", "bad_payload"},
      {7, "", "bad_payload"},
  };
  for (const auto& c : cases) {
    auto [v, code, detail] = run([&](LocalServer& s) { return Json(s.p_name({{"name", c.value}}, "name")); });
    // Picks out the row of 64 spaces and an x by its 65 bytes. Its want and code columns aren't
    // compared, because the raw length is refused before trimming.
    if (c.value.is_string() && c.value.get<std::string>().size() == 65) {
      EXPECT_EQ(code, "bad_payload");  // p_str allows four times the limit, 64
      continue;
    }
    EXPECT_EQ(code, c.code) << c.value.dump();
    // For bad_payload only the code is compared, not the value.
    if (c.code != "bad_payload") {
      EXPECT_EQ(v, c.want) << c.value.dump();
    }
  }
  auto [v, code, detail] = run([](LocalServer& s) { return Json(s.p_name(Json::object(), "name")); });
  EXPECT_EQ(code, "bad_payload");
  EXPECT_EQ(detail, "name is required");
}

TEST_F(Validators, PCell) {
  struct Case {
    Json payload;
    int64_t want;
    std::string detail;
  };
  // A cell becomes y * 100 + x, so x 5, y 7 is 705. Giving either coordinate selects the cell form
  // and makes the other required. Plots run from 0 to 10099.
  const Case cases[] = {
      {{{"x", 5}, {"y", 7}}, 705, ""},
      {{{"plot", 10099}}, 10099, ""},
      {{{"plot", 0}}, 0, ""},
      {{{"x", 5}}, 0, "y is required"},
      {{{"y", 5}}, 0, "x is required"},
      {{{"x", 100}, {"y", 1}}, 0, "x is out of range"},
      {{{"x", 5}, {"y", 7}, {"plot", 10000}}, 705, ""},  // cells win over plots
      {{{"plot", 10100}}, 0, "plot is out of range"},
      {Json::object(), 0, "plot is required"},
  };
  // A refusal also returns 0, which is a valid plot, so only the detail tells the two apart.
  for (const auto& c : cases) {
    auto [v, code, detail] = run([&](LocalServer& s) { return Json(s.p_cell(c.payload)); });
    EXPECT_EQ(v, c.want) << c.payload.dump();
    EXPECT_EQ(detail, c.detail) << c.payload.dump();
  }
}

// Three failures in one request: a malformed id, a missing number and a direct fail. The later two
// must change neither the code nor the detail.
TEST_F(Validators, FirstFailureWins) {
  h.s().begin_request();
  h.s().p_key({{"a", "BAD"}}, "a");
  h.s().p_int(Json::object(), "b", 0, 1);
  h.s().fail("later");
  EXPECT_EQ(h.s().fail_code(), "bad_payload");
  EXPECT_EQ(h.s().fail_detail(), "a is not a valid id");
}

}  // namespace
}  // namespace tw::testing
