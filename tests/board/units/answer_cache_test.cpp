// The board's kept answers: given again only while fresh, never past their
// time or from before a clock stepped back, and never more of them than the
// bound, however many distinct queries come.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/answer_cache.h"

namespace {

// Wraps a body in a shared, const Response, so the same object can be kept by Keep and handed back
// by Find. Only the body is set.
std::shared_ptr<const Response> Answer(const std::string& body) {
  auto response = std::make_shared<Response>();
  response->body = body;
  return response;
}

TEST(AnswerCache, AnAnswerIsGivenAgainOnlyWhileFresh) {
  AnswerCache cache(0.25, 8);
  cache.Keep("json?", Answer("first"), 100.0, cache.Generation());
  const struct {
    double at;
    bool found;
  } cases[] = {{100.0, true}, {100.2, true}, {100.25, true}, {100.26, false}, {101.0, false}, {99.9, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    const auto kept = cache.Find("json?", c.at);
    EXPECT_EQ(kept != nullptr, c.found);
    if (kept) {
      EXPECT_EQ(kept->body, "first");
    }
  }
  EXPECT_EQ(cache.Find("html?", 100.0), nullptr) << "another key's answer";
  cache.Keep("json?", Answer("second"), 101.0, cache.Generation());
  ASSERT_NE(cache.Find("json?", 101.1), nullptr);
  EXPECT_EQ(cache.Find("json?", 101.1)->body, "second") << "a newer answer replaces the old";
}

TEST(AnswerCache, DistinctQueriesNeverHoldMoreThanTheBound) {
  AnswerCache cache(0.25, 4);
  for (int i = 0; i < 100; ++i) {
    const std::string key = "json?after=" + std::to_string(i);
    cache.Keep(key, Answer(key), 100.0, cache.Generation());
    ASSERT_NE(cache.Find(key, 100.0), nullptr) << "what was just kept is there";
    int held = 0;
    for (int j = 0; j <= i; ++j) held += cache.Find("json?after=" + std::to_string(j), 100.0) != nullptr;
    ASSERT_LE(held, 4) << i;
  }
}

TEST(AnswerCache, AChangeForgetsWhatWasKeptAndWhatWasBeingMadeBeforeIt) {
  AnswerCache cache(0.25, 8);
  cache.Keep("json?", Answer("before"), 100.0, cache.Generation());
  const std::uint64_t begun = cache.Generation();  // an answer begun before the change...
  cache.Changed();
  EXPECT_EQ(cache.Find("json?", 100.1), nullptr) << "kept from before the change";
  cache.Keep("html?", Answer("made from before"), 100.1, begun);  // ...and kept after it
  EXPECT_EQ(cache.Find("html?", 100.1), nullptr) << "made before the change, kept after it";
  cache.Keep("html?", Answer("after"), 100.2, cache.Generation());
  ASSERT_NE(cache.Find("html?", 100.2), nullptr);
  EXPECT_EQ(cache.Find("html?", 100.2)->body, "after");
}

}  // namespace
