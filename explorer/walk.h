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
// During each pause the window handles its pending events, so handlers run
// nested inside a walk: a press replaces the explorer state, and the running
// walk reads cReal and cImag afresh at every step and the press position when
// it ends; a click starts a complete second walk inside the pause. Each walk
// keeps its own points, count and unit on its own stack frame; only the
// explorer state and the controls are shared. When the window starts closing
// every walk on the stack returns at its next pause without drawing again.
#pragma once

#include "explorer/rules.h"

#include <cstdint>
#include <string>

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

// The controls and services that a walk drives.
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

    // A monotonic clock in seconds.
    virtual double now() = 0;
    // Handles the pending events; if there are none and `until` lies ahead,
    // sleeps until an event arrives or `until` is reached.
    virtual void processEvents(double until) = 0;
    // True once the window has been asked to close.
    virtual bool closing() const = 0;
};

inline constexpr Rgb PointColour{255, 0, 0};
inline constexpr float PointRadius = 1.0f;
inline constexpr std::int16_t MaxPoints = 100;
inline constexpr double StepPause = 0.2; // seconds after every step of a walk

// Walks the orbit of the c in `state`, which is read afresh at every use, and
// shows the outcome. Returns early, drawing nothing more, when the view starts
// closing during a pause.
void walkOrbit(const ExplorerState &state, WalkView &view, double pauseSeconds);

// The top-left corner of the sight that frames the press position
// (clickX, clickY) on the right canvas: 15 pixels to the left of and above it,
// but never left of 1.
PixelPoint sightPosition(float clickX, std::int16_t clickY);

// Places the sight and lights the press position on the right canvas in the
// colour of the count, black for an orbit that did not escape.
void showOutcome(const ExplorerState &state, std::int16_t stepCount, bool escaped, WalkView &view);

} // namespace mandel
