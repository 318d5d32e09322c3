// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pictures/setpictures.h"

#include "explorer/rules.h"

#include <QPainter>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace mandel {

namespace {

constexpr int ColourWidth = SampleCount + 2;  // frame column on each side
constexpr int ColourHeight = SampleCount + 1; // frame row on top only
constexpr int GreyWidth = SampleCount + 1;    // frame column on the right
constexpr int GreyHeight = SampleCount;
constexpr int GreyBounded = 150;
constexpr int GreyBase = 70;
constexpr int GreyPerStep = 9;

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
        if (n == MaxPoints)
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
    std::size_t at = 0;
    for (const float ci : grid) {
        for (const float cr : grid) {
            const Escape e = escapeCount(cr, ci);
            m_counts[at++] = e.escaped ? e.count : std::int16_t{0};
        }
    }
}

Escape SampleCounts::at(int j, int k) const
{
    const std::int16_t n = m_counts[static_cast<std::size_t>(k) * SampleCount + static_cast<std::size_t>(j)];
    return n == 0 ? Escape{MaxPoints, false} : Escape{n, true};
}

namespace {

// Pixel values by the outcome of a sample: index n for a sample that
// escapes with count n, index 0 for one that does not escape.
template <typename Pixel, typename Rule> std::array<Pixel, MaxPoints + 1> byOutcome(Rule rule)
{
    std::array<Pixel, MaxPoints + 1> table{};
    table[0] = rule(Escape{MaxPoints, false});
    for (std::int16_t n = 1; n <= MaxPoints; ++n)
        table[static_cast<std::size_t>(n)] = rule(Escape{n, true});
    return table;
}

std::size_t outcomeIndex(Escape e) { return e.escaped ? static_cast<std::size_t>(e.count) : 0; }

} // namespace

QImage colourSetPicture(const SampleCounts &samples)
{
    const auto colours = byOutcome<QRgb>([](Escape e) { return toQRgb(countColour(e.count, e.escaped)); });
    QImage image(ColourWidth, ColourHeight, QImage::Format_RGB32);
    if (image.isNull()) // no memory for it: the caller finds it null
        return image;
    for (int y = 0; y < ColourHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        line[0] = DarkFrame;
        line[ColourWidth - 1] = LightFrame;
        for (int x = 1; x < ColourWidth - 1; ++x)
            line[x] = y == 0 ? DarkFrame : colours[outcomeIndex(samples.at(x - 1, y - 1))];
    }
    return image;
}

int greyLevel(Escape e) { return e.escaped ? std::min(GreyBase + GreyPerStep * e.count, 255) : GreyBounded; }

QImage greySetPicture(const SampleCounts &samples)
{
    const auto levels = byOutcome<uchar>([](Escape e) { return static_cast<uchar>(greyLevel(e)); });
    QImage image(GreyWidth, GreyHeight, QImage::Format_Grayscale8);
    if (image.isNull())
        return image;
    for (int y = 0; y < GreyHeight; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < SampleCount; ++x)
            line[x] = levels[outcomeIndex(samples.at(x, y))];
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
    if (image.isNull())
        return image;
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

namespace {

// The icon's badge, in pixels of the 16-pixel icon measured from its top-left
// corner: a red disc on a dark blue field, ringed by dark red, with a white
// shine. The 16-pixel icon lights three whole pixels for the shine; larger
// renders draw a disc of the same area about their middle.
constexpr int IconSize = 16;
constexpr double BadgeCentre = 8.0;
constexpr double BadgeRadius = 5.2;
constexpr double RimRadius = 6.6;
constexpr double ShineCentre = 5.17;
constexpr double ShineRadius = 1.0;
constexpr std::size_t FieldIndex = 1;  // dark blue
constexpr std::size_t RimIndex = 4;    // dark red
constexpr std::size_t BadgeIndex = 12; // red
constexpr std::size_t ShineIndex = 15; // white

QColor paletteColour(std::size_t index) { return {toQRgb(Palette16[index])}; }

} // namespace

QImage windowIcon()
{
    QImage icon(IconSize, IconSize, QImage::Format_Indexed8);
    if (icon.isNull())
        return icon;
    QList<QRgb> table;
    for (const Rgb &c : Palette16)
        table.append(toQRgb(c));
    icon.setColorTable(table);
    for (int y = 0; y < IconSize; ++y) {
        for (int x = 0; x < IconSize; ++x) {
            // Pixel (x, y) is taken at its middle.
            const double d = std::hypot(x + 0.5 - BadgeCentre, y + 0.5 - BadgeCentre);
            const std::size_t index = d <= BadgeRadius ? BadgeIndex : d <= RimRadius ? RimIndex : FieldIndex;
            icon.setPixel(x, y, static_cast<uint>(index));
        }
    }
    for (const auto &[x, y] : {std::pair{5, 4}, std::pair{4, 5}, std::pair{5, 5}})
        icon.setPixel(x, y, static_cast<uint>(ShineIndex));
    return icon;
}

QImage badgeIcon(int size)
{
    const double scale = static_cast<double>(size) / IconSize;
    QImage image(size, size, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(paletteColour(FieldIndex));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const auto disc = [&](double centre, double radius, std::size_t colour) {
        painter.setBrush(paletteColour(colour));
        painter.drawEllipse(QPointF(centre * scale, centre * scale), radius * scale, radius * scale);
    };
    disc(BadgeCentre, RimRadius, RimIndex);
    disc(BadgeCentre, BadgeRadius, BadgeIndex);
    disc(ShineCentre, ShineRadius, ShineIndex);
    return image;
}

QImage iconPicture(int size) { return size == IconSize ? windowIcon() : badgeIcon(size); }

std::string badgeSvg()
{
    // One unit of the drawing is one pixel of the 16-pixel icon.
    constexpr int NominalSize = 256;
    const auto hex = [](std::size_t index) {
        const Rgb c = Palette16[index];
        std::array<char, 8> text{};
        std::snprintf(text.data(), text.size(), "#%02x%02x%02x", c.red, c.green, c.blue);
        return std::string(text.data());
    };
    // SVG numbers have a decimal point whatever the locale: QString::number
    // writes it so (printf's %g would write a comma in an Italian one).
    const auto number = [](double value) { return QString::number(value).toStdString(); };
    const auto disc = [&](double centre, double radius, std::size_t colour) {
        return "  <circle cx=\"" + number(centre) + "\" cy=\"" + number(centre) + "\" r=\"" + number(radius) +
               "\" fill=\"" + hex(colour) + "\"/>\n";
    };
    const std::string size = std::to_string(NominalSize);
    const std::string units = std::to_string(IconSize);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           size + "\" height=\"" + size + "\" viewBox=\"0 0 " + units + " " + units + "\">\n" +
           "  <rect width=\"" + units + "\" height=\"" + units + "\" fill=\"" + hex(FieldIndex) + "\"/>\n" +
           disc(BadgeCentre, RimRadius, RimIndex) + disc(BadgeCentre, BadgeRadius, BadgeIndex) +
           disc(ShineCentre, ShineRadius, ShineIndex) + "</svg>\n";
}

} // namespace mandel
