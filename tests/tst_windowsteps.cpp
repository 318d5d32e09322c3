// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window as a user sees it through a walk, one step at a time, and the
// site link, checked without QtTest's waits (qWait, QTRY_*,
// qWaitForWindowExposed), so that the same checks run in the browser's page
// (tests/web/). There those waits never give the page back to the browser,
// whose callbacks alone run Qt's timers and expose a window: a timer never
// fires inside them. The walk's pause is zero here, so that each step is a
// call the window posts to itself, and one pass over the posted events runs
// it. The one wait, for a walk paced by the window's own timer, is an event
// loop, which the page suspends until the browser's timer wakes it.
#include "app/canvas.h"
#include "app/config.h"
#include "app/form1.h"
#include "app/sightimage.h"
#include "link/linklabel.h"
#include "link/sitelink.h"
#include "pictures/setpictures.h"
#include "tests/support/pagerecorder.h"
#include "tests/support/windowtest.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QTest>
#include <QUrl>
#include <QWindow>

using namespace mandel;
using namespace mandel::test;

namespace {

// More passes than the longest walk has steps and counts.
constexpr int MostPasses = 1000;

// What the counter and the swatch show together, as one line: the
// counter's text in quotes and the swatch's colour.
QString shownAs(const QString &text, QRgb swatch)
{
    return QStringLiteral("\"%1\" #%2").arg(text).arg(swatch & 0xffffffu, 6, 16, QChar(u'0'));
}

// The steps of a walk as (counter's text, index in Palette16 of the
// swatch's colour).
QStringList shownAlong(std::initializer_list<std::pair<const char *, int>> steps)
{
    QStringList shown;
    for (const auto &[text, colour] : steps)
        shown.append(shownAs(QString::fromLatin1(text), toQRgb(Palette16[static_cast<std::size_t>(colour)])));
    return shown;
}

} // namespace

class TestWindowSteps : public QObject
{
    Q_OBJECT

    std::unique_ptr<Form1> form;
    PageRecorder recorder;

    static QPoint onPicture1(QPoint at) { return at + QPoint(2, 2); }

    // What the swatch shows inside its border.
    QRgb swatch() const
    {
        const QRect inside = form->Label4->contentsRect();
        return form->Label4->grab().toImage().pixel(inside.center());
    }

    QString shown() const { return shownAs(form->Lbltappe->text(), swatch()); }

    // A click on the left picture, then the walks run pass by pass to their
    // end, or until the counter shows `until`: what the counter and the
    // swatch showed, each time either changed.
    QStringList walk(QPoint at, const QString &until = {})
    {
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, onPicture1(at));
        QStringList seen{shown()};
        for (int pass = 0; pass < MostPasses && form->walkDepth() > 0; ++pass) {
            if (form->Lbltappe->text() == until)
                break;
            QCoreApplication::sendPostedEvents();
            if (shown() != seen.back())
                seen.append(shown());
        }
        return seen;
    }

    bool linkHighlighted() const
    {
        const QColor colour = form->lblSito->palette().color(QPalette::WindowText);
        const bool bold = form->lblSito->font().bold();
        if (colour == HighlightedLinkLook.colour && bold)
            return true;
        if (colour == NormalLinkLook.colour && !bold)
            return false;
        qFatal("the link has a mixed look");
    }

    QPoint onLink() const { return form->lblSito->geometry().center(); }

