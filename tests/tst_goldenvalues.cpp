// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The numbers themselves, as literals worked out once and written down: the
// points that a few presses select, every point of a few walks and both set
// pictures, as drawn here and as the program carries them. The other tests
// mostly compare the rules with the same rules compiled again, or with a
// handful of round values, so a processor or a compiler that rounds otherwise
// (x87 arithmetic keeping floats in 80 bits, a fused multiply-add) passes
// them; this one fails there.
//
// Walks and pictures are compared by a SHA-256 digest of their values,
// written byte by byte in a fixed order, so that the digest does not depend
// on the processor's byte order. A failing row prints the digest found.
#include "explorer/rules.h"
#include "explorer/walk.h"
#include "pictures/carriedpictures.h"
#include "pictures/setpictures.h"

#include <QCryptographicHash>
#include <QTest>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

using namespace mandel;

namespace {

constexpr float W = 398.0f;
constexpr float H = 397.0f;

// Appends the bits of a float, most significant byte first.
void addBits(QCryptographicHash &hash, float value)
{
    std::uint32_t bits = 0; // std::bit_cast, which emscripten 3.1.6's library lacks
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    const char bytes[4] = {static_cast<char>(bits >> 24), static_cast<char>(bits >> 16),
                           static_cast<char>(bits >> 8), static_cast<char>(bits)};
    hash.addData(QByteArrayView(bytes, sizeof bytes));
}

// A float written exactly, as a hexadecimal literal: QCOMPARE compares floats
// only nearly, and these must agree to the last bit.
QByteArray exactly(float value)
{
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%a", static_cast<double>(value));
    return QByteArray(text.data());
}

// A view that draws nothing: the walk's own state says where it is.
class NoView : public WalkView
{
public:
    float picture1Width() const override { return W; }
    float picture1Height() const override { return H; }
    void restorePicture1() override {}
    void setPicture1Colour(Rgb) override {}
    void picture1Circle(CircleShape) override {}
    void picture1Line(PixelPoint, PixelPoint, Rgb) override {}
    void setPicture2Colour(Rgb) override {}
    void picture2Circle(CircleShape) override {}
    void picture2Pixel(PixelPoint, Rgb c) override { outcome = c; }
    void setSightVisible(bool) override {}
    void moveSight(PixelPoint) override {}
    void setStepText(const std::string &) override {}
    void setSwatch(Rgb) override {}

    Rgb outcome{};
};

struct WalkRecord {
    int points = 0;    // orbit points computed, z1 = c included
    OrbitStep last;    // the last of them
    QByteArray digest; // of every point, x, y and r, in order
    Rgb outcome{};     // the colour lit on the right picture
};

// The walk of a press at (x, y), step by step as the window's timer drives
// it, with no pause between the steps.
WalkRecord walkOf(float x, float y)
{
    const ExplorerState state = selectPoint(x, y, W, H);
    NoView view;
    WalkStack walks(0.0);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    WalkRecord record;
    const auto take = [&] {
        if (walks.depth() == 0)
            return;
        const Walk &walk = walks.walks().back();
        if (walk.stepCount == record.points)
            return;
        record.points = walk.stepCount;
        record.last = walk.newest;
        addBits(hash, walk.newest.x);
        addBits(hash, walk.newest.y);
        addBits(hash, walk.newest.r);
    };
    NextAdvance next = walks.click(state, view, 0.0);
    take();
    while (next.when != NextAdvance::When::Never) {
        next = walks.advance(state, view, 0.0);
        take();
    }
    record.digest = hash.result().toHex();
    record.outcome = view.outcome;
    return record;
}

QByteArray colourDigest(const QImage &image)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const char bytes[3] = {static_cast<char>(qRed(p)), static_cast<char>(qGreen(p)),
                                   static_cast<char>(qBlue(p))};
            hash.addData(QByteArrayView(bytes, sizeof bytes));
        }
    }
    return hash.result().toHex();
}

QByteArray greyDigest(const QImage &image)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int y = 0; y < image.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(image.constScanLine(y)), image.width()));
    return hash.result().toHex();
}

} // namespace

