// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Point selection, the orbit walk and the display of its outcome.
//
// A press selects c and remembers where it happened (selectPoint). The click
// that follows walks the orbit z1 = c, z2 = z1^2 + c, ... in float arithmetic,
// drawing each point on the left canvas and pausing after every step; at the
// end the outcome lights up on the right canvas (showOutcome).
//
// The walk talks to the window only through WalkView, so it runs the same
// against the real controls and against a recording stand-in in the tests.
//
// A walk is a value, not a running function: WalkStack holds every walk in
// progress, innermost last, and the window's one timer calls advance() when
// the innermost one has something due. Handlers run while a walk pauses, so
// walks nest: a press replaces the explorer state, which every walk reads
// afresh at every step and when it ends; a click pushes a complete new walk
// over the running ones, which wait until it is over, then put their own
// count back and go on. Nesting costs one Walk on the heap, whatever the
// depth, and closing is dropping the stack.
//
// The pace: each pause ends one StepPause after its step was due, so that
// timer wake-ups a little late do not add up over a walk. A step that comes
// more than a whole pause late (the program was stopped or starved) starts
// its pause afresh, and a count that could not be shown before its pause ran
// out gets a whole pause from when it is shown: after a stall the walk goes
// on at its pace and shows every count, instead of catching up.
#pragma once

#include "facts.h"

#include "explorer/rules.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mandel {

// What the window remembers of the last press on the left canvas.
struct ExplorerState {
    float clickX = 0.0f;     // press x, as delivered
    std::int16_t clickY = 0; // press y, rounded
    float cReal = 0.0f;      // the selected point c
    float cImag = 0.0f;
};

// The explorer state after a press at (x, y) on a canvas of size w x h.
ExplorerState selectPoint(float x, float y, float w, float h);

// The controls that a walk drives.
class WalkView
{
public:
    virtual ~WalkView() = default;

    virtual float picture1Width() const = 0;
    virtual float picture1Height() const = 0;
    virtual void restorePicture1() = 0;
    virtual void setPicture1Colour(Rgb colour) = 0;
    virtual void picture1Circle(CircleShape circle) = 0; // in the drawing colour
    virtual void picture1Line(PixelPoint from, PixelPoint to, Rgb colour) = 0;

    virtual void setPicture2Colour(Rgb colour) = 0;
    virtual void picture2Circle(CircleShape circle) = 0; // in the drawing colour
    virtual void picture2Pixel(PixelPoint at, Rgb colour) = 0;

    virtual void setSightVisible(bool visible) = 0;
    virtual void moveSight(PixelPoint topLeft) = 0;

    virtual void setStepText(const std::string &text) = 0;
    virtual void setSwatch(Rgb colour) = 0;
};

inline constexpr Rgb PointColour{255, 0, 0};
inline constexpr float PointRadius = 1.0f;
inline constexpr double StepPause =
    facts::StepPauseMilliseconds / 1000.0; // seconds after every step of a walk

// Where a walk is in the pause after its last step.
enum class PausePhase : std::uint8_t {
    Stepped, // the step is drawn; the counter and swatch show its count next
    Showing, // they show it until the pause ends
};

// One walk between two of its steps.
struct Walk {
    float unit = 0.0f;          // pixels per plane unit, fixed at the walk's start
    OrbitStep newest;           // the newest orbit point and its squared modulus r
    std::int16_t stepCount = 1; // the number of the newest point, z1 = c being 1
    PausePhase phase = PausePhase::Stepped;
    double pauseEnd = 0.0; // when the pause after the last step is over
};
static_assert(sizeof(Walk) <= 128, "a nested walk must stay cheap");

// When the walks next want advance() called.
struct NextAdvance {
    enum class When : std::uint8_t {
        Never,  // no walk is left
        AtOnce, // once the events already pending are handled
        At,     // at the monotonic time `at`
    };
    When when = When::Never;
    double at = 0.0;

    static NextAdvance never() { return {}; }
    static NextAdvance atOnce() { return {When::AtOnce, 0.0}; }
    static NextAdvance atTime(double t) { return {When::At, t}; }
};

// The walks in progress, innermost last. Only the innermost one advances.
// Times are monotonic seconds; every call that changes the stack says when
// advance() is next due.
class WalkStack
{
public:
    // pauseSeconds is the wait after each step; the program uses StepPause.
    explicit WalkStack(double pauseSeconds = StepPause) : m_pauseSeconds(pauseSeconds) {}

    // A click on the left canvas: starts a walk over the running ones and
    // takes its immediate escape or its first step at once.
    NextAdvance click(const ExplorerState &state, WalkView &view, double now);

    // Whatever is due at `now` for the innermost walk: the count and swatch
    // of its last step, its next step once the pause is over, or its
    // outcome. Early calls do nothing.
    NextAdvance advance(const ExplorerState &state, WalkView &view, double now);

    // Drops every walk; nothing more is drawn.
    void clear() { m_walks.clear(); }

    std::size_t depth() const { return m_walks.size(); }
    const std::vector<Walk> &walks() const { return m_walks; }

private:
    void step(Walk &walk, const ExplorerState &state, WalkView &view, double due) const;
    NextAdvance endInnermost(WalkView &view, double now);

    std::vector<Walk> m_walks;
    double m_pauseSeconds;
};

// The top-left corner of the sight that frames the press position
// (clickX, clickY) on the right canvas: 15 pixels to the left of and above it,
// but never left of 1.
PixelPoint sightPosition(float clickX, std::int16_t clickY);

// Places the sight and lights the press position on the right canvas in the
// colour of the count, black for an orbit that did not escape.
void showOutcome(const ExplorerState &state, std::int16_t stepCount, bool escaped, WalkView &view);

} // namespace mandel
