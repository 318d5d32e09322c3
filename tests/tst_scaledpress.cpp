// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Presses on the outermost screen pixels of the left picture, on a display
// scaled by QT_SCALE_FACTOR (CTest runs this program once per factor, and it
// takes the factor as the program does: see app/scalefactor.h). The
// presses go in as the window system delivers them, at whole screen pixels,
// so Qt sees window positions of screen / factor: fractions wherever the
// factor is not whole. Every screen pixel that lies on the drawing area
// selects its point and walks; the screen pixels just beyond it, on the
// canvas's border or on the right canvas's, do nothing.
#include "app/canvas.h"
#include "app/form1.h"
#include "app/layout.h"
#include "app/scalefactor.h"
#include "explorer/rules.h"
#include "tests/support/windowtest.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWindow>

#include <cmath>

using namespace mandel;
using namespace mandel::test;

namespace {

// The first screen pixel whose top-left corner lies at or after window
// position `edge`.
int firstScreenPixel(double edge, double scale) { return static_cast<int>(std::ceil(edge * scale)); }

enum class Edge { First, Last, Before, After };

// A screen column (or row) at one of the drawing area's edges along an axis
// that starts at window position `start` and has `length` pixels.
int screenPixel(Edge edge, int start, int length, double scale)
{
    const int first = firstScreenPixel(start, scale);
    const int beyond = firstScreenPixel(start + length, scale);
    switch (edge) {
    case Edge::First:
        return first;
    case Edge::Last:
        return beyond - 1;
    case Edge::Before:
        return first - 1;
    case Edge::After:
        return beyond;
    }
    return first;
}

} // namespace

class TestScaledPress : public QObject
{
    Q_OBJECT

    std::unique_ptr<Form1> form;
    double scale = 1.0;

    // A press and release of the left button at a screen pixel of the
    // window, delivered through the window system.
    void clickScreenPixel(QPoint screen)
    {
        QWindow *window = form->windowHandle();
        const QPointF at = QPointF(screen) / scale;
        const QPointF global = window->mapToGlobal(at);
        qt_handleMouseEvent(window, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {},
                            1);
        qt_handleMouseEvent(window, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {},
                            2);
    }

private slots:
    void initTestCase()
    {
        scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
        QVERIFY(scale > 0.0);
    }

    void init()
    {
        form = std::make_unique<Form1>(pictures(), 0.0);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->devicePixelRatioF(), scale);
    }
    void cleanup() { form.reset(); }

    void outermostPixels_data()
    {
        QTest::addColumn<Edge>("column");
        QTest::addColumn<Edge>("row");
        QTest::addColumn<bool>("selects");
        QTest::newRow("top-left corner") << Edge::First << Edge::First << true;
        QTest::newRow("top-right corner") << Edge::Last << Edge::First << true;
        QTest::newRow("bottom-left corner") << Edge::First << Edge::Last << true;
        QTest::newRow("bottom-right corner") << Edge::Last << Edge::Last << true;
        QTest::newRow("left border") << Edge::Before << Edge::First << false;
        QTest::newRow("top border") << Edge::First << Edge::Before << false;
        QTest::newRow("bottom border") << Edge::Last << Edge::After << false;
        QTest::newRow("right canvas's border") << Edge::After << Edge::Last << false;
    }
    void outermostPixels()
    {
        QFETCH(Edge, column);
        QFETCH(Edge, row);
        QFETCH(bool, selects);
        const QRect area = layout::Picture1Area;
        const QPoint screen(screenPixel(column, area.x(), area.width(), scale),
                            screenPixel(row, area.y(), area.height(), scale));
        clickScreenPixel(screen);

        const ExplorerState &state = form->explorerState();
        if (!selects) {
            QCOMPARE(state.clickX, 0.0f);
            QCOMPARE(state.cReal, 0.0f);
            QCOMPARE(state.cImag, 0.0f);
            QVERIFY(form->Lbltappe->text().isEmpty());
            return;
        }
        // The position as the window system gave it, in drawing-area pixels.
        const double x = screen.x() / scale - area.x();
        const double y = screen.y() / scale - area.y();
        QVERIFY2(x >= 0.0 && x < area.width() && y >= 0.0 && y < area.height(),
                 "the table's pixel is off the area");
        QCOMPARE(state.clickX, static_cast<float>(x));
        QCOMPARE(state.clickY, toInt16(static_cast<float>(y)));
        const PlanePoint c = pressToPlane(static_cast<float>(x), static_cast<float>(y), 398.0f, 397.0f);
        QCOMPARE(state.cReal, c.re);
        QCOMPARE(state.cImag, c.im);
        // The release completed a click: a walk started and set the counter.
        QVERIFY(!form->Lbltappe->text().isEmpty());
        QVERIFY(walksEnd(*form));
    }

    // A press on the drawing area released beyond it, or on the border and
    // released on the area, is no click.
    void releaseElsewhereIsNoClick_data()
    {
        QTest::addColumn<QPointF>("pressAt"); // window positions
        QTest::addColumn<QPointF>("releaseAt");
        QTest::addColumn<bool>("selects");
        const QRectF area(layout::Picture1Area);
        QTest::newRow("released on the border") << area.center() << QPointF(area.right() + 1.5, 200) << true;
        QTest::newRow("released on the help text") << area.center() << QPointF(100, 450) << true;
        QTest::newRow("pressed on the border") << QPointF(1, 200) << area.center() << false;
    }
    void releaseElsewhereIsNoClick()
    {
        QFETCH(QPointF, pressAt);
        QFETCH(QPointF, releaseAt);
        QFETCH(bool, selects);
        QWindow *window = form->windowHandle();
        qt_handleMouseEvent(window, pressAt, window->mapToGlobal(pressAt), Qt::LeftButton, Qt::LeftButton,
                            QEvent::MouseButtonPress, {}, 1);
        qt_handleMouseEvent(window, releaseAt, window->mapToGlobal(releaseAt), Qt::NoButton, Qt::LeftButton,
                            QEvent::MouseButtonRelease, {}, 2);
        QCOMPARE(form->explorerState().clickX != 0.0f, selects);
        QVERIFY(form->Lbltappe->text().isEmpty());
        QCOMPARE(form->walkDepth(), std::size_t(0));
    }
};

int main(int argc, char *argv[])
{
    mandel::keepScaleDrawable("tst_scaledpress");
    QApplication app(argc, argv);
    TestScaledPress test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_scaledpress.moc"
