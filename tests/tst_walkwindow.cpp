// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Walks on the real window with a short pause: what a user sees on the
// canvases, the counter, the swatch and the sight, with presses, clicks and
// a close arriving while a walk pauses.
#include "app/canvas.h"
#include "app/form1.h"
#include "app/layout.h"
#include "app/sightimage.h"
#include "pictures/setpictures.h"
#include "tests/support/windowtest.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace mandel;
using namespace mandel::test;

namespace {

constexpr double ShortPause = 0.01;

QPoint onPicture1(QPoint at) { return at + QPoint(2, 2); }

void press(Form1 &form, QPoint canvasAt)
{
    QTest::mousePress(form.windowHandle(), Qt::LeftButton, {}, onPicture1(canvasAt));
}

// Press and release on the left canvas; the release starts a walk and
// returns at once.
void click(Form1 &form, QPoint canvasAt)
{
    press(form, canvasAt);
    QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, {}, onPicture1(canvasAt));
}

// A click, and the walk it starts run to its end.
[[nodiscard]] bool walk(Form1 &form, QPoint canvasAt)
{
    click(form, canvasAt);
    return walksEnd(form);
}

// What the swatch shows inside its border.
QColor swatch(const Form1 &form)
{
    const QRect inside = form.Label4->contentsRect();
    return form.Label4->grab().toImage().pixelColor(inside.center());
}

bool sightShown(const Form1 &form) { return form.ImgMirino->isVisible(); }

// Whether some pixel within `reach` of (x, y) on the image has the colour.
bool colourNear(const QImage &image, int x, int y, QRgb colour, int reach = 1)
{
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (image.rect().contains(x + dx, y + dy) && image.pixel(x + dx, y + dy) == colour)
                return true;
    return false;
}

// Whether the line from a to b shows its colour somewhere along its length;
// later lines may cover parts of it.
bool lineShows(const QImage &image, PixelPoint a, PixelPoint b, QRgb colour)
{
    for (int i = 1; i < 20; ++i) {
        const float t = static_cast<float>(i) / 20.0f;
        const int x = static_cast<int>(a.x + t * (b.x - a.x));
        const int y = static_cast<int>(a.y + t * (b.y - a.y));
        if (colourNear(image, x, y, colour))
            return true;
    }
    return false;
}

} // namespace

class TestWalkWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<Form1> form;

