#include "pictures/setpictures.h"

#include "explorer/rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

namespace mandel {

namespace {

constexpr int ColourWidth = SampleCount + 2;  // frame column on each side
constexpr int ColourHeight = SampleCount + 1; // frame row on top only
constexpr int GreyWidth = SampleCount + 1;    // frame column on the right
constexpr int GreyHeight = SampleCount;
constexpr QRgb DarkFrame = 0xff3f3f3f;  // (63, 63, 63)
constexpr QRgb LightFrame = 0xffcfd0c2; // (207, 208, 194)
constexpr int GreyFrame = 221;
constexpr int GreyBounded = 150;
constexpr int GreyBase = 70;
constexpr int GreyPerStep = 9;

QRgb toQRgb(Rgb c) { return qRgb(c.red, c.green, c.blue); }

// Four samples of one row at a time. The lanes keep iterating after they
// escape (their values may grow to infinity), but only the first escape of a
// lane is recorded.
constexpr int Lanes = 4;
using DoubleLanes = double __attribute__((vector_size(Lanes * sizeof(double))));
using FloatLanes = float __attribute__((vector_size(Lanes * sizeof(float))));
using IntLanes = std::int32_t __attribute__((vector_size(Lanes * sizeof(std::int32_t))));

void countLanes(const float *cr, float ci, std::int16_t *out)
{
    const DoubleLanes cReal = {cr[0], cr[1], cr[2], cr[3]};
    const DoubleLanes cImag = {ci, ci, ci, ci};
    DoubleLanes x = {0.0, 0.0, 0.0, 0.0};
    DoubleLanes y = x;
    IntLanes alive = {-1, -1, -1, -1};
    IntLanes counts = {0, 0, 0, 0};
    for (std::int32_t n = 1; n <= MaxEscapeSteps; ++n) {
        const DoubleLanes nextX = (x * x - y * y) + cReal;
        const DoubleLanes nextY = (2.0 * x) * y + cImag;
        const DoubleLanes m = nextX * nextX + nextY * nextY;
        const FloatLanes m32 = __builtin_convertvector(m, FloatLanes);
        const IntLanes escapes = m32 >= 4.0f;
        counts |= escapes & alive & n;
        alive &= ~escapes;
        if ((alive[0] | alive[1] | alive[2] | alive[3]) == 0)
            break;
        x = nextX;
        y = nextY;
    }
    for (int lane = 0; lane < Lanes; ++lane)
        out[lane] = static_cast<std::int16_t>(counts[lane]);
}

static_assert(SampleCount % Lanes == 0);

} // namespace

float gridValue(int k)
{
    const float quotient = static_cast<float>(4 * k) / static_cast<float>(SampleCount);
    return -2.0f + quotient;
}

Escape escapeCount(float cr, float ci)
{
    const double a = cr;
    const double b = ci;
    double x = 0.0;
    double y = 0.0;
    for (std::int16_t n = 1;; ++n) {
        const double nextX = (x * x - y * y) + a;
        const double nextY = (2.0 * x) * y + b;
        const auto m = static_cast<float>(nextX * nextX + nextY * nextY);
        if (m >= 4.0f)
            return {n, true};
        if (n == MaxEscapeSteps)
            return {n, false};
        x = nextX;
        y = nextY;
    }
}

SampleCounts::SampleCounts() : m_counts(static_cast<std::size_t>(SampleCount * SampleCount))
{
    std::array<float, SampleCount> grid{};
    for (int k = 0; k < SampleCount; ++k)
        grid[static_cast<std::size_t>(k)] = gridValue(k);

    // Rows are dealt out in turn, so every worker gets a share of the slow
    // rows through the middle of the set.
    const auto countRows = [&](int first, int stride) {
        for (int k = first; k < SampleCount; k += stride) {
            std::int16_t *row = m_counts.data() + static_cast<std::ptrdiff_t>(k) * SampleCount;
            for (int j = 0; j < SampleCount; j += Lanes)
                countLanes(grid.data() + j, grid[static_cast<std::size_t>(k)], row + j);
        }
    };
    const int workers = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    std::vector<std::jthread> helpers;
    for (int w = 1; w < workers; ++w)
        helpers.emplace_back(countRows, w, workers);
    countRows(0, workers);
}

Escape SampleCounts::at(int j, int k) const
{
    const std::int16_t n = m_counts[static_cast<std::size_t>(k * SampleCount + j)];
    return n == 0 ? Escape{MaxEscapeSteps, false} : Escape{n, true};
}

QImage colourSetPicture(const SampleCounts &samples)
{
    QImage image(ColourWidth, ColourHeight, QImage::Format_RGB32);
    for (int y = 0; y < ColourHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        line[0] = DarkFrame;
        line[ColourWidth - 1] = LightFrame;
        for (int x = 1; x < ColourWidth - 1; ++x) {
            if (y == 0) {
                line[x] = DarkFrame;
                continue;
            }
            const Escape e = samples.at(x - 1, y - 1);
            line[x] = toQRgb(countColour(e.count, e.escaped));
        }
    }
    return image;
}

int greyLevel(Escape e) { return e.escaped ? std::min(GreyBase + GreyPerStep * e.count, 255) : GreyBounded; }

QImage greySetPicture(const SampleCounts &samples)
{
    QImage image(GreyWidth, GreyHeight, QImage::Format_Grayscale8);
    for (int y = 0; y < GreyHeight; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < SampleCount; ++x)
            line[x] = static_cast<uchar>(greyLevel(samples.at(x, y)));
        line[GreyWidth - 1] = GreyFrame;
    }
    return image;
}

