/*
 * Runs a routine that awaits three tweens one after another and prints its progress for 30 frames.
 * It has no expectations, so the printed lines are its only result.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include "therapists/TherapistRig.hpp"
#include "platform/tween/TweenSystem.hpp"
#include "support/CountingComponent.hpp"
namespace cs {
namespace {
Routine Two(World& w, GameObject& o, std::vector<int>& log) {
    log.push_back(1);
    // The routine resumes after the awaited move, so a log size of 2 means the second move is
    // under way.
    co_await w.Tweens().LocalMove(o, {1, 0, 0}, 0.1f);
    log.push_back(2);
    co_await w.Tweens().LocalMove(o, {2, 0, 0}, 0.1f);
    log.push_back(3);
    co_await w.Tweens().LocalMove(o, {3, 0, 0}, 0.1f);
    log.push_back(4);
}
}
TEST(ScratchDebug, TwoTweens) {
    test::SceneBuilder s;
    GameObject& o = s.Object("O");
    auto& c = s.Add<test::CountingComponent>(o);
    s.Start();
    std::vector<int> log;
    c.StartRoutine(Two(s.world(), o, log));
    for (int f = 0; f < 30; ++f) { s.Frames(1); printf("%d: log=%zu x=%.2f\n", f, log.size(), o.LocalPosition().x); }
}
}
