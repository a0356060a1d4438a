// The job hook: the exact sequence of line, call and return events with their places for
// a routine with calls and returns, the event mask, removing the hook (also from inside
// itself), no events from what the hook itself evaluates, and the frames a hook sees
// (places, and evaluating in an outer frame, which sees that frame's NEWed variables).
#include "EngineFixture.h"

#include <stdexcept>

namespace oskra::server::test {

namespace {

struct Event
{
    hook::Event event;
    JobPlace place;

    bool operator==(const Event&) const = default;
};

void PrintTo(const Event& e, std::ostream* os)
{
    *os << (e.event == hook::Line   ? "Line "
            : e.event == hook::Call ? "Call "
                                    : "Return ")
        << e.place.label << "+" << e.place.offset << "^" << e.place.routine << " line "
        << e.place.line;
}

class Hook : public EngineTest
{
protected:
    Hook()
    {
        storeRoutine("HOOKT", {
                                  "main n x s x=\"main\" d inner s y=$$f(2) q",
                                  "inner n x s x=\"inner\"",
                                  " w x s z=1 q",
                                  "f(a) q a*2",
                              });
    }

    // Records every event the mask lets through, with the job's current place.
    void record(unsigned events)
    {
        job->setHook(
            [this](Job& j, hook::Event e) {
                seen.push_back({e, j.currentPlace().value()});
            },
            events);
    }

    static JobPlace at(const char* label, int offset, int line)
    {
        return JobPlace{"HOOKT", label, offset, line};
    }

    std::vector<Event> seen;
};

} // namespace

TEST_F(Hook, ReportsLinesCallsAndReturnsInOrderWithTheirPlaces)
{
    record(hook::Line | hook::Call | hook::Return);
    EXPECT_EQ(run("s x=\"top\" d main^HOOKT w \",\",x,\",\",y"), "inner,top,4");
    const std::vector<Event> expected = {
        {hook::Call, at("main", 0, 1)},  {hook::Line, at("main", 0, 1)},
        {hook::Call, at("inner", 0, 2)}, {hook::Line, at("inner", 0, 2)},
        {hook::Line, at("inner", 1, 3)}, {hook::Return, at("inner", 1, 3)},
        {hook::Call, at("f", 0, 4)},     {hook::Line, at("f", 0, 4)},
        {hook::Return, at("f", 0, 4)},   {hook::Return, at("main", 0, 1)},
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(Hook, ReportsOnlyTheEventsAskedFor)
{
    record(hook::Call);
    run("d main^HOOKT");
    const std::vector<Event> expected = {
        {hook::Call, at("main", 0, 1)},
        {hook::Call, at("inner", 0, 2)},
        {hook::Call, at("f", 0, 4)},
    };
    EXPECT_EQ(seen, expected);

    seen.clear();
    job->setHook({}, hook::Line | hook::Call | hook::Return);
    run("d main^HOOKT");
    EXPECT_TRUE(seen.empty());
}

TEST_F(Hook, AHookThatRemovesItselfHearsNoMoreAndTheJobRunsOn)
{
    job->setHook(
        [this](Job& j, hook::Event e) {
            seen.push_back({e, j.currentPlace().value()});
            j.setHook({}, 0);
        },
        hook::Line | hook::Call);
    EXPECT_EQ(run("s x=\"top\" d main^HOOKT w \",\",x,\",\",y"), "inner,top,4");
    EXPECT_EQ(seen, (std::vector<Event>{{hook::Call, at("main", 0, 1)}}));
}

TEST_F(Hook, WhatTheHookEvaluatesRaisesNoEvents)
{
    std::vector<std::string> values;
    job->setHook(
        [&](Job& j, hook::Event) {
            seen.push_back({hook::Call, j.currentPlace().value()});
            values.push_back(j.evaluate("$$f^HOOKT(5)"));
        },
        hook::Call);
    run("s y=$$f^HOOKT(1)");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(values, std::vector<std::string>{"10"});
    EXPECT_EQ(value("y"), "2");
}

TEST_F(Hook, SeesTheFramesAndEvaluatesInAnyOfThem)
{
    struct Snapshot
    {
        std::size_t frames = 0;
        std::vector<std::optional<JobPlace>> places;
        std::vector<std::string> x;
        bool pastTheInnermostThrows = false;
    };
    std::optional<Snapshot> atLine3;
    job->setHook(
        [&](Job& j, hook::Event) {
            if (j.currentPlace()->line != 3)
                return;
            Snapshot s;
            s.frames = j.frameCount();
            for (std::size_t i = 0; i < s.frames; ++i) {
                s.places.push_back(j.framePlace(i));
                s.x.push_back(j.evaluateInFrame("$g(x,\"<undef>\")", i));
            }
            try {
                j.evaluateInFrame("1", s.frames);
            } catch (const std::out_of_range&) {
                s.pastTheInnermostThrows = true;
            }
            atLine3 = s;
        },
        hook::Line);

    // After the hook has looked at the outer frames, the inner frame still sees its own x,
    // and every frame gets its own value back when it ends.
    EXPECT_EQ(run("s x=\"top\" d main^HOOKT w \",\",x"), "inner,top");
    ASSERT_TRUE(atLine3);
    EXPECT_EQ(atLine3->frames, 3u);
    EXPECT_EQ(atLine3->places, (std::vector<std::optional<JobPlace>>{std::nullopt, at("main", 0, 1),
                                                                     at("inner", 1, 3)}));
    EXPECT_EQ(atLine3->x, (std::vector<std::string>{"top", "main", "inner"}));
    EXPECT_TRUE(atLine3->pastTheInnermostThrows);
}

TEST_F(Hook, OuterFrameSeesAVariableTheInnerFramesNewedAsUndefined)
{
    storeRoutine("HOOKU", {"a n u s u=1 d b q", "b n u s u=2", " q"});
    std::vector<std::string> outer;
    job->setHook(
        [&](Job& j, hook::Event) {
            if (j.frameCount() == 3)
                outer = {j.evaluateInFrame("$d(u)", 0), j.evaluateInFrame("u", 1),
                         j.evaluateInFrame("u", 2)};
        },
        hook::Line);
    run("k u d a^HOOKU");
    EXPECT_EQ(outer, (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(value("$d(u)"), "0");
}

} // namespace oskra::server::test