private slots:
    void init()
    {
        form = std::make_unique<Form1>(pictures(), ShortPause);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void immediateEscape()
    {
        click(*form, {0, 0});
        QCOMPARE(form->Lbltappe->text(), QString("1"));
        QCOMPARE(swatch(*form), QColor(0, 128, 0));
        QCOMPARE(form->Picture2->surface().pixel(0, 0), qRgb(0, 128, 0));
        QVERIFY(colourNear(form->Picture1->surface(), 0, 0, qRgb(255, 0, 0)));
        QVERIFY(!sightShown(*form));
    }

    void walkOutcomes_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Rgb>("colour");
        QTest::addColumn<QPoint>("corner");
        // One row for each way the window shows an outcome; the core's own
        // tests go through every kind of ending.
        QTest::newRow("escaped") << QPoint(100, 150) << " 5" << Palette16[6] << QPoint(85, 135);
        QTest::newRow("no escape") << QPoint(199, 198) << "100" << Palette16[0] << QPoint(184, 183);
    }
    void walkOutcomes()
    {
        QFETCH(QPoint, at);
        QFETCH(QString, text);
        QFETCH(Rgb, colour);
        QFETCH(QPoint, corner);
        QVERIFY(walk(*form, at));
        QCOMPARE(form->Lbltappe->text(), text);
        QCOMPARE(swatch(*form), QColor(toQRgb(colour)));
        QCOMPARE(form->Picture2->surface().pixel(at), toQRgb(colour));
        QVERIFY(sightShown(*form));
        QCOMPARE(form->ImgMirino->pos(), corner);
        // The mark shows through the sight's window, on screen.
        QCOMPARE(form->grab().toImage().pixel(QPoint(402, 2) + at), toQRgb(colour));
    }

    // What a screen reader is told: the count with its caption, and the
    // swatch's colour by name.
    void screenReadersHearTheCountAndTheColour()
    {
        QAccessibleInterface *counter = QAccessible::queryAccessibleInterface(form->Lbltappe);
        QAccessibleInterface *swatchLabel = QAccessible::queryAccessibleInterface(form->Label4);
        QCOMPARE(counter->text(QAccessible::Name), QString("Numero di tappe"));
        QVERIFY(walk(*form, {100, 150}));
        QCOMPARE(counter->text(QAccessible::Name), QString("Numero di tappe: 5"));
        QCOMPARE(swatchLabel->text(QAccessible::Name), QString("Colore del numero di tappe"));
        QCOMPARE(swatchLabel->text(QAccessible::Description), QString("oliva"));
        QVERIFY(walk(*form, {199, 198}));
        QCOMPARE(counter->text(QAccessible::Name), QString("Numero di tappe: 100"));
        QCOMPARE(swatchLabel->text(QAccessible::Description), QString("nero"));
    }

    // The walk from (397, 198): one line in the colour of step 1, from c at
    // pixel (396, 198) towards the second point far off the canvas to the
    // right.
    void escapeAtPoint2DrawsOneLine()
    {
        QVERIFY(walk(*form, {397, 198}));
        const QImage drawn = form->Picture1->surface();
        const QRgb line = qRgb(30, 65, 107);
        QVERIFY(colourNear(drawn, 396, 198, line));
        QVERIFY(colourNear(drawn, 397, 198, line)); // the line leaves through the right edge
    }

    // Each orbit point has its red circle and each line its step colour,
    // wherever later drawing has not covered them. From (100, 150) the
    // orbit runs through these pixels, the last one off the canvas.
    void stepsAreDrawnOnTheLeftCanvas()
    {
        QVERIFY(walk(*form, {100, 150}));
        const QImage drawn = form->Picture1->surface();
        const QList<PixelPoint> points{{100, 150}, {174, 247}, {82, 127}, {183, 318}, {-42, 114}};
        for (int k = 0; k < 4; ++k) {
            QVERIFY2(lineShows(drawn, points[k], points[k + 1],
                               toQRgb(stepColour(static_cast<std::int16_t>(k + 1)))),
                     qPrintable(QString("line %1").arg(k + 1)));
        }
        QVERIFY(colourNear(drawn, 183, 318, qRgb(255, 0, 0), 2));
    }

    // The second walk draws its escape circle, and a press marks its pixel,
    // in the colour the first walk drew with last.
    void nextWalkUsesTheLastColour()
    {
        QVERIFY(walk(*form, {100, 150}));
        const QRgb last = toQRgb(stepColour(4));
        press(*form, {50, 60});
        QCOMPARE(form->Picture1->surface().pixel(50, 60), last);
        QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, {}, onPicture1({50, 60}));
        // That click walked from (50, 60), which escapes at once; its circle
        // top at row 1 is in the first walk's last colour.
        QImage drawn = form->Picture1->surface();
        QVERIFY(colourNear(drawn, 199, 1, last));
        click(*form, {199, 198});
        drawn = form->Picture1->surface();
        QVERIFY(colourNear(drawn, 199, 1, qRgb(255, 0, 0))); // after an immediate escape: red
    }

    void pressDuringAPauseMovesTheOutcome()
    {
        QTimer::singleShot(50, form.get(), [this] {
            press(*form, {300, 100});
            // Released away from the canvas, so it is no click.
            QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, {}, QPoint(790, 480));
        });
        QVERIFY(walk(*form, {199, 198}));
        QCOMPARE(form->explorerState().clickX, 300.0f);
        QCOMPARE(form->ImgMirino->pos(), QPoint(285, 85));
        QVERIFY(form->Picture2->surface().pixel(300, 100) != pictures().greySet.pixel(300, 100));
        QCOMPARE(form->Picture2->surface().pixel(199, 198), pictures().greySet.pixel(199, 198));
    }

    // A click during a pause runs a whole walk over the first one, which
    // then goes on with its own count (not the inner walk's 2) and, as the
    // press changed c, escapes too and lights the same point. The click comes
    // while the counter shows 5: the outer walk's next point is then near
    // the new c, inside the circle, and the one after it escapes, its 7th.
    void clickDuringAPauseNestsAWalk()
    {
        std::size_t depth = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, form.get(), [&] {
            if (form->Lbltappe->text() != QLatin1String(" 5"))
                return;
            watch.stop();
            click(*form, {396, 198});
            depth = form->walkDepth();
        });
        watch.start(0);
        QVERIFY(walk(*form, {199, 198}));
        QCOMPARE(depth, std::size_t(2));
        QCOMPARE(form->Lbltappe->text(), QString(" 7"));
        QCOMPARE(swatch(*form).rgb(), qRgb(128, 128, 128));
        QCOMPARE(form->Picture2->surface().pixel(396, 198), qRgb(128, 128, 128));
    }

    void closingDuringAPause_data()
    {
        QTest::addColumn<int>("depth");
        QTest::newRow("depth 1") << 1;
        QTest::newRow("depth 3") << 3;
    }
    void closingDuringAPause()
    {
        QFETCH(int, depth);
        for (int i = 0; i < depth; ++i) {
            click(*form, {199, 198});
            QTest::qWait(40);
        }
        QCOMPARE(form->walkDepth(), std::size_t(depth));
        form->close();
        const QImage left = form->Picture1->surface();
        const QImage right = form->Picture2->surface();
        const QString text = form->Lbltappe->text();
        QTest::qWait(100);

        QVERIFY(form->isClosing());
        QVERIFY(!form->isVisible());
        QCOMPARE(form->walkDepth(), std::size_t(0));
        QCOMPARE(form->Picture1->surface(), left);
        QCOMPARE(form->Picture2->surface(), right);
        QCOMPARE(form->Lbltappe->text(), text);
        QVERIFY(text != QString("100"));
    }

    // A scaled display can deliver fractional positions; the walk still ends
    // and the sight lands 15 pixels left of and above the press.
    void fractionalPressPosition()
    {
        QWindow *window = form->windowHandle();
        const QPointF at = QPointF(100.5, 50.5) + QPointF(layout::Picture1Area.topLeft());
        const QPointF global = window->mapToGlobal(at);
        qt_handleMouseEvent(window, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {},
                            1);
        QCOMPARE(form->explorerState().clickX, 100.5f);
        QCOMPARE(form->explorerState().clickY, std::int16_t(50)); // 50.5 goes to the even row
        qt_handleMouseEvent(window, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {},
                            2);
        QVERIFY(walksEnd(*form));
        QVERIFY(sightShown(*form));
        QCOMPARE(form->ImgMirino->left(), 85.5f);
        QCOMPARE(form->ImgMirino->top(), 35.0f);
    }

    void sightNearTheEdges_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QPoint>("corner");
        QTest::newRow("(200, 100)") << QPoint(200, 100) << QPoint(185, 85);
        QTest::newRow("held at the left edge") << QPoint(15, 200) << QPoint(1, 185);
        QTest::newRow("cut at the top") << QPoint(200, 3) << QPoint(185, -12);
    }
    void sightNearTheEdges()
    {
        QFETCH(QPoint, at);
        QFETCH(QPoint, corner);
        QVERIFY(walk(*form, at));
        QVERIFY(sightShown(*form));
        QCOMPARE(form->ImgMirino->pos(), corner);
    }
};

QTEST_MAIN(TestWalkWindow)
#include "tst_walkwindow.moc"
