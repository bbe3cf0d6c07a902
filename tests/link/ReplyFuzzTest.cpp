// Random and mutated replies to the client's read and both writes, and to the frame decoders.
#include <gtest/gtest.h>

#include "perf/ReplyFuzz.h"

TEST(ReplyFuzz, OnlyWellFormedAnswersAreTakenAndRefusalsChangeNothing) {
  const ReplyFuzzResult r = runReplyFuzz(20000, 3);
  EXPECT_EQ(r.wrongAccepts, 0) << r.examples.join('\n').toStdString();
  // Every good reply is taken; with bytes after it only when they cannot be another frame
  // (fewer than five, not starting with the slave's address): about a tenth of 1 to 40.
  EXPECT_EQ(r.acceptedOf[ReplyFuzzResult::Valid], r.casesOf[ReplyFuzzResult::Valid]);
  EXPECT_GT(r.acceptedOf[ReplyFuzzResult::Extended], r.casesOf[ReplyFuzzResult::Extended] / 20);
  EXPECT_LT(r.acceptedOf[ReplyFuzzResult::Extended], r.casesOf[ReplyFuzzResult::Extended] / 5);
  EXPECT_EQ(r.acceptedOf[ReplyFuzzResult::BitFlip], 0);
  EXPECT_EQ(r.acceptedOf[ReplyFuzzResult::Truncated], 0);
}
