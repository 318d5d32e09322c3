// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "explorer/walk.h"

namespace mandel {

namespace {

constexpr float SightOffset = 15.0f;
constexpr std::int16_t SightOffsetRows = 15;
constexpr float SightLeftmost = 1.0f;
constexpr std::int16_t ImmediateCount = 1;

void showCount(const Walk &walk, WalkView &view)
{
    view.setStepText(countText(walk.stepCount));
    view.setSwatch(Palette16[static_cast<std::size_t>(escapeIndex(walk.stepCount))]);
}

void settleAtOnce(const ExplorerState &state, WalkView &view)
{
    const Rgb colour = countColour(ImmediateCount, true);
    const PixelPoint at{state.clickX, static_cast<float>(state.clickY)};
    view.setPicture2Colour(colour);
    view.picture2Circle({at.x, at.y, PointRadius});
    view.picture2Pixel(at, colour);
    view.setStepText(std::to_string(ImmediateCount));
    view.setSwatch(colour);
}

bool escaped(const Walk &walk) { return walk.newest.r >= 4.0f; }

} // namespace

ExplorerState selectPoint(float x, float y, float w, float h)
{
    const PlanePoint c = pressToPlane(x, y, w, h);
    return {x, toInt16(y), c.re, c.im};
}

NextAdvance WalkStack::click(const ExplorerState &state, WalkView &view, double now)
{
    view.setSightVisible(false);
    view.restorePicture1();
    Walk &walk = m_walks.emplace_back();
    walk.unit = plotUnit(view.picture1Height());
    // The circle takes whatever drawing colour the canvas has now: the last
    // colour the previous walk drew with.
    view.picture1Circle(escapeCircle(view.picture1Width(), view.picture1Height()));

    walk.newest = orbitStep(0.0f, 0.0f, state.cReal, state.cImag);
    const PixelPoint first = planeToPixel(walk.newest.x, walk.newest.y, walk.unit, view.picture1Height());
    view.setPicture1Colour(PointColour);
    view.picture1Circle({first.x, first.y, PointRadius});
    walk.stepCount = 1;
    view.setStepText(countText(0));

    if (squaredModulus(state.cReal, state.cImag) > 4.0f) {
        settleAtOnce(state, view);
        return endInnermost(view, now);
    }
    step(walk, state, view, now);
    return NextAdvance::atOnce();
}

NextAdvance WalkStack::advance(const ExplorerState &state, WalkView &view, double now)
{
    if (m_walks.empty())
        return NextAdvance::never();
    Walk &walk = m_walks.back();
    if (walk.phase == PausePhase::Stepped) {
        showCount(walk, view);
        walk.phase = PausePhase::Showing;
        // A stall kept the count from view until its pause was over: it
        // gets a whole pause of its own.
        if (walk.pauseEnd <= now)
            walk.pauseEnd = now + m_pauseSeconds;
        return NextAdvance::atTime(walk.pauseEnd);
    }
    if (now < walk.pauseEnd)
        return NextAdvance::atTime(walk.pauseEnd);
    if (escaped(walk) || walk.stepCount == MaxPoints) {
        showOutcome(state, walk.stepCount, escaped(walk), view);
        return endInnermost(view, now);
    }
    // A little late, the next pause still ends a pause after this step was
    // due; more than a pause late, it runs from now.
    const bool stalled = now - walk.pauseEnd > m_pauseSeconds;
    step(walk, state, view, stalled ? now : walk.pauseEnd);
    return NextAdvance::atOnce();
}

// One step of the orbit, then the start of its pause, which ends one pause
// after `due`. Its count shows at the next advance(), due at once.
void WalkStack::step(Walk &walk, const ExplorerState &state, WalkView &view, double due) const
{
    const OrbitStep previous = walk.newest;
    walk.newest = orbitStep(previous.x, previous.y, state.cReal, state.cImag);
    const PixelPoint from = planeToPixel(previous.x, previous.y, walk.unit, view.picture1Height());
    const PixelPoint to = planeToPixel(walk.newest.x, walk.newest.y, walk.unit, view.picture1Height());
    view.setPicture1Colour(PointColour);
    view.picture1Circle({to.x, to.y, PointRadius});
    const Rgb lineColour = stepColour(walk.stepCount);
    view.setPicture1Colour(lineColour);
    view.picture1Line(from, to, lineColour);
    ++walk.stepCount;
    walk.pauseEnd = due + m_pauseSeconds;
    walk.phase = PausePhase::Stepped;
}

// The walk below the one that ended puts its own count back at once. A pause
// of its own that ran out meanwhile ends now, and its next pause starts when
// it actually steps.
NextAdvance WalkStack::endInnermost(WalkView &view, double now)
{
    m_walks.pop_back();
    if (m_walks.empty())
        return NextAdvance::never();
    Walk &below = m_walks.back();
    showCount(below, view);
    below.phase = PausePhase::Showing;
    if (below.pauseEnd < now)
        below.pauseEnd = now;
    return NextAdvance::atTime(below.pauseEnd);
}

PixelPoint sightPosition(float clickX, std::int16_t clickY)
{
    const float left = clickX - SightOffset;
    const auto top = static_cast<std::int16_t>(clickY - SightOffsetRows);
    return {0.0f < left ? left : SightLeftmost, static_cast<float>(top)};
}

void showOutcome(const ExplorerState &state, std::int16_t stepCount, bool escaped, WalkView &view)
{
    view.moveSight(sightPosition(state.clickX, state.clickY));
    view.setSightVisible(true);

    const Rgb colour = countColour(stepCount, escaped);
    const PixelPoint at{state.clickX, static_cast<float>(state.clickY)};
    if (!escaped)
        view.setSwatch(colour);
    view.setPicture2Colour(colour);
    view.picture2Circle({at.x, at.y, PointRadius});
    view.picture2Pixel(at, colour);
    if (!escaped)
        view.setStepText(std::to_string(MaxPoints));
}

} // namespace mandel