QImage sightPicture()
{
    constexpr int Size = 32;
    constexpr QRgb Black = 0xff000000;
    constexpr QRgb Field = 0xff0080ff; // (0, 128, 255)
    constexpr QRgb Fleck = 0xff808080; // the one grey pixel, off the symmetry
    constexpr QRgb Clear = 0x00000000;
    // First transparent column of rows 3..15; the lower half mirrors it.
    constexpr std::array<int, 13> discStart = {12, 9, 8, 7, 6, 5, 4, 4, 4, 3, 3, 3, 3};
    const auto start = [&](int y) {
        const int upper = y <= 15 ? y : Size - 1 - y;
        return discStart[static_cast<std::size_t>(upper - 3)];
    };

    QImage image(Size, Size, QImage::Format_ARGB32);
    image.fill(Field);
    for (int i = 0; i < Size; ++i) {
        image.setPixel(i, 0, Black);
        image.setPixel(i, Size - 1, Black);
        image.setPixel(0, i, Black);
        image.setPixel(Size - 1, i, Black);
    }
    for (int y = 3; y <= Size - 4; ++y) {
        const int a = start(y);
        for (int x = a; x <= Size - 1 - a; ++x)
            image.setPixel(x, y, Clear);
        if (y >= 4 && y <= Size - 5) {
            image.setPixel(a - 1, y, Black);
            image.setPixel(Size - a, y, Black);
        }
    }
    for (const int y : {2, Size - 3})
        for (int x = 12; x <= 19; ++x)
            image.setPixel(x, y, Black);
    for (const int y : {3, Size - 4})
        for (const int x : {9, 10, 11, 20, 21, 22})
            image.setPixel(x, y, Black);
    image.setPixel(6, 5, Fleck);
    return image;
}

QImage windowIcon()
{
    constexpr int Size = 16;
    constexpr uint FieldIndex = 1;  // dark blue
    constexpr uint RimIndex = 4;    // dark red
    constexpr uint BadgeIndex = 12; // red
    constexpr uint ShineIndex = 15; // white
    constexpr double Centre = 7.5;
    constexpr double BadgeRadius = 5.2;
    constexpr double RimRadius = 6.6;

    QImage icon(Size, Size, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (const Rgb &c : Palette16)
        table.append(toQRgb(c));
    icon.setColorTable(table);
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            const double d = std::hypot(x - Centre, y - Centre);
            const uint index = d <= BadgeRadius ? BadgeIndex : d <= RimRadius ? RimIndex : FieldIndex;
            icon.setPixel(x, y, index);
        }
    }
    for (const auto &[x, y] : {std::pair{5, 4}, std::pair{4, 5}, std::pair{5, 5}})
        icon.setPixel(x, y, ShineIndex);
    return icon;
}

} // namespace mandel
