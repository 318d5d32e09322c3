// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "expected.h"

#include "explorer/walk.h"
#include "pictures/setpictures.h"

#include <algorithm>
#include <cmath>

namespace e2e {

// Works out what the program's window should show and measures images against it. The set pictures
// and the result of a walk come from the program's own mandel code, run here without a window: the
// pictures are built once and shared, while each walk gets a fresh view that records its drawing
// calls. The geometry helpers turn window coordinates into screen pixels at a given scale. The
// remaining functions compare two images or look for a colour in one, mostly on 32-bit copies.
QPoint toScreen(QPointF window, double scale)
{
    return {int(std::floor(window.x() * scale)), int(std::floor(window.y() * scale))};
}

// The bottom right corner of a QRectF is its outer edge, while a QRect built from two points
// includes both, hence the -1. At scale 1.5, a 30 x 40 rectangle at (10, 20) has its corners at
// (15, 30) and (60, 90), and the result ends at (59, 89), 45 x 60 pixels.
QRect toScreen(const QRectF &window, double scale)
{
    return QRect(toScreen(window.topLeft(), scale), toScreen(window.bottomRight(), scale))
        .adjusted(0, 0, -1, -1);
}

// First and last screen pixel p, both included, with start * scale <= p < (start + length) *
// scale. Adjacent spans neither overlap nor leave a gap: at scale 1.5, start 0 with length 1 gives
// 0 to 1, and start 1 with length 1 gives 2 to 2.
std::pair<int, int> screenSpan(int start, int length, double scale)
{
    return {int(std::ceil(start * scale)), int(std::ceil((start + length) * scale)) - 1};
}

namespace {

constexpr auto Picture1Width = static_cast<float>(Picture1Area.width());
constexpr auto Picture1Height = static_cast<float>(Picture1Area.height());

struct Pictures {
    QImage colour;
    QImage grey;
};

const Pictures &pictures()
{
    // Built on the first call and kept for the process, since computing the samples is the costly
    // part. Both pictures are converted to RGB32, so the grey one can be compared by colour too.
    static const Pictures made = [] {
        const mandel::SampleCounts samples;
        return Pictures{mandel::colourSetPicture(samples).convertToFormat(QImage::Format_RGB32),
                        mandel::greySetPicture(samples).convertToFormat(QImage::Format_RGB32)};
    }();
    return made;
}

QPoint wholePixel(const mandel::PixelPoint &p)
{
    return {static_cast<int>(mandel::roundHalfEven(p.x)), static_cast<int>(mandel::roundHalfEven(p.y))};
}

// Keeps what a walk leaves on the controls: the orbit points (the small
// circles drawn in the point colour), the drawing colour, the sight and the
// mark, the counter and the swatch.
class RecordingView : public mandel::WalkView
{
public:
    float picture1Width() const override { return Picture1Width; }
    float picture1Height() const override { return Picture1Height; }
    // Restoring the picture wipes the circles drawn on it, so only the points drawn since the last
    // restore remain in the outcome.
    void restorePicture1() override { outcome.orbit.clear(); }
    void setPicture1Colour(mandel::Rgb colour) override { m_drawing = colour; }
    void picture1Circle(mandel::CircleShape circle) override
    {
        // The circle carries no colour of its own: it takes the one set last by setPicture1Colour.
        // Colour and radius must both match, which leaves out other circles on the canvas.
        if (m_drawing == mandel::PointColour && circle.radius == mandel::PointRadius)
            outcome.orbit.push_back(wholePixel({circle.centreX, circle.centreY}));
    }
    void picture1Line(mandel::PixelPoint, mandel::PixelPoint, mandel::Rgb) override {}
    void setPicture2Colour(mandel::Rgb) override {}
    void picture2Circle(mandel::CircleShape) override {}
    void picture2Pixel(mandel::PixelPoint at, mandel::Rgb colour) override
    {
        // Each pixel replaces the one before, so the last one drawn gives the mark and the colour.
        outcome.mark = {at.x, at.y};
        outcome.colour = mandel::toQRgb(colour);
    }
    void setSightVisible(bool visible) override { m_sightShown = visible; }
    void moveSight(mandel::PixelPoint topLeft) override { outcome.sightTopLeft = {topLeft.x, topLeft.y}; }
    void setStepText(const std::string &text) override { m_stepText = text; }
    void setSwatch(mandel::Rgb) override {}

    // To be called once the walk has ended: it derives the remaining fields from the last recorded
    // state.
    WalkOutcome finish()
    {
        // toInt() gives 0 when the text is not a number, so a walk that sets no step text reports
        // 0 steps.
        outcome.steps = QString::fromStdString(m_stepText).trimmed().toInt();
        outcome.escaped = outcome.colour != mandel::toQRgb(mandel::Palette16[0]); // black: bounded
        // The sight counts as hidden from the start, so a walk that never shows it is immediate,
        // as is one that leaves it hidden.
        outcome.immediate = !m_sightShown;
        outcome.lastDrawing = mandel::toQRgb(m_drawing);
        outcome.sight = QRect(wholePixel({static_cast<float>(outcome.sightTopLeft.x()),
                                          static_cast<float>(outcome.sightTopLeft.y())}),
                              QSize(SightSize, SightSize));
        return outcome;
    }

