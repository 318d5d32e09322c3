// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/picturespeed.h"

#include "bench/stats.h"
#include "explorer/rules.h"
#include "pictures/setpictures.h"
#include "xdriver/clock.h"
#include "xdriver/process.h"

#include <QImage>

namespace bench {

namespace {

using mandel::Escape;
using mandel::SampleCount;
using xdriver::allowedCpus;
using xdriver::now;
using xdriver::setCpus;

// Times two ways of making the same colour and grey pictures and checks that their results match.
// One way goes through the program's own picture functions, the other evaluates each sample by
// itself and assembles the pixels by hand. The sample counts are compared once, outside the
// timing; then every round times both ways, compares the finished images and keeps both times and
// their ratio. The caller's processor set is put back before the medians are taken.
struct Pictures {
    QImage colour;
    QImage grey;
};

Pictures programPictures()
{
    const mandel::SampleCounts samples;
    return {mandel::colourSetPicture(samples), mandel::greySetPicture(samples)};
}

// The pictures straight from their definition: one escapeCount per sample,
// then every pixel from its sample or its frame line.
Pictures scalarPictures()
{
    // Row by row: sample (j, k) sits at k * SampleCount + j, which the lambda below relies on.
    std::vector<Escape> counts(static_cast<std::size_t>(SampleCount * SampleCount));
    for (int k = 0; k < SampleCount; ++k)
        for (int j = 0; j < SampleCount; ++j)
            counts[static_cast<std::size_t>(k * SampleCount + j)] =
                mandel::escapeCount(mandel::gridValue(j), mandel::gridValue(k));
    const auto at = [&](int j, int k) { return counts[static_cast<std::size_t>(k * SampleCount + j)]; };

    // Two columns and one row larger than the samples: column 0 and row 0 are dark frame, the last
    // column light frame. Pixel (1, 1) therefore shows sample (0, 0). The last column is tested
    // first, so the top right corner is light.
    QImage colour(SampleCount + 2, SampleCount + 1, QImage::Format_RGB32);
    for (int y = 0; y < colour.height(); ++y) {
        for (int x = 0; x < colour.width(); ++x) {
            QRgb value = mandel::DarkFrame;
            if (x == colour.width() - 1) {
                value = mandel::LightFrame;
            } else if (x > 0 && y > 0) {
                const Escape e = at(x - 1, y - 1);
                value = mandel::toQRgb(mandel::countColour(e.count, e.escaped));
            }
            colour.setPixel(x, y, value);
        }
    }
    // Only a frame column on the right here, so pixels and samples share their coordinates.
    QImage grey(SampleCount + 1, SampleCount, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        uchar *line = grey.scanLine(y);
        for (int x = 0; x < SampleCount; ++x)
            line[x] = static_cast<uchar>(mandel::greyLevel(at(x, y)));
        line[SampleCount] = mandel::GreyFrame;
    }
    return {colour, grey};
}

bool countsAgree()
{
    const mandel::SampleCounts samples;
    for (int k = 0; k < SampleCount; ++k)
        for (int j = 0; j < SampleCount; ++j)
            if (samples.at(j, k) != mandel::escapeCount(mandel::gridValue(j), mandel::gridValue(k)))
                return false;
    return true;
}

template <typename Make> double timed(Make make, Pictures &out)
{
    const double start = now();
    out = make();
    return now() - start;
}

} // namespace

PictureSpeed measurePictureSpeed(int rounds, const std::vector<int> &cpus)
{
    const std::vector<int> before = allowedCpus();
    // Threads started from here on inherit the narrowed set.
    if (!cpus.empty())
        setCpus(cpus);

    PictureSpeed result;
    result.rounds = rounds;
    // Once false, this stays false: each round can only add a further condition.
    result.identical = countsAgree();
    std::vector<double> program, scalar, ratios;
    Pictures warm;
    timed(programPictures, warm);
    timed(scalarPictures, warm);
    for (int round = 0; round < rounds; ++round) {
        Pictures fast, plain;
        // Alternate which goes first, so neither always runs on a cold cache.
        const bool fastFirst = round % 2 == 0;
        double f = 0.0, s = 0.0;
        if (fastFirst) {
            f = timed(programPictures, fast);
            s = timed(scalarPictures, plain);
        } else {
            s = timed(scalarPictures, plain);
            f = timed(programPictures, fast);
        }
        result.identical = result.identical && fast.colour == plain.colour && fast.grey == plain.grey;
        program.push_back(f);
        scalar.push_back(s);
        // Each ratio pairs times from the same round. For program times 1, 2, 4 and scalar times
        // 4, 2, 12 the ratios are 4, 1, 3 with median 3, whereas the medians 2 and 4 would give 2.
        ratios.push_back(s / f);
    }
    setCpus(before);
    result.programSeconds = median(program);
    result.scalarSeconds = median(scalar);
    result.speedUp = median(ratios);
    return result;
}

} // namespace bench
