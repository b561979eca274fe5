/*
 * Builds one small nested document and compares its whole text, so that layout, key order and
 * escaping are checked together.
 */
#include "host/json_out.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonOut, NestsAndEscapes) {
  JsonOut j;
  j.BeginObject();
  j.Str("text", "a \"quoted\"\\ line\n\x01");
  j.Num("n", 4294967295u);
  j.Int("neg", -3);
  j.BeginArray("list");
  j.Bool(nullptr, true);
  j.BeginObject();
  j.EndObject();
  j.EndArray();
  j.BeginArray("empty");
  j.EndArray();
  j.EndObject();
  EXPECT_EQ(j.Text(),
            "{\n  \"text\": \"a \\\"quoted\\\"\\\\ line\\n\\u0001\",\n  \"n\": 4294967295,\n  \"neg\": -3,\n"
            "  \"list\": [\n    true,\n    {}\n  ],\n  \"empty\": []\n}\n");
}

}  // namespace
