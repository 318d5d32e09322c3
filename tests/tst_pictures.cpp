// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The fixed pictures: those the program carries are the rules' to the last
// pixel; how many pixels of each colour and level both set pictures hold,
// their frame lines and known samples; the sight's mask; the window icon and
// the desktop's icons drawn from the same badge.
#include "explorer/rules.h"
#include "pictures/carriedpictures.h"
#include "pictures/setpictures.h"
#include "tests/support/rgb.h"

#include <QColor>
#include <QTest>
#include <QXmlStreamReader>

#include <cmath>
#include <vector>

using namespace mandel;

namespace {

// qRgb sets the alpha to 255, as QImage::pixel reports for an opaque pixel, so the result can be
// compared with a whole pixel value and not just its red, green and blue.
QRgb grey(int level) { return qRgb(level, level, level); }

// Built on the first call and kept, so the colour and the grey picture are drawn from the same
// counts and the samples are not worked out once for each.
const SampleCounts &samples()
{
    static const SampleCounts counts;
    return counts;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data runs first and fills a
// table, then its partner runs once for each row and fetches the columns by name, so a column's
// name and type must agree in both.
class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void gridValues_data()
    {
        QTest::addColumn<int>("k");
        QTest::addColumn<float>("value");
        // The samples run from -2 in steps of 4/396, so 99 steps make exactly 1: k = 99 gives -1,
        // 198 gives 0 and 297 gives 1. The last index is 395, so +2 itself is not sampled.
        QTest::newRow("0") << 0 << -2.0f;
        QTest::newRow("99") << 99 << -1.0f;
        QTest::newRow("198") << 198 << 0.0f;
        QTest::newRow("297") << 297 << 1.0f;
        // Quotient rounded to float first, then the sum.
        QTest::newRow("395") << 395 << -2.0f + 1580.0f / 396.0f;
        QTest::newRow("1") << 1 << -2.0f + 4.0f / 396.0f;
    }
    void gridValues()
    {
        QFETCH(int, k);
        QFETCH(float, value);
        // QCOMPARE allows floats a small relative error. That margin shrinks to nothing at zero,
        // so the row for k = 198 passes only if the value is exactly 0.
        QCOMPARE(gridValue(k), value);
    }

    void escapeCounts_data()
    {
        QTest::addColumn<float>("cr");
        QTest::addColumn<float>("ci");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("escaped");
        // The count starts at 1 with c itself: here m = 4 + 4 = 8, already past the limit at the
        // first point.
        QTest::newRow("(-2, -2) at once") << -2.0f << -2.0f << 1 << true;
        // The limit belongs to the escapes: m = 4 must count as escaped. Were the comparison
        // strict, this point would stay at -2, 2, 2, ... and be taken as bounded.
        QTest::newRow("(-2, 0): m is exactly 4") << -2.0f << 0.0f << 1 << true;
        QTest::newRow("origin stays") << 0.0f << 0.0f << 100 << false;
        // A count of 100 alone does not say whether a point escaped. This one passes the limit at
        // the very last step, while the origin also has 100 but never leaves, so the flag must be
        // carried beside the count.
        QTest::newRow("escapes at the last step") << gridValue(175) << gridValue(127) << 100 << true;
        // Index k and index 396 - k lie at opposite values, and 127 + 269 = 396. Conjugate points
        // have mirrored orbits, so count and flag must agree with the row above.
        QTest::newRow("its mirror too") << gridValue(175) << gridValue(269) << 100 << true;
        // One step right of -2 on the real axis, at about -1.99, the orbit stays bounded, though
        // its neighbour at -2 escapes at once.
        QTest::newRow("next to -2 stays") << gridValue(1) << 0.0f << 100 << false;
    }
    void escapeCounts()
    {
        QFETCH(float, cr);
        QFETCH(float, ci);
        QFETCH(int, count);
        QFETCH(bool, escaped);
        // The parentheses around the Escape value keep the macro from splitting its arguments at
        // the comma inside the braces. The cast is needed because braces refuse to narrow an int
        // to 16 bits.
        QCOMPARE(escapeCount(cr, ci), (Escape{static_cast<std::int16_t>(count), escaped}));
    }

    // Every picture the program carries, pixel for pixel, against the rules
    // applied here.
    void carriedPicturesAreTheRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QImage>("drawn");
        QTest::newRow("colour") << QStringLiteral("colour") << colourSetPicture(samples());
        QTest::newRow("grey") << QStringLiteral("grey") << greySetPicture(samples());
        QTest::newRow("sight") << QStringLiteral("sight") << sightPicture();
        for (const int size : WindowIconSizes)
            QTest::newRow(qPrintable(QStringLiteral("icon %1").arg(size)))
                << QStringLiteral("icon-%1").arg(size) << iconPicture(size);
    }
    void carriedPicturesAreTheRules()
    {
        QFETCH(QString, name);
        QFETCH(QImage, drawn);
        // Both sides go to one format, so that only pixel values are compared and not how each
        // image happens to be stored. ARGB32 keeps the alpha, which the sight needs for its
        // transparent disc.
        const QImage carried = carriedPicture(name).convertToFormat(QImage::Format_ARGB32);
        const QImage expected = drawn.convertToFormat(QImage::Format_ARGB32);
        // The sizes come first: a mismatch ends the test here, so the loops below never ask the
        // carried picture for a pixel outside it.
        QCOMPARE(carried.size(), expected.size());
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                if (carried.pixel(x, y) != expected.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, the rule gives %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(carried.pixel(x, y), 8, 16, QChar(u'0'))
                                         .arg(expected.pixel(x, y), 8, 16, QChar(u'0'))));
    }

    void colourPicturePixels_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QRgb>("colour");
        const QRgb darkFrame = qRgb(63, 63, 63);
        const QRgb lightFrame = qRgb(207, 208, 194);
        // Sample (i, j) shows at pixel (i + 1, j + 1), since a frame column and a frame row come
        // before the samples. Pixel (1, 1) is therefore sample (0, 0), the point (-2, -2), whose
        // count of 1 gives index 2.
        QTest::newRow("(-2, -2) green") << 1 << 1 << toQRgb(Palette16[2]);
        QTest::newRow("column 1 green") << 1 << 300 << toQRgb(Palette16[2]);
        QTest::newRow("row 1 green") << 250 << 1 << toQRgb(Palette16[2]);
        // Sample (0, 198), the point (-2, 0) where m is exactly 4. It and the next row pin the
        // boundary between an escape at step 1 and a bounded point, one pixel apart.
        QTest::newRow("(-2, 0) green, not black") << 1 << 199 << toQRgb(Palette16[2]);
        QTest::newRow("next to it black") << 2 << 199 << toQRgb(Palette16[0]);
        QTest::newRow("origin black") << 199 << 199 << toQRgb(Palette16[0]);
        // Sample (175, 127), which escapes at step 100. The colours repeat every 15 steps starting
        // from index 2 at step 1, so step 100 is 99 steps on, 99 = 6 * 15 + 9, and the index is 2
        // + 9 = 11. Black would mean that the escape at the last step was lost.
        QTest::newRow("count 100 cyan") << 176 << 128 << toQRgb(Palette16[11]);
        QTest::newRow("count 100 cyan, mirror") << 176 << 270 << toQRgb(Palette16[11]);
        QTest::newRow("frame top-left") << 0 << 0 << darkFrame;
        QTest::newRow("frame left bottom") << 0 << 396 << darkFrame;
        QTest::newRow("frame top right end") << 396 << 0 << darkFrame;
        // The top right corner belongs to the light right column; the dark top row ends one pixel
        // before it, at x = 396.
        QTest::newRow("frame right top") << 397 << 0 << lightFrame;
        QTest::newRow("frame right bottom") << 397 << 396 << lightFrame;
        // There is no frame line at the bottom: the height 397 is one frame row and 396 rows of
        // samples, so the last row shows samples with index 395.
        QTest::newRow("bottom row is a sample") << 1 << 396 << toQRgb(Palette16[2]);
    }
    void colourPicturePixels()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QRgb, colour);
        // Static because this slot runs again for each row of the table; the picture is fetched
        // only once.
        static const QImage picture = carriedPicture(QStringLiteral("colour"));
        QCOMPARE(picture.size(), QSize(398, 397));
        QCOMPARE(picture.pixel(x, y), colour);
    }

    void greyPicturePixels_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("level");
        // Here the samples start at the corner itself, so pixel and sample indices are the same,
        // without the shift by one of the colour picture. The only frame line is the column at x =
        // 396, which makes the width 397 and leaves the height at 396.
        QTest::newRow("(0, 0) is a sample") << 0 << 0 << 79;
        QTest::newRow("origin bounded") << 198 << 198 << 150;
        QTest::newRow("count 100") << 175 << 127 << 255;
        QTest::newRow("count 100, mirror") << 175 << 269 << 255;
        QTest::newRow("frame top") << 396 << 0 << 221;
        QTest::newRow("frame bottom") << 396 << 395 << 221;
    }
    void greyPicturePixels()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, level);
        static const QImage picture = carriedPicture(QStringLiteral("grey"));
        QCOMPARE(picture.size(), QSize(397, 396));
        // Looks at the whole picture, while the comparison below sees only the row's one pixel.
        QVERIFY(picture.allGray());
        QCOMPARE(picture.pixel(x, y), grey(level));
    }

    void greyLevels_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("escaped");
        QTest::addColumn<int>("level");
        // An escape's level rises by 9 with each step from 79: step 8 gives 79 + 7 * 9 = 142 and
        // step 20 gives 79 + 19 * 9 = 250.
        QTest::newRow("1") << 1 << true << 79;
        QTest::newRow("8") << 8 << true << 142;
        QTest::newRow("9") << 9 << true << 151;
        QTest::newRow("20") << 20 << true << 250;
        // The first step that needs the limit: 79 + 20 * 9 = 259 is held at 255. All later escapes
        // share that level.
        QTest::newRow("21 limited") << 21 << true << 255;
        QTest::newRow("100") << 100 << true << 255;
        // 150 falls between the levels of steps 8 and 9, 142 and 151, so no escape can have it and
        // a pixel of level 150 is always a bounded sample.
        QTest::newRow("bounded") << 100 << false << 150;
    }
    void greyLevels()
    {
        QFETCH(int, count);
        QFETCH(bool, escaped);
        QFETCH(int, level);
        QCOMPARE(greyLevel({static_cast<std::int16_t>(count), escaped}), level);
    }

    // How many of the 396 x 396 samples show in each colour and each grey
    // level, counted once from the pictures and written down. The bounded
    // samples are as many in black as in level 150, and the escapes at step
    // 1 (level 79) are index 2 together with those at steps 16, 31, ...
    void pictureTotals_data()
    {
        QTest::addColumn<bool>("greyPicture");
        QTest::addColumn<QRgb>("pixel");
        QTest::addColumn<int>("pixels");
        // The sixteen colour totals add up to 156816 = 396 * 396, and so do the grey totals below.
        // If the rules change, new numbers must still keep both sums.
        QTest::newRow("colour index 0") << false << toQRgb(Palette16[0]) << 15216;
        QTest::newRow("colour index 1") << false << toQRgb(Palette16[1]) << 381;
        // 300 more than level 79 holds: those are the escapes at steps 16, 31 and so on, which
        // share this index but have lighter greys.
        QTest::newRow("colour index 2") << false << toQRgb(Palette16[2]) << 33999;
        QTest::newRow("colour index 3") << false << toQRgb(Palette16[3]) << 62053;
        QTest::newRow("colour index 4") << false << toQRgb(Palette16[4]) << 20983;
        QTest::newRow("colour index 5") << false << toQRgb(Palette16[5]) << 8745;
        QTest::newRow("colour index 6") << false << toQRgb(Palette16[6]) << 4905;
        QTest::newRow("colour index 7") << false << toQRgb(Palette16[7]) << 2902;
        QTest::newRow("colour index 8") << false << toQRgb(Palette16[8]) << 2017;
        QTest::newRow("colour index 9") << false << toQRgb(Palette16[9]) << 1463;
        QTest::newRow("colour index 10") << false << toQRgb(Palette16[10]) << 1125;
        QTest::newRow("colour index 11") << false << toQRgb(Palette16[11]) << 865;
        QTest::newRow("colour index 12") << false << toQRgb(Palette16[12]) << 728;
        QTest::newRow("colour index 13") << false << toQRgb(Palette16[13]) << 536;
        QTest::newRow("colour index 14") << false << toQRgb(Palette16[14]) << 481;
        QTest::newRow("colour index 15") << false << toQRgb(Palette16[15]) << 417;
        QTest::newRow("grey level 79") << true << grey(79) << 33699;
        QTest::newRow("grey level 88") << true << grey(88) << 61785;
        QTest::newRow("grey level 97") << true << grey(97) << 20699;
        QTest::newRow("grey level 106") << true << grey(106) << 8525;
        QTest::newRow("grey level 115") << true << grey(115) << 4698;
        QTest::newRow("grey level 124") << true << grey(124) << 2721;
        QTest::newRow("grey level 133") << true << grey(133) << 1855;
        QTest::newRow("grey level 142") << true << grey(142) << 1276;
        QTest::newRow("grey level 150") << true << grey(150) << 15216;
        QTest::newRow("grey level 151") << true << grey(151) << 962;
        QTest::newRow("grey level 160") << true << grey(160) << 715;
        QTest::newRow("grey level 169") << true << grey(169) << 619;
        QTest::newRow("grey level 178") << true << grey(178) << 411;
        QTest::newRow("grey level 187") << true << grey(187) << 363;
        QTest::newRow("grey level 196") << true << grey(196) << 324;
        QTest::newRow("grey level 205") << true << grey(205) << 294;
        QTest::newRow("grey level 214") << true << grey(214) << 201;
        QTest::newRow("grey level 223") << true << grey(223) << 202;
        QTest::newRow("grey level 232") << true << grey(232) << 180;
        QTest::newRow("grey level 241") << true << grey(241) << 149;
        QTest::newRow("grey level 250") << true << grey(250) << 142;
        // This level gathers the escapes from step 21 to step 100, hence the jump from the 142
        // samples of step 20.
        QTest::newRow("grey level 255") << true << grey(255) << 1780;
    }
    void pictureTotals()
    {
        QFETCH(bool, greyPicture);
        QFETCH(QRgb, pixel);
        QFETCH(int, pixels);
        static const QImage colour = carriedPicture(QStringLiteral("colour"));
        static const QImage greys = carriedPicture(QStringLiteral("grey"));
        // The samples lie below the colour picture's top frame row and
        // right of its left frame column; the grey picture starts with them.
        const QImage &picture = greyPicture ? greys : colour;
        // Starting at 1 or 0 and running for SampleCount pixels each way keeps the frame lines out
        // of the count, so the totals concern samples alone.
        const int first = greyPicture ? 0 : 1;
        int seen = 0;
        for (int y = first; y < first + SampleCount; ++y)
            for (int x = first; x < first + SampleCount; ++x)
                seen += picture.pixel(x, y) == pixel;
        QCOMPARE(seen, pixels);
    }

    void sightPixels_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QRgb>("colour");
        // Pixels are compared whole, so a transparent pixel must also have zero red, green and
        // blue to pass here.
        const QRgb clear = qRgba(0, 0, 0, 0);
        QTest::newRow("grey fleck") << 6 << 5 << qRgb(128, 128, 128);
        // Column 6 mirrors to 31 - 6 = 25 in a picture 32 wide. The fleck is on one side only, so
        // this row would catch a sight drawn flipped.
        QTest::newRow("its mirror is field") << 25 << 5 << qRgb(0, 128, 255);
        QTest::newRow("outline top") << 15 << 2 << qRgb(0, 0, 0);
        QTest::newRow("disc top") << 15 << 3 << clear;
        QTest::newRow("outline left of row 12") << 2 << 12 << qRgb(0, 0, 0);
        QTest::newRow("outline right of row 4") << 23 << 4 << qRgb(0, 0, 0);
        QTest::newRow("frame corner") << 31 << 31 << qRgb(0, 0, 0);
        QTest::newRow("field corner") << 1 << 1 << qRgb(0, 128, 255);
    }
    void sightPixels()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QRgb, colour);
        const QImage sight = carriedPicture(QStringLiteral("sight"));
        QCOMPARE(sight.size(), QSize(32, 32));
        QCOMPARE(sight.pixel(x, y), colour);
    }

    // The totals alone would also pass for a disc that is shifted or misshapen, so the transparent
    // pixels are counted row by row as well.
    void sightCounts()
    {
        const QImage sight = carriedPicture(QStringLiteral("sight"));
        QMap<QRgb, int> counts;
        QList<int> clearPerRow(32, 0);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const QRgb p = sight.pixel(x, y);
                // All fully transparent pixels share the key 0, whatever colour they hold. Opaque
                // black is 0xff000000 and so keeps a key of its own.
                ++counts[qAlpha(p) == 0 ? 0u : p];
                clearPerRow[y] += qAlpha(p) == 0;
            }
        }
        // The four totals make 548 + 275 + 200 + 1 = 1024 = 32 * 32, which leaves no pixel for a
        // fifth colour.
        QCOMPARE(counts.value(0), 548);
        QCOMPARE(counts.value(qRgb(0, 128, 255)), 275);
        QCOMPARE(counts.value(qRgb(0, 0, 0)), 200);
        QCOMPARE(counts.value(qRgb(128, 128, 128)), 1);
        for (int y = 12; y <= 19; ++y)
            QCOMPARE(clearPerRow[y], 26);
        // Rows 2 and 29 lie equally far from the top and bottom edges and must have no transparent
        // pixel: the disc stays between them, starting at row 3.
        QCOMPARE(clearPerRow[2], 0);
        QCOMPARE(clearPerRow[29], 0);
    }

    void iconIsARedBadgeOnDarkBlue()
    {
        const QImage icon = windowIcon();
        QCOMPARE(icon.size(), QSize(16, 16));
        QVERIFY(icon.colorCount() <= 16);
        QCOMPARE(icon.pixel(0, 0), toQRgb(Palette16[1]));
        QCOMPARE(icon.pixel(15, 15), toQRgb(Palette16[1]));
        // A point near the middle lies on the badge, while the two opposite corners above must
        // still show the field.
        QCOMPARE(icon.pixel(8, 9), toQRgb(Palette16[12]));
    }

    void iconFileMatchesTheWindowIcon()
    {
        const QImage file(QStringLiteral(ICON_FILE));
        // Checked before the comparison, so that a file that cannot be read is reported by its
        // path and not as a picture that differs.
        QVERIFY2(!file.isNull(), ICON_FILE);
        // The file and the drawn icon may be stored in different formats, which would count as a
        // difference by itself. RGB32 on both sides leaves only the colours to compare.
        const QImage icon = windowIcon().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(file.convertToFormat(QImage::Format_RGB32), icon);
    }

    void iconAtEverySize()
    {
        // ICON_SIZES expands inside the braces, so it has to be a plain list of integers separated
        // by commas.
        for (const int size : {ICON_SIZES})
            QCOMPARE(iconPicture(size).size(), QSize(size, size));
        QCOMPARE(iconPicture(16), windowIcon());
    }

    // The scalable icon, read back and painted as plain shapes, is the
    // smooth badge wherever a pixel lies clear of every edge.
    void scalableIconIsTheBadge()
    {
        struct Disc {
            double cx, cy, r;
            QRgb fill;
        };
        // Kept in a named variable for the reader and everything read from it below.
        const QByteArray document = QByteArray::fromStdString(badgeSvg());
        QXmlStreamReader svg(document);
        QRgb field = 0;
        std::vector<Disc> discs;
        while (!svg.atEnd()) {
            // Only start tags carry the shapes' attributes; end tags, text and the document's own
            // marks are passed over.
            if (svg.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = svg.attributes();
            const auto number = [&a](const char *name) { return a.value(QLatin1String(name)).toDouble(); };
            const auto colour = [&a] { return QColor(a.value(QLatin1String("fill"))).rgb(); };
            if (svg.name() == QLatin1String("svg"))
                QCOMPARE(a.value(QLatin1String("viewBox")).toString(), QStringLiteral("0 0 16 16"));
            else if (svg.name() == QLatin1String("rect"))
                field = colour();
            else if (svg.name() == QLatin1String("circle"))
                discs.push_back({number("cx"), number("cy"), number("r"), colour()});
        }
        // The loop also ends when the document is malformed, so the error has to be asked for
        // afterwards; otherwise a document cut short could pass for a complete one.
        QVERIFY2(!svg.hasError(), qPrintable(svg.errorString()));
        QCOMPARE(field, toQRgb(Palette16[1]));
        QCOMPARE(discs.size(), std::size_t{3});

        constexpr int Size = 64;
        // Pixels to one unit of the 16 x 16 view box: 64 / 16 = 4.
        constexpr double Scale = Size / 16.0;
        const QImage badge = badgeIcon(Size);
        int compared = 0;
        for (int y = 0; y < Size; ++y) {
            for (int x = 0; x < Size; ++x) {
                // The centre of the pixel in the drawing's units: x = 32 gives 32.5 / 4 = 8.125.
                const double px = (x + 0.5) / Scale;
                const double py = (y + 0.5) / Scale;
                QRgb expected = field;
                bool nearEdge = false;
                for (const Disc &d : discs) {
                    const double distance = std::hypot(px - d.cx, py - d.cy);
                    // Nearer than one pixel, 0.25 units, to a circle's line. A pixel's corner is
                    // about 0.71 pixels from its centre, so a pixel further off than this lies
                    // wholly on one side and has no blended colour. The flag stays set whichever
                    // disc raised it, even one covered by a later disc.
                    nearEdge = nearEdge || std::abs(distance - d.r) < 1.0 / Scale;
                    // No early exit: the last disc that contains the point decides the colour,
                    // just as the last one painted does.
                    if (distance <= d.r)
                        expected = d.fill;
                }
                if (nearEdge)
                    continue;
                QCOMPARE(badge.pixel(x, y), expected);
                ++compared;
            }
        }
        // Guards against a test that passes by skipping: more than half of the 4096 pixels must
        // really have been compared.
        QVERIFY(compared > Size * Size / 2);
    }
};

// Runs without a GUI application object. QImage works without one, but a QPixmap in these tests
// would need QTEST_MAIN instead.
QTEST_GUILESS_MAIN(TestPictures)
#include "tst_pictures.moc"
