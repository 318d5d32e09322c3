#include "explorer/walk.h"

namespace mandel {

namespace {

constexpr float SightOffset = 15.0f;
constexpr std::int16_t SightOffsetRows = 15;
constexpr float SightLeftmost = 1.0f;
constexpr std::int16_t ImmediateCount = 1;

// Waits `seconds` after a step while the window handles its events. The
// counter and the swatch are set after the first look at the pending events
// and again after every batch of events, since a nested walk may have changed
// them. Returns false when the window is closing.
bool pauseAfterStep(WalkView &view, double seconds, std::int16_t stepCount)
{
    const double start = view.now();
    const double end = start + seconds;
    bool firstPoll = true;
    while (view.now() < end) {
        view.processEvents(firstPoll ? start : end);
        if (view.closing())
            return false;
        view.setStepText(countText(stepCount));
        view.setSwatch(Palette16[static_cast<std::size_t>(escapeIndex(stepCount))]);
        firstPoll = false;
    }
    return !view.closing();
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

} // namespace

ExplorerState selectPoint(float x, float y, float w, float h)
{
    const PlanePoint c = pressToPlane(x, y, w, h);
    return {x, toInt16(y), c.re, c.im};
}

void walkOrbit(const ExplorerState &state, WalkView &view, double pauseSeconds)
{
    view.setSightVisible(false);
    view.restorePicture1();
    const float unit = plotUnit(view.picture1Height());
    // The circle takes whatever drawing colour the canvas has now: the last
    // colour the previous walk drew with.
    view.picture1Circle(escapeCircle(view.picture1Width(), view.picture1Height()));

    OrbitStep newest = orbitStep(0.0f, 0.0f, state.cReal, state.cImag);
    const PixelPoint first = planeToPixel(newest.x, newest.y, unit, view.picture1Height());
    view.setPicture1Colour(PointColour);
    view.picture1Circle({first.x, first.y, PointRadius});
    std::int16_t stepCount = 1;
    view.setStepText(countText(0));

    if (squaredModulus(state.cReal, state.cImag) > 4.0f) {
        settleAtOnce(state, view);
        return;
    }

    do {
        const OrbitStep previous = newest;
        newest = orbitStep(previous.x, previous.y, state.cReal, state.cImag);
        const PixelPoint from = planeToPixel(previous.x, previous.y, unit, view.picture1Height());
        const PixelPoint to = planeToPixel(newest.x, newest.y, unit, view.picture1Height());
        view.setPicture1Colour(PointColour);
        view.picture1Circle({to.x, to.y, PointRadius});
        const Rgb lineColour = stepColour(stepCount);
        view.setPicture1Colour(lineColour);
        view.picture1Line(from, to, lineColour);
        ++stepCount;
        if (!pauseAfterStep(view, pauseSeconds, stepCount))
            return;
    } while (!(newest.r >= 4.0f || stepCount == MaxPoints));

    showOutcome(state, stepCount, newest.r >= 4.0f, view);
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
