// The authored clinic in full play: frame code reuses its buffers, so nine frames in ten (and
// more) allocate nothing on the heap. What still allocates is an event's own: a coin, a book or
// a patient made, a routine started, a line of dialog typed out.
#include <gtest/gtest.h>

#include "support/ClinicPlay.hpp"

namespace cs::test {
namespace {

TEST(SteadyFrames, NineFramesInTenAllocateNothing) {
    ClinicPlay play;
    play.Play(240.0);  // the tutorial done and the clinic busy
    constexpr int kFrames = 1200;
    int clean = 0;
    for (int i = 0; i < kFrames; ++i) clean += play.StepRecorded().allocations == 0 ? 1 : 0;
    EXPECT_GE(clean, kFrames * 9 / 10);
    EXPECT_TRUE(play.Bot().Bot().TutorialDone());
}

}  // namespace
}  // namespace cs::test