class TestGoldenValues : public QObject
{
    Q_OBJECT

private slots:
    // pressToPlane divides in double precision and rounds once to float; in
    // float arithmetic, or with an extra rounding, these come out otherwise.
    void pressedPoints_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::addColumn<float>("re");
        QTest::addColumn<float>("im");
        QTest::newRow("(1, 1)") << 1.0f << 1.0f << -0x1.fd6d58p+0f << 0x1.fd6bbp+0f;
        QTest::newRow("(189, 111)") << 189.0f << 111.0f << -0x1.9ba886p-4f << 0x1.c362a8p-1f;
        QTest::newRow("(190, 113)") << 190.0f << 113.0f << -0x1.727e12p-4f << 0x1.b9116ap-1f;
        QTest::newRow("(180, 115)") << 180.0f << 115.0f << -0x1.87134cp-3f << 0x1.aec02ap-1f;
        QTest::newRow("(199, 198)") << 199.0f << 198.0f << 0.0f << 0x1.4a27fap-8f;
        QTest::newRow("(397, 396)") << 397.0f << 396.0f << 0x1.fd6d58p+0f << -0x1.fd6bbp+0f;
        QTest::newRow("(123.5, 250.25)") << 123.5f << 250.25f << -0x1.8480a4p-1f << -0x1.0af654p-1f;
    }
    void pressedPoints()
    {
        QFETCH(float, x);
        QFETCH(float, y);
        QFETCH(float, re);
        QFETCH(float, im);
        const PlanePoint c = pressToPlane(x, y, W, H);
        QCOMPARE(exactly(c.re), exactly(re));
        QCOMPARE(exactly(c.im), exactly(im));
    }

    // Whole walks: how many points, the last one bit for bit, a digest of
    // all of them and the outcome's colour.
    void walks_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::addColumn<int>("points");
        QTest::addColumn<float>("lastX");
        QTest::addColumn<float>("lastY");
        QTest::addColumn<float>("lastR");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("(189, 111)")
            << 189.0f << 111.0f << 68 << 0x1.87e654p-2f << 0x1.ff34a6p+0f << 0x1.089494p+2f
            << QByteArray("82ebeda5bd6b23624ef82a569388eb9debd918682bbd3775c609815adc6f9864");
        QTest::newRow("(190, 113)")
            << 190.0f << 113.0f << 100 << -0x1.62051p-3f << 0x1.857d26p-1f << 0x1.37975ap-1f
            << QByteArray("44cb6420b9775f662c82f1e33e190717044f49cf7f00f7860df127eeb2fd7419");
        QTest::newRow("(180, 115)")
            << 180.0f << 115.0f << 18 << 0x1.b0a468p-4f << -0x1.00eb7ap+1f << 0x1.028e96p+2f
            << QByteArray("4584809cdfe60779eb090219b913dcd6de67755c07ddfe37e285218964e6f469");
        QTest::newRow("(199, 198)")
            << 199.0f << 198.0f << 100 << -0x1.a9bd42p-16f << 0x1.4a23bp-8f << 0x1.a9c2cap-16f
            << QByteArray("1a74f4325f1e17348e0eccd0e8340befa4af07e9bad3bd3cce29d473bec5bbba");
        QTest::newRow("(100, 199)")
            << 100.0f << 199.0f << 100 << -0x1.4948p-8f << 0x1.4d81eap-8f << 0x1.ad02bp-15f
            << QByteArray("295ff28b5158603cb1c8ba46e683089c855264daa1f50ac1cc8c5a95dce198c4");
        QTest::newRow("(150, 80)") << 150.0f << 80.0f << 3 << 0x1.283eccp+1f << 0x1.22363ep+0f
                                   << 0x1.a91104p+2f
                                   << QByteArray(
                                          "5a923cabc70c3de0f1d0a5df58a88f322690d2b3bb128684dc2620e38bc1289b");
    }
    void walks()
    {
        QFETCH(float, x);
        QFETCH(float, y);
        QFETCH(int, points);
        QFETCH(float, lastX);
        QFETCH(float, lastY);
        QFETCH(float, lastR);
        QFETCH(QByteArray, digest);
        const WalkRecord walk = walkOf(x, y);
        qInfo("%d points, the last (%s, %s, %s), digest %s", walk.points, exactly(walk.last.x).constData(),
              exactly(walk.last.y).constData(), exactly(walk.last.r).constData(), walk.digest.constData());
        QCOMPARE(walk.points, points);
        QCOMPARE(exactly(walk.last.x), exactly(lastX));
        QCOMPARE(exactly(walk.last.y), exactly(lastY));
        QCOMPARE(exactly(walk.last.r), exactly(lastR));
        QCOMPARE(walk.digest, digest);
        const bool escaped = walk.last.r >= 4.0f;
        QCOMPARE(walk.outcome, countColour(static_cast<std::int16_t>(points), escaped));
    }

    // The set pictures drawn here by the rules, and those the program
    // carries, drawn by the rules on the machine that built it.
    void setPictures_data()
    {
        QTest::addColumn<QImage>("colourPicture");
        QTest::addColumn<QImage>("greyPicture");
        const SampleCounts samples;
        QTest::newRow("drawn here") << colourSetPicture(samples) << greySetPicture(samples);
        QTest::newRow("carried") << carriedPicture(QStringLiteral("colour"))
                                 << carriedPicture(QStringLiteral("grey"));
    }
    void setPictures()
    {
        QFETCH(QImage, colourPicture);
        QFETCH(QImage, greyPicture);
        QCOMPARE(colourPicture.size(), QSize(398, 397));
        QCOMPARE(greyPicture.size(), QSize(397, 396));
        const QByteArray colour = colourDigest(colourPicture);
        const QByteArray grey = greyDigest(greyPicture.convertToFormat(QImage::Format_Grayscale8));
        qInfo("digests: colour %s, grey %s", colour.constData(), grey.constData());
        QCOMPARE(colour, QByteArray("fc77f71f1db645d1d6ceae7ab332c70124a39ef095cc62525478be0a693a6f25"));
        QCOMPARE(grey, QByteArray("b96460c000ffcb25726db0bd8faf511a4b885dc2c5555c85a869d0d6833aaca2"));
    }
};

QTEST_GUILESS_MAIN(TestGoldenValues)
#include "tst_goldenvalues.moc"