private slots:
    void initTestCase()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
    }
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    void init()
    {
        recorder.opened.clear();
        form = std::make_unique<Form1>(pictures(), 0.0);
        form->show();
        QCoreApplication::sendPostedEvents();
    }
    void cleanup() { form.reset(); }

    // The counter's exact text and the swatch's colour at each step, in
    // order, from what the click itself shows: a count keeps its leading
    // space, an escape at once shows none.
    void eachStepShowsItsCountAndColour_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("escapes at once") << QPoint(0, 0) << shownAlong({{"1", 2}});
        QTest::newRow("escapes at its 5th point")
            << QPoint(100, 150) << shownAlong({{" 2", 3}, {" 3", 4}, {" 4", 5}, {" 5", 6}});
        QTest::newRow("escapes at its 2nd point") << QPoint(397, 198) << shownAlong({{" 2", 3}});
    }
    void eachStepShowsItsCountAndColour()
    {
        QFETCH(QPoint, at);
        QFETCH(QStringList, steps);
        QCOMPARE(walk(at), steps);
    }

    // A walk that never escapes counts to 100 with the leading space, which
    // its end takes away, and ends black.
    void aWalkWithoutEscapeCountsToAHundred()
    {
        const QStringList seen = walk({199, 198});
        QCOMPARE(seen.size(), 100);
        QCOMPARE(seen.mid(0, 3), shownAlong({{" 2", 3}, {" 3", 4}, {" 4", 5}}));
        QCOMPARE(seen.mid(12, 3), shownAlong({{" 14", 15}, {" 15", 1}, {" 16", 2}}));
        QCOMPARE(seen.mid(97), shownAlong({{" 99", 10}, {" 100", 11}, {"100", 0}}));
    }

    // A click while the counter shows 5 runs a whole walk over the first
    // one (its count, 2), which then puts its own count back and goes on,
    // and, as the press changed c, escapes at its 7th point and lights the
    // new point.
    void aClickDuringAWalkNestsOne()
    {
        QStringList seen = walk({199, 198}, QStringLiteral(" 5"));
        QCOMPARE(seen.back(), shownAlong({{" 5", 6}})[0]);
        seen = walk({396, 198});
        QCOMPARE(seen, shownAlong({{" 2", 3}, {" 5", 6}, {" 6", 7}, {" 7", 8}}));
        QCOMPARE(form->Picture2->surface().pixel(396, 198), toQRgb(Palette16[8]));
        QCOMPARE(form->ImgMirino->pos(), QPoint(381, 183));
    }

    // A walk paced by the window's timer, with a pause, reaches the same end.
    void aWalkPacedByTheTimerEndsTheSame()
    {
        Form1 paced(pictures(), 0.01);
        paced.show();
        QTest::mouseClick(paced.windowHandle(), Qt::LeftButton, {}, onPicture1({100, 150}));
        QCOMPARE(paced.Lbltappe->text(), QString(" 2"));
        QVERIFY(walksEnd(paced));
        QCOMPARE(paced.Lbltappe->text(), QString(" 5"));
        QCOMPARE(paced.Picture2->surface().pixel(100, 150), toQRgb(Palette16[6]));
        QCOMPARE(paced.ImgMirino->pos(), QPoint(85, 135));
    }

    // At the end the sight sits 15 pixels left of and above the point on the
    // right picture, which shows the point in the count's colour through the
    // sight's window, on screen.
    void theSightMarksThePointOnTheRightPicture_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("colour");
        QTest::addColumn<QPoint>("corner");
        QTest::newRow("escaped") << QPoint(100, 150) << 6 << QPoint(85, 135);
        QTest::newRow("no escape") << QPoint(199, 198) << 0 << QPoint(184, 183);
        QTest::newRow("held at the left edge") << QPoint(15, 200) << 9 << QPoint(1, 185);
    }
    void theSightMarksThePointOnTheRightPicture()
    {
        QFETCH(QPoint, at);
        QFETCH(int, colour);
        QFETCH(QPoint, corner);
        walk(at);
        QCOMPARE(form->walkDepth(), std::size_t(0));
        const QRgb expected = toQRgb(Palette16[static_cast<std::size_t>(colour)]);
        QVERIFY(form->ImgMirino->isVisible());
        QCOMPARE(form->ImgMirino->pos(), corner);
        QCOMPARE(form->Picture2->surface().pixel(at), expected);
        QCOMPARE(form->grab().toImage().pixel(QPoint(402, 2) + at), expected);
    }

    // The link's text, its two looks as the pointer moves, and a click that
    // asks once for the site's page.
    void theLinkShowsTheSiteAndOpensItsPage()
    {
        QCOMPARE(form->lblSito->text(), QStringLiteral(" ") + QLatin1String(siteAddress));
        QVERIFY(!linkHighlighted());
        QTest::mouseMove(form->windowHandle(), onLink());
        QVERIFY(linkHighlighted());
        QTest::mouseMove(form->windowHandle(), QPoint(790, 480));
        QVERIFY(!linkHighlighted());
        QVERIFY(recorder.opened.isEmpty());
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, onLink());
        const QUrl page(QLatin1String(siteAddress) + QStringLiteral("/FRATTALI/Mand.htm"));
        QCOMPARE(recorder.opened, QList<QUrl>{page});
    }

    // Assistive technology sees a link to the page, and pressing it asks
    // for the page as a click does.
    void screenReadersCanFollowTheLink()
    {
        QAccessibleInterface *link = QAccessible::queryAccessibleInterface(form->lblSito);
        QCOMPARE(link->role(), QAccessible::Link);
        QCOMPARE(link->text(QAccessible::Name), QString("Collegamento al sito"));
        const QUrl page(QLatin1String(siteAddress) + QStringLiteral("/FRATTALI/Mand.htm"));
        QCOMPARE(link->text(QAccessible::Value), page.toString());
        QAccessibleActionInterface *actions = link->actionInterface();
        QVERIFY(actions);
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(recorder.opened, QList<QUrl>{page});
    }

    void aPressReleasedOffTheLinkOpensNothing()
    {
        QTest::mousePress(form->windowHandle(), Qt::LeftButton, {}, onLink());
        QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, {}, QPoint(790, 480));
        QVERIFY(recorder.opened.isEmpty());
    }
};

QTEST_MAIN(TestWindowSteps)
#include "tst_windowsteps.moc"
