#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/routine/RoutineScheduler.hpp"

namespace cs::test {
namespace {

/// One frame as the world runs it: the frame begins, then its routine stage at `now`.
void Frame(RoutineScheduler& s, double now) {
    s.BeginFrame();
    s.ResumeFrameAndTimeWaits(now);
}

// The scheduler alone, driven stage by stage, so that stops can land at any point of a walk.
struct Crowd {
    RoutineScheduler s;
    std::vector<RoutineHandle> handles;
    std::vector<std::string> log;
    int frame = 0;
};

struct Plan {
    int target = -1;      // stopped by this routine in frame 1, after logging
    bool spawns = false;  // starts two short routines in frame 1 before it waits
};

Routine Blink(bool fixed) {
    if (fixed)
        co_await NextFixedStep{};
    else
        co_await NextFrame{};
}

Routine Looper(Crowd* c, int id, Plan plan, bool fixed) {
    for (;;) {
        c->log.push_back(std::to_string(id) + "@" + std::to_string(c->frame));
        if (c->frame == 1 && plan.target >= 0)
            c->s.Stop(c->handles[static_cast<std::size_t>(plan.target)]);
        if (c->frame == 1 && plan.spawns)
            for (int i = 0; i < 2; ++i) (void)c->s.Start(Blink(fixed), nullptr);
        if (fixed)
            co_await NextFixedStep{};
        else
            co_await NextFrame{};
    }
}

std::string Joined(const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& s : v) out += (out.empty() ? "" : " ") + s;
    return out;
}

TEST(RoutineStops, WhereverTheyLandInAWalkTheStoppedRoutineNeverResumes) {
    struct Case {
        const char* name;
        int stopper, target;
        bool targetSpawns;
        const char* expected;  // frames 0 (start) to 2
    } cases[] = {
        {"a later one, not yet walked", 0, 2, false, "0@0 1@0 2@0 0@1 1@1 0@2 1@2"},
        {"an earlier one, waiting again", 2, 0, false, "0@0 1@0 2@0 0@1 1@1 2@1 1@2 2@2"},
        // 0 waits again at the position 2 still waits to be walked from: 2 must stay.
        {"an earlier one, behind what it started", 1, 0, true, "0@0 1@0 2@0 0@1 1@1 2@1 1@2 2@2"},
        {"itself", 1, 1, false, "0@0 1@0 2@0 0@1 1@1 2@1 0@2 2@2"},
    };
    for (const bool fixed : {false, true}) {
        for (const Case& k : cases) {
            Crowd c;
            for (int id = 0; id < 3; ++id) {
                Plan plan;
                if (id == k.stopper) plan.target = k.target;
                if (id == k.target) plan.spawns = k.targetSpawns;
                c.handles.push_back(c.s.Start(Looper(&c, id, plan, fixed), nullptr));
            }
            for (c.frame = 1; c.frame <= 2; ++c.frame) {
                if (fixed) {
                    c.s.BeginFixedStep();
                    c.s.ResumeFixedStepWaits();
                } else
                    Frame(c.s, c.frame);
            }
            EXPECT_EQ(Joined(c.log), k.expected) << k.name << (fixed ? " (fixed step)" : "");
            EXPECT_EQ(c.s.RunningCount(), 2u) << k.name;
            EXPECT_FALSE(c.s.IsRunning(c.handles[static_cast<std::size_t>(k.target)]));
        }
    }
}

// A walk resumes a routine that starts another, which stops the first (or a later one) at once
// or only after its own wait: the stopped one never resumes, the others keep their order.
struct Family {
    RoutineScheduler s;
    std::vector<RoutineHandle> handles;
    std::vector<std::string> log;
    int frame = 0;
};

Routine Stopper(Family* f, int target, bool waitFirst, bool fixed) {
    if (waitFirst) {
        if (fixed)
            co_await NextFixedStep{};
        else
            co_await NextFrame{};
    }
    f->log.push_back("stop" + std::to_string(target) + "@" + std::to_string(f->frame));
    f->s.Stop(f->handles[static_cast<std::size_t>(target)]);
}

Routine Parent(Family* f, int id, int target, bool waitFirst, bool fixed) {
    for (;;) {
        f->log.push_back(std::to_string(id) + "@" + std::to_string(f->frame));
        if (f->frame == 1 && target >= 0)
            (void)f->s.Start(Stopper(f, target, waitFirst, fixed), nullptr);
        if (fixed)
            co_await NextFixedStep{};
        else
            co_await NextFrame{};
    }
}

TEST(RoutineStops, ARoutineStoppedByOneItStartedNeverResumes) {
    struct Case {
        const char* name;
        int target;  // stopped by what routine 0 starts in frame 1
        bool waitFirst;
        const char* expected;  // frames 0 (start) to 2
    } cases[] = {
        {"its parent, at once", 0, false, "0@0 1@0 0@1 stop0@1 1@1 1@2"},
        {"its parent, a frame later", 0, true, "0@0 1@0 0@1 1@1 stop0@2 1@2"},
        {"a later one, at once", 1, false, "0@0 1@0 0@1 stop1@1 0@2"},
    };
    for (const bool fixed : {false, true}) {
        for (const Case& k : cases) {
            Family f;
            f.handles.push_back(f.s.Start(Parent(&f, 0, k.target, k.waitFirst, fixed), nullptr));
            f.handles.push_back(f.s.Start(Parent(&f, 1, -1, false, fixed), nullptr));
            for (f.frame = 1; f.frame <= 2; ++f.frame) {
                if (fixed) {
                    f.s.BeginFixedStep();
                    f.s.ResumeFixedStepWaits();
                } else
                    Frame(f.s, f.frame);
            }
            EXPECT_EQ(Joined(f.log), k.expected) << k.name << (fixed ? " (fixed step)" : "");
            EXPECT_FALSE(f.s.IsRunning(f.handles[static_cast<std::size_t>(k.target)])) << k.name;
            EXPECT_EQ(f.s.RunningCount(), 1u) << k.name;
        }
    }
}

Routine Once(std::vector<std::string>* log, std::string name) {
    co_await NextFrame{};
    log->push_back(std::move(name));
}

Routine AfterIt(RoutineScheduler* s, RoutineHandle target, std::vector<std::string>* log) {
    co_await WaitRoutine{s, target};
    log->push_back("waiter");
}

TEST(RoutineWalk, ARoutineWokenByOneThatEndsResumesBeforeTheNextInLine) {
    RoutineScheduler s;
    std::vector<std::string> log;
    const RoutineHandle first = s.Start(Once(&log, "first"), nullptr);
    (void)s.Start(AfterIt(&s, first, &log), nullptr);
    (void)s.Start(Once(&log, "second"), nullptr);
    Frame(s, 0.1);
    EXPECT_EQ(Joined(log), "first waiter second");
    EXPECT_EQ(s.RunningCount(), 0u);
}

// Waits made during a walk go to the other half of the list, which grows under them while the
// walk goes on; through every growth each waiter resumes once a frame, in the order it waited.
struct Tally {
    RoutineScheduler s;
    std::vector<int> order;  // ids in the order they ran this frame
    int frame = 0;
    int nextId = 0;
};

Routine Ticker(Tally* t, int id, bool spawns) {
    for (;;) {
        t->order.push_back(id);
        // The child runs at once to its wait, so it waits before its parent does.
        if (spawns && t->frame == 1) (void)t->s.Start(Ticker(t, t->nextId++, false), nullptr);
        co_await NextFrame{};
    }
}

TEST(RoutineWalk, EveryWaiterResumesOnceAFrameInTheOrderItWaitedAsTheListsGrow) {
    for (const int count : {1, 63, 64, 65, 200, 5000}) {
        Tally t;
        t.nextId = count;
        for (int id = 0; id < count; ++id) (void)t.s.Start(Ticker(&t, id, id % 3 == 0), nullptr);
        std::vector<int> started(static_cast<std::size_t>(count));
        for (int id = 0; id < count; ++id) started[static_cast<std::size_t>(id)] = id;
        std::vector<int> walked, waited;  // frame 1's resumes; the order of the waits made in it
        for (int id = 0, child = count; id < count; ++id) {
            walked.push_back(id);
            if (id % 3 == 0) {
                walked.push_back(child);
                waited.push_back(child++);
            }
            waited.push_back(id);
        }
        EXPECT_EQ(t.order, started) << count;
        for (t.frame = 1; t.frame <= 3; ++t.frame) {
            t.order.clear();
            Frame(t.s, t.frame);
            EXPECT_EQ(t.order, t.frame == 1 ? walked : waited) << count << " frame " << t.frame;
        }
        EXPECT_EQ(t.s.RunningCount(), waited.size()) << count;
    }
}

struct Sleeper {
    RoutineScheduler* s = nullptr;
    double wait = 0.0;
    double resumedAt = -1.0;
    RoutineHandle stopOnWake;
    std::vector<int>* woke = nullptr;  // gets `id` on waking
    int id = 0;
};

Routine Sleep(Sleeper* me) {
    co_await WaitSeconds{me->wait};
    me->resumedAt = me->s->Now();
    if (me->woke) me->woke->push_back(me->id);
    if (me->stopOnWake) me->s->Stop(me->stopOnWake);
}

Routine SleepTwice(Sleeper* me, std::vector<double>* times) {
    co_await WaitSeconds{0.0};
    times->push_back(me->s->Now());
    co_await WaitSeconds{0.0};
    times->push_back(me->s->Now());
}

TEST(RoutineTimedWaits, ManyWaitsEachResumeInTheFirstStageAtOrAfterTheirEnd) {
    RoutineScheduler s;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> thousandths(0, 3000);
    std::vector<Sleeper> sleepers(600);
    std::vector<RoutineHandle> handles;
    for (Sleeper& z : sleepers) {
        z.s = &s;
        z.wait = thousandths(random) / 1000.0;
        handles.push_back(s.Start(Sleep(&z), nullptr));
    }
    // Every third one is stopped ahead of some frame, wherever it sits among the others then.
    auto stopFrame = [](std::size_t i) { return static_cast<int>(i % 150) + 1; };
    const double step = 1.0 / 60.0;
    for (int frame = 1; frame <= 200; ++frame) {
        for (std::size_t i = 0; i < handles.size(); i += 3)
            if (stopFrame(i) == frame) s.Stop(handles[i]);
        Frame(s, frame * step);
    }
    for (std::size_t i = 0; i < sleepers.size(); ++i) {
        const Sleeper& z = sleepers[i];
        if (i % 3 == 0 && (stopFrame(i) - 1) * step + 1e-6 < z.wait) {
            EXPECT_LT(z.resumedAt, 0.0) << i;
            continue;
        }
        EXPECT_GE(z.resumedAt, z.wait - 1e-6) << i;
        EXPECT_LE(z.resumedAt, z.wait + step + 1e-9) << i;
    }
    EXPECT_EQ(s.RunningCount(), 0u);
}

TEST(RoutineTimedWaits, EqualEndsResumeInOrderAndAStopAmongThemHolds) {
    RoutineScheduler s;
    std::vector<Sleeper> z(6);
    std::vector<RoutineHandle> handles;
    std::vector<int> woke;
    for (std::size_t i = 0; i < z.size(); ++i) {
        z[i].s = &s;
        z[i].wait = 0.5;
        z[i].id = static_cast<int>(i);
        z[i].woke = &woke;
        handles.push_back(s.Start(Sleep(&z[i]), nullptr));
    }
    z[0].stopOnWake = handles[2];  // due in the same stage, not resumed yet
    Frame(s, 0.49);
    EXPECT_TRUE(woke.empty());
    Frame(s, 0.5);
    EXPECT_EQ(woke, (std::vector<int>{0, 1, 3, 4, 5}));
    EXPECT_LT(z[2].resumedAt, 0.0);
    EXPECT_EQ(s.RunningCount(), 0u);
}

TEST(RoutineTimedWaits, AWaitMadeInAStageIsNeverDueInIt) {
    RoutineScheduler s;
    Sleeper me;
    me.s = &s;
    std::vector<double> times;
    s.Start(SleepTwice(&me, &times), nullptr);
    EXPECT_TRUE(times.empty());
    Frame(s, 0.1);
    EXPECT_EQ(times, (std::vector<double>{0.1}));
    Frame(s, 0.2);
    EXPECT_EQ(times, (std::vector<double>{0.1, 0.2}));
}

}  // namespace
}  // namespace cs::test