    WalkOutcome outcome;

private:
    mandel::Rgb m_drawing{};
    bool m_sightShown = false;
    std::string m_stepText;
};

} // namespace

QRgb paletteColour(int index) { return mandel::toQRgb(mandel::Palette16[static_cast<std::size_t>(index)]); }

QPoint onPicture1(QPoint canvas) { return Picture1Area.topLeft() + canvas; }

QPoint onPicture2(QPoint canvas) { return Picture2Area.topLeft() + canvas; }

QRect inside(const QRect &outer)
{
    return outer.adjusted(SunkenBorder, SunkenBorder, -SunkenBorder, -SunkenBorder);
}

const QImage &colourPicture() { return pictures().colour; }

const QImage &greyPicture() { return pictures().grey; }

// The walk runs on a clock of its own: every call is made at the time the
// one before asked for, so the pauses take no time.
WalkOutcome walkFrom(QPointF press)
{
    const mandel::ExplorerState state = mandel::selectPoint(
        static_cast<float>(press.x()), static_cast<float>(press.y()), Picture1Width, Picture1Height);
    RecordingView view;
    mandel::WalkStack walks;
    double now = 0.0;
    // Only an At answer moves the clock; after any other answer but Never, advance() is called
    // again at the same time.
    for (auto next = walks.click(state, view, now); next.when != mandel::NextAdvance::When::Never;
         next = walks.advance(state, view, now)) {
        if (next.when == mandel::NextAdvance::When::At)
            now = next.at;
    }
    return view.finish();
}

int countDifferences(const QImage &seen, const QImage &wanted, const QRect &ignore)
{
    // One more than the number of pixels in the seen image, so a wrong size cannot pass for a
    // small difference: a 10 x 10 image gives 101.
    if (seen.size() != wanted.size())
        return seen.width() * seen.height() + 1;
    // The scan lines below are read as QRgb values, which needs 32 bits per pixel whatever format
    // came in.
    const QImage a = seen.convertToFormat(QImage::Format_RGB32);
    const QImage b = wanted.convertToFormat(QImage::Format_RGB32);
    int differences = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *lineA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lineB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (lineA[x] != lineB[x] && !ignore.contains(x, y))
                ++differences;
    }
    return differences;
}

QString describeDifferences(const QImage &seen, const QImage &wanted, QPoint at, const QRect &ignore)
{
    if (seen.size() != wanted.size())
        return QStringLiteral("seen %1x%2, wanted %3x%4")
            .arg(seen.width())
            .arg(seen.height())
            .arg(wanted.width())
            .arg(wanted.height());
    QStringList examples;
    int differences = 0;
    // The increment stands last in the condition, so it counts every difference outside the
    // ignored area, but only the first five are written out. The ignored area is in image
    // coordinates; `at` shifts only the printed positions.
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x)
            if (!ignore.contains(x, y) && seen.pixel(x, y) != wanted.pixel(x, y) && ++differences <= 5)
                examples << QStringLiteral("(%1,%2) %3 instead of %4")
                                .arg(x + at.x())
                                .arg(y + at.y())
                                .arg(rgbText(seen.pixel(x, y)), rgbText(wanted.pixel(x, y)));
    return QStringLiteral("%1 pixels differ: %2").arg(differences).arg(examples.join(QStringLiteral(", ")));
}

// RGB32 pixels carry alpha 0xff, so a colour with another alpha would not be found.
int countColour(const QImage &image, QRgb colour)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        count += static_cast<int>(std::count(line, line + rgb.width(), colour));
    }
    return count;
}

// Counts pixels on the straight blend from background to ink, at least `strength` of the way
// along. For black on white at strength 0.5, (100, 100, 100) lies at 155/255, about 0.61, and
// counts. (100, 100, 160) averages about 0.53, but that blend would be 120 in each channel, so it
// is off by 20 and 40 and does not count.
int countInk(const QImage &image, QRgb ink, QRgb background, double strength)
{
    constexpr int Tolerance = 4; // rounding of the blend, per channel
    const int from[3] = {qRed(background), qGreen(background), qBlue(background)};
    const int to[3] = {qRed(ink), qGreen(ink), qBlue(ink)};
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int seen[3] = {qRed(p), qGreen(p), qBlue(p)};
            double sum = 0.0;
            int channels = 0;
            for (int c = 0; c < 3; ++c)
                if (to[c] != from[c]) {
                    sum += double(seen[c] - from[c]) / double(to[c] - from[c]);
                    ++channels;
                }
            // Ink equal to the background leaves nothing to measure, so the count stays 0.
            if (channels == 0)
                continue;
            const double t = sum / channels;
            // The small excess over 1 admits pixels that rounding puts just past the full ink
            // colour.
            bool onTheWay = t >= strength && t <= 1.0 + 0.02;
            // All three channels are checked here, so one that ink and background share must also
            // stay close to its common value.
            for (int c = 0; c < 3 && onTheWay; ++c)
                onTheWay = std::abs(seen[c] - (from[c] + t * (to[c] - from[c]))) <= Tolerance;
            if (onTheWay)
                ++count;
        }
    return count;
}

std::optional<QRect> boundsOf(const QImage &image, QRgb colour)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // These starting values lie outside the image; a right edge still at -1 afterwards means that
    // the colour was not found.
    int left = rgb.width(), right = -1, top = -1, bottom = -1;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (line[x] == colour) {
                left = std::min(left, x);
                right = std::max(right, x);
                // Rows run downwards, so the first hit fixes the top and the latest one the
                // bottom.
                if (top < 0)
                    top = y;
                bottom = y;
            }
    }
    if (right < 0)
        return std::nullopt;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Leftmost and rightmost columns, both included, that hold a pixel other than the background; none
// when the image is all background. The comparison is exact, so even the faintest smoothed edge
// counts as ink.
std::optional<std::pair<int, int>> inkSpan(const QImage &image, QRgb background)
{
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right < 0 ? std::nullopt : std::optional<std::pair<int, int>>({left, right});
}

QString rgbText(QRgb colour)
{
    return QStringLiteral("(%1,%2,%3)").arg(qRed(colour)).arg(qGreen(colour)).arg(qBlue(colour));
}

} // namespace e2e
