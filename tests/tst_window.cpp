// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window as it opens: every control's place, size, colours, fonts and
// texts; how presses on the left canvas select a point; and that the
// canvases keep their drawing until they are restored.
#include "app/canvas.h"
#include "app/form1.h"
#include "app/sightimage.h"
#include "link/linklabel.h"
#include "pictures/setpictures.h"
#include "tests/support/windowtest.h"

#include <QLabel>
#include <QTest>
#include <QWindow>

#include <cstdlib>

using namespace mandel;
using namespace mandel::test;

namespace {

// Presses through the window system, so the event reaches whichever control
// lies under the pointer.
void pressAt(Form1 &form, QPoint at, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::mousePress(form.windowHandle(), button, modifiers, at);
    QTest::mouseRelease(form.windowHandle(), button, modifiers, at);
}

QWidget *widgetNamed(Form1 &form, const QString &name) { return form.findChild<QWidget *>(name); }

// The pixels of `area` in which blue text shows on the light background.
QRect blueInk(const QImage &image, const QRect &area)
{
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.rect().contains(x, y) && qBlue(image.pixel(x, y)) > qRed(image.pixel(x, y)) + 64)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

} // namespace

class TestWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<Form1> form;

private slots:
    void init()
    {
        form = std::make_unique<Form1>(pictures(), 0.0);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void windowLook()
    {
        QVERIFY(form->windowTitle().startsWith("Mandelbrot Vorbel - dal sito http"));
        QVERIFY(!form->windowTitle().endsWith('/'));
        QCOMPARE(form->size(), QSize(801, 532));
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(form->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(form->minimumSize() != form->maximumSize()); // a sizing border
        QVERIFY(!form->windowIcon().isNull());
        QCOMPARE(form->grab().toImage().pixel(790, 480), qRgb(224, 224, 224));
    }

    // Where the desktop offers maximizing all the same (Qt's own title bar
    // on Wayland), the window goes back to its normal state and size.
    void maximizingIsRefused()
    {
        const QRect normal = form->geometry();
        form->setWindowState(Qt::WindowMaximized);
        // QTest::qWaitFor rather than QTRY_VERIFY, whose expansion narrows a
        // count of milliseconds on Qt 6.8 (-Wconversion).
        QVERIFY(QTest::qWaitFor([&] { return !(form->windowState() & Qt::WindowMaximized); }));
        QVERIFY(QTest::qWaitFor([&] { return form->geometry() == normal; }));
        QVERIFY(form->isVisible());
    }

    // The sizes that window managers draw, and no larger ones, which the
    // desktop's icon theme holds; the 16-pixel one is the window icon
    // picture itself, the others the badge drawn at their size.
    void windowIconAtTheWindowManagersSizes()
    {
        const QIcon icon = form->windowIcon();
        QList<QSize> sizes;
        for (const int size : WindowIconSizes)
            sizes.append(QSize(size, size));
        QCOMPARE(icon.availableSizes(), sizes);
        for (const int size : WindowIconSizes)
            QCOMPARE(icon.pixmap(size).toImage().convertToFormat(QImage::Format_RGB32),
                     iconPicture(size).convertToFormat(QImage::Format_RGB32));
    }

    void controlRectangles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("Picture2") << "Picture2" << QRect(400, 0, 401, 400);
        QTest::newRow("Picture1") << "Picture1" << QRect(0, 0, 402, 401);
        QTest::newRow("Label5") << "Label5" << QRect(480, 440, 281, 73);
        QTest::newRow("Label4") << "Label4" << QRect(704, 408, 33, 25);
        QTest::newRow("Label3") << "Label3" << QRect(600, 408, 105, 25);
        QTest::newRow("Label2") << "Label2" << QRect(8, 416, 345, 113);
        QTest::newRow("Label1") << "Label1" << QRect(448, 408, 105, 25);
        QTest::newRow("Lbltappe") << "Lbltappe" << QRect(552, 408, 41, 25);
        QTest::newRow("ImgMirino, out of view") << "ImgMirino" << QRect(0, -80, 25, 25);
    }
    void controlRectangles()
    {
        QFETCH(QString, name);
        QFETCH(QRect, rect);
        QCOMPARE(widgetNamed(*form, name)->geometry(), rect);
    }

    void drawingAreas()
    {
        QCOMPARE(form->Picture1->drawingArea()->geometry(), QRect(2, 2, 398, 397));
        QCOMPARE(form->Picture2->drawingArea()->geometry(), QRect(2, 2, 397, 396));
        QCOMPARE(form->Picture1->scaleWidth(), 398.0f);
        QCOMPARE(form->Picture1->scaleHeight(), 397.0f);
        QCOMPARE(form->Picture2->scaleWidth(), 397.0f);
        QCOMPARE(form->Picture2->scaleHeight(), 396.0f);
    }

    // The two one-line labels take the size of their text, as a user sees
    // it: the whole line shows, as wide as the same line drawn with room to
    // spare, and the label ends where its ink ends. The caption ends where
    // it was designed to and the link starts where it was.
    void linkLineSizedToItsText()
    {
        const QImage window = form->grab().toImage();
        for (QLabel *label : {form->Label6, static_cast<QLabel *>(form->lblSito)}) {
            const QRect shown = blueInk(window, label->geometry().adjusted(-6, -4, 6, 4));
            QLabel roomy(label->text());
            roomy.setFont(label->font());
            roomy.setPalette(label->palette());
            roomy.resize(600, 40);
            const QRect free = blueInk(roomy.grab().toImage(), roomy.rect());
            QVERIFY2(!shown.isEmpty(), qPrintable(label->objectName()));
            // A line placed at another fraction of a pixel may smear into
            // one more column; a cut-off line loses a glyph or more.
            QCOMPARE(shown.height(), free.height());
            QVERIFY2(std::abs(shown.width() - free.width()) <= 1,
                     qPrintable(QStringLiteral("%1 vs %2").arg(shown.width()).arg(free.width())));
            QVERIFY(label->geometry().contains(shown));
            QVERIFY2(label->geometry().right() - shown.right() <= 2,
                     qPrintable(QString::number(label->geometry().right() - shown.right())));
            QCOMPARE(label->y(), 512);
        }
        QCOMPARE(form->Label6->geometry().right() + 1, 8 + 161);
        QCOMPARE(form->lblSito->x(), 186);
        QVERIFY(form->Label6->x() >= 0);
    }

    void stackingOrder_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QString>("front");
        QTest::newRow("overlap of the canvases") << QPoint(400, 200) << "Picture2";
        QTest::newRow("link over the help text") << QPoint(200, 518) << "lblSito";
        QTest::newRow("caption over the help text") << QPoint(150, 518) << "Label6";
        QTest::newRow("help text") << QPoint(100, 450) << "Label2";
    }
    void stackingOrder()
    {
        QFETCH(QPoint, at);
        QFETCH(QString, front);
        QWidget *hit = form->childAt(at);
        QWidget *control = widgetNamed(*form, front);
        QVERIFY(hit == control || control->isAncestorOf(hit));
    }

    void labelsAtStart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        const QColor buttonText = QApplication::palette().color(QPalette::ButtonText);
        QVERIFY(buttonText == Qt::black); // the usual light palette: the texts stay as the desktop has them
        QTest::newRow("Label6") << "Label6"
                                << "Tutte le informazioni sul sito" << QColor(0, 0, 255) << 11 << false;
        QTest::newRow("Label5") << "Label5"
                                << "Ad ogni numero tra 0 e 15 corrisponde un colore. Il colore del punto è "
                                   "quindi scelto in base al resto della divisione del numero di tappe per "
                                   "15. Se le tappe sono 100, il colore scelto è il nero."
                                << QColor(192, 64, 0) << 12 << true;
        QTest::newRow("Label3") << "Label3"
                                << "  COLORE:" << QColor(128, 0, 128) << 18 << true;
        QTest::newRow("Label2") << "Label2"
                                << "Il programma permette di capire meglio come si forma l'insieme di "
                                   "Mandelbrot. Cliccando con il mouse su un punto dell'insieme a sinistra, "
                                   "potrai seguirne il percorso nelle varie iterazioni. Al termine, si "
                                   "accenderà, con il colore appropriato, il punto corrispondente "
                                   "nell'insieme di destra."
                                << buttonText << 12 << true;
        QTest::newRow("Label1") << "Label1"
                                << "N° TAPPE:" << QColor(192, 64, 0) << 18 << true;
        QTest::newRow("Lbltappe") << "Lbltappe"
                                  << "" << buttonText << 18 << true;
    }
    void labelsAtStart()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        auto *label = qobject_cast<QLabel *>(widgetNamed(*form, name));
        QCOMPARE(label->text(), text);
        QCOMPARE(label->palette().color(QPalette::WindowText), colour);
        QCOMPARE(label->font().pixelSize(), pixelSize);
        QCOMPARE(label->font().bold(), bold);
        QVERIFY(!label->font().italic() && !label->font().underline());
    }

    // A dark desktop palette gives white button text, unreadable on the
    // window's light grey: the help text then turns black. On the counter's
    // brown either colour reads.
    void buttonTextStaysReadable_data()
    {
        QTest::addColumn<QColor>("buttonText");
        QTest::addColumn<QColor>("label2");
        QTest::addColumn<QColor>("lbltappe");
        QTest::newRow("light theme") << QColor(Qt::black) << QColor(Qt::black) << QColor(Qt::black);
        QTest::newRow("dark theme") << QColor(Qt::white) << QColor(Qt::black) << QColor(Qt::white);
        QTest::newRow("grey text") << QColor(128, 128, 128) << QColor(Qt::black) << QColor(Qt::white);
        QTest::newRow("dark blue text")
            << QColor(0, 0, 128) << QColor(0, 0, 128) << QColor(0, 0, 128); // 3.03:1 on the brown
    }
    void buttonTextStaysReadable()
    {
        QFETCH(QColor, buttonText);
        QFETCH(QColor, label2);
        QFETCH(QColor, lbltappe);
        const QPalette usual = QApplication::palette();
        QPalette themed = usual;
        themed.setColor(QPalette::ButtonText, buttonText);
        QApplication::setPalette(themed);
        Form1 themedForm(pictures(), 0.0);
        QApplication::setPalette(usual);
        QCOMPARE(themedForm.Label2->palette().color(QPalette::WindowText), label2);
        QCOMPARE(themedForm.Lbltappe->palette().color(QPalette::WindowText), lbltappe);
    }

    void linkAtStart()
    {
        QVERIFY(form->lblSito->text().startsWith(" http"));
        QCOMPARE(form->lblSito->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(!form->lblSito->font().bold());
        QCOMPARE(form->lblSito->font().pixelSize(), 11);
    }

    // What a user sees on the filled labels and in the window at start.
    void colouredAreasAtStart()
    {
        const QImage window = form->grab().toImage();
        QCOMPARE(window.pixel(720, 420), qRgb(0, 0, 0));    // the swatch, black
        QCOMPARE(window.pixel(572, 428), qRgb(192, 64, 0)); // the empty step counter
        QCOMPARE(window.pixel(3, 3), form->Picture1->surface().pixel(1, 1));
        QCOMPARE(window.pixel(404, 200), form->Picture2->surface().pixel(2, 198));
        // The sunken borders: dark on the top-left, light on the bottom-right.
        QVERIFY(qGray(window.pixel(552, 420)) < qGray(window.pixel(592, 420)));
        QVERIFY(qGray(window.pixel(100, 0)) < qGray(window.pixel(100, 400)));
    }

    void canvasesShowTheirPictures()
    {
        QCOMPARE(form->Picture1->surface(), pictures().colourSet.convertToFormat(QImage::Format_RGB32));
        QCOMPARE(form->Picture2->surface(), pictures().greySet.convertToFormat(QImage::Format_RGB32));
        QVERIFY(!form->ImgMirino->geometry().intersects(form->Picture2->drawingArea()->rect()));
    }

    // Every text fits its label in the label's own font, the longest count
    // included.
    void textsFit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        for (const char *name : {"Label1", "Label2", "Label3", "Label5"})
            QTest::newRow(name) << name << QString();
        QTest::newRow("Lbltappe, count") << "Lbltappe"
                                         << " 100";
        QTest::newRow("Lbltappe, no escape") << "Lbltappe"
                                             << "100";
    }
    void textsFit()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        auto *label = qobject_cast<QLabel *>(widgetNamed(*form, name));
        if (text.isEmpty())
            text = label->text();
        const QRect room = label->contentsRect();
        const QFontMetrics metrics(label->font());
        const QRect needed =
            metrics.boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
        QVERIFY2(needed.height() <= room.height(), qPrintable(QString::number(needed.height())));
        QVERIFY2(needed.width() <= room.width(), qPrintable(QString::number(needed.width())));
        if (label->height() <= 25) // the captions and the counter stay on one line
            QVERIFY(metrics.horizontalAdvance(text) <= room.width());
    }

    // The longest count is drawn wholly inside the counter's border, from its
    // top-left corner.
    void countShowsInsideTheCounter()
    {
        form->Lbltappe->setText(QStringLiteral(" 100"));
        const QImage shown = form->Lbltappe->grab().toImage();
        const QRect inside = form->Lbltappe->contentsRect();
        QRect ink;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if (qGray(shown.pixel(x, y)) < 40)
                    ink |= QRect(x, y, 1, 1);
        QVERIFY(!ink.isEmpty());
        QVERIFY2(ink.bottom() < inside.bottom(), qPrintable(QString::number(ink.bottom())));
        QVERIFY2(ink.right() < inside.right(), qPrintable(QString::number(ink.right())));
        QVERIFY(ink.top() - inside.top() <= QFontMetrics(form->Lbltappe->font()).ascent());
    }

    // Any button, with or without modifier keys, selects the same point and
    // marks the same pixel in the drawing colour.
    void pressSelects_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("left") << Qt::LeftButton << Qt::KeyboardModifiers();
        QTest::newRow("right") << Qt::RightButton << Qt::KeyboardModifiers();
        QTest::newRow("middle") << Qt::MiddleButton << Qt::KeyboardModifiers();
        QTest::newRow("shift") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("ctrl+alt") << Qt::LeftButton << (Qt::ControlModifier | Qt::AltModifier);
    }
    void pressSelects()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QTest::mousePress(form->windowHandle(), button, modifiers, QPoint(2 + 120, 2 + 250));
        const ExplorerState &s = form->explorerState();
        QCOMPARE(s.clickX, 120.0f);
        QCOMPARE(s.clickY, std::int16_t(250));
        QVERIFY(s.cReal == -0.79396987f);
        QVERIFY(s.cImag == -0.518891692f);
        const QRgb drawing = form->Picture1->drawColour().rgb();
        QCOMPARE(form->Picture1->surface().pixel(120, 250), drawing);
        QCOMPARE(form->grab().toImage().pixel(122, 252), drawing);
        QTest::mouseRelease(form->windowHandle(), button, modifiers, QPoint(2 + 120, 2 + 250));
    }

    void pressCorners_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<float>("re");
        QTest::addColumn<float>("im");
        QTest::newRow("top-left") << QPoint(0, 0) << -2.0f << 2.0f;
        QTest::newRow("bottom-right") << QPoint(397, 396) << 1.9899497f << -1.98992443f;
    }
    void pressCorners()
    {
        QFETCH(QPoint, at);
        QFETCH(float, re);
        QFETCH(float, im);
        QTest::mousePress(form->windowHandle(), Qt::LeftButton, {}, at + QPoint(2, 2));
        QCOMPARE(form->explorerState().clickX, static_cast<float>(at.x()));
        QCOMPARE(form->explorerState().clickY, static_cast<std::int16_t>(at.y()));
        QVERIFY(form->explorerState().cReal == re);
        QVERIFY(form->explorerState().cImag == im);
        QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, {}, at + QPoint(2, 2));
    }

    // Presses that land anywhere but the left drawing area select nothing.
    void pressesElsewhereSelectNothing_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::newRow("left canvas border") << QPoint(1, 1);
        QTest::newRow("right canvas") << QPoint(600, 200);
        QTest::newRow("help text") << QPoint(100, 450);
        QTest::newRow("swatch") << QPoint(720, 420);
        QTest::newRow("bare background") << QPoint(790, 480);
    }
    void pressesElsewhereSelectNothing()
    {
        QFETCH(QPoint, at);
        const QImage before = form->Picture1->surface();
        pressAt(*form, at);
        QCOMPARE(form->explorerState().clickX, 0.0f);
        QCOMPARE(form->explorerState().cReal, 0.0f);
        QCOMPARE(form->explorerState().cImag, 0.0f);
        QCOMPARE(form->Picture1->surface(), before);
    }

    void repaintKeepsTheDrawingAndRestoreRemovesIt()
    {
        Canvas *canvas = form->Picture2;
        canvas->setDrawColour(QColor(255, 0, 0));
        canvas->drawCircle(100, 100, 1);
        canvas->drawPixel(100, 100, QColor(0, 255, 0));
        canvas->drawLine(10, 300, 390, 300, QColor(0, 0, 255));
        form->hide();
        form->showMinimized();
        form->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->repaint();
        QImage shown = form->grab().toImage();
        QCOMPARE(shown.pixel(402 + 100, 2 + 100), qRgb(0, 255, 0));
        QCOMPARE(shown.pixel(402 + 101, 2 + 100), qRgb(255, 0, 0));
        QCOMPARE(shown.pixel(402 + 200, 2 + 300), qRgb(0, 0, 255));

        canvas->restore();
        QCOMPARE(canvas->surface(), pictures().greySet.convertToFormat(QImage::Format_RGB32));
        shown = form->grab().toImage();
        QCOMPARE(shown.pixel(402 + 100, 2 + 100), pictures().greySet.pixel(100, 100));
    }

    // Drawing outside the drawing area is clipped, not an error.
    void drawingOutsideIsClipped()
    {
        Canvas *canvas = form->Picture1;
        canvas->drawPixel(-3, 500, QColor(255, 0, 0));
        canvas->drawPixel(398, 0, QColor(255, 0, 0));
        canvas->drawLine(-500, 100, 900, 100, QColor(0, 255, 0));
        canvas->drawCircle(789, 196, 1);
        QCOMPARE(canvas->surface().pixel(0, 100), qRgb(0, 255, 0));
        QCOMPARE(canvas->surface().pixel(397, 100), qRgb(0, 255, 0));
        QCOMPARE(canvas->surface().size(), QSize(398, 397));
    }
};

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
