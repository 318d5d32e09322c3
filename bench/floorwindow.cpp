// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The floor for the program's start-up and for what its walks cost: a plain
// Qt Widgets window that shows what the program shows and draws what a walk
// draws, the naive way. Its texts are ordinary QLabels in the program's faces,
// sizes and places; its two pictures are the reference patterns (no set to
// compute), each in a widget that paints its image. A press on the left
// picture walks the orbit of the pressed point as the program does: a red
// circle and a line each step, one step every 0.2 s on one repeating timer,
// the count and the swatch set with every step, and the outcome lit on the
// right picture after the last one.
//
// The image transport is Qt's, whatever the environment chooses; the
// benchmark runs the window as Qt chooses and with shared-memory images off.
#include "app/look.h"
#include "bench/reference.h"
#include "explorer/rules.h"
#include "explorer/walk.h"
#include "facts.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace {

using namespace mandel;

constexpr int StepMilliseconds = mandel::facts::StepPauseMilliseconds;

QColor toQColor(Rgb c) { return {c.red, c.green, c.blue}; }

// The touched pixels of a one-pixel outline around `shape`.
QRect touched(const QRectF &shape) { return shape.normalized().adjusted(-2, -2, 2, 2).toAlignedRect(); }

// Holds two images: m_picture stays as it was given, and m_image is the one drawn on and shown.
// Each drawing method changes m_image at once and asks for a repaint of just the touched
// rectangle, which paintEvent() copies later from the event loop.
class Picture : public QWidget
{
public:
    // m_image starts as a copy of m_picture, so m_picture must stay declared before it. The two
    // share their pixels until the first drawing separates them.
    Picture(const QImage &image, QRect geometry, QWidget *parent)
        : QWidget(parent), m_picture(image.convertToFormat(QImage::Format_RGB32)), m_image(m_picture)
    {
        // paintEvent() covers what it is asked for with the image, so Qt need not clear the
        // background first. This relies on the image filling the widget.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(geometry);
    }

    std::function<void(QPointF)> pressed;

    void restore()
    {
        // A deep copy, so drawing on it leaves m_picture clean for the next walk.
        m_image = m_picture.copy();
        update();
    }
    void circle(CircleShape c, const QColor &colour)
    {
        QPainter painter(&m_image);
        painter.setPen(QPen(colour, 1));
        painter.drawEllipse(QPointF(c.centreX, c.centreY), c.radius, c.radius);
        // For centre (100, 50) and radius 3 the outline spans 97 to 103 across, and the repaint 95
        // to 105, which leaves room for the pen and its rounding. update() only schedules the
        // painting, so the painter has finished with m_image by then.
        update(touched({c.centreX - c.radius, c.centreY - c.radius, 2 * c.radius, 2 * c.radius}));
    }
    void line(PixelPoint from, PixelPoint to, const QColor &colour)
    {
        QPainter painter(&m_image);
        painter.setPen(QPen(colour, 1));
        painter.drawLine(QPointF(from.x, from.y), QPointF(to.x, to.y));
        // The end may lie left of or above the start, which gives a negative size. From (100, 50)
        // to (80, 60), touched() first turns it into 80 to 100 across, then widens that to 78 to
        // 102.
        update(touched(QRectF(QPointF(from.x, from.y), QPointF(to.x, to.y))));
    }
    void pixel(PixelPoint at, const QColor &colour)
    {
        // The cast drops the fraction, so 12.7 becomes 12. setPixel() needs a position inside the
        // image, hence the check that follows.
        const QPoint p(static_cast<int>(at.x), static_cast<int>(at.y));
        if (!m_image.rect().contains(p))
            return;
        m_image.setPixel(p, colour.rgb());
        update(QRect(p, QSize(1, 1)));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        // Source and target are the same rectangle, so the image is neither moved nor scaled and
        // only the exposed part is copied.
        painter.drawImage(event->rect(), m_image, event->rect());
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Calling an empty std::function throws. The right picture has no handler, so a press on
        // it does nothing.
        if (pressed)
            pressed(event->position());
    }

private:
    QImage m_picture;
    QImage m_image;
};

// The size is in pixels, so the text does not grow or shrink with the display's dots per inch.
QFont face(const char *family, int pixelSize, bool bold)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferMatch);
    return font;
}

// The parent owns the label. Its text colour goes into a palette of its own, and fill() later
// changes only the background there.
QLabel *label(QWidget *parent, const QString &text, QRect geometry, const QColor &colour)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setGeometry(geometry);
    QPalette colours = l->palette();
    colours.setColor(QPalette::WindowText, colour);
    l->setPalette(colours);
    return l;
}

// Called again at every step for the swatch. The colour is painted only because the label fills
// its own background, and each change goes through the whole palette, which is part of the naive
// cost being measured.
void fill(QLabel *l, const QColor &colour)
{
    QPalette colours = l->palette();
    colours.setColor(QPalette::Window, colour);
    l->setPalette(colours);
    l->setAutoFillBackground(true);
}

QString italian(const char *utf8) { return QString::fromUtf8(utf8); }

void sunken(QLabel *l)
{
    // A framed QLabel with the default indent moves its text in by half the width of an "x". Zero
    // makes the text start right inside the border.
    l->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    l->setIndent(0);
}

class FloorWindow : public QWidget
{
public:
    FloorWindow()
    {
        using namespace bench;
        namespace look = mandel::look;
        setWindowTitle(QLatin1String(ReferenceTitle));
        QPalette colours = palette();
        colours.setColor(QPalette::Window, QColor(look::WindowBackground));
        setPalette(colours);
        setAutoFillBackground(true);
        setFont(face(look::WindowFace, look::WindowFontPixels, true));
        resize(ClientSize);

        m_left = new Picture(referenceColourPicture(), Picture1Area, this);
        m_right = new Picture(referenceGreyPicture(), Picture2Area, this);
        m_left->pressed = [this](QPointF at) { startWalk(at); };

        const QColor blue(look::LinkBlue), brown(look::CaptionBrown), purple(look::CaptionPurple);
        auto *caption = label(this, italian(mandel::facts::SiteCaption), Label6Rect, blue);
        caption->setFont(face(look::WideFace, look::LinkFontPixels, false));
        auto *link =
            label(this, QStringLiteral(" https://www.example.org"), QRect(LinkTopLeft, QSize(133, 13)), blue);
        link->setFont(face(look::WideFace, look::LinkFontPixels, false));
        auto *rule = label(this, italian(mandel::facts::ColourRuleText), Label5Rect, brown);
        rule->setFont(face(look::GrotesqueFace, look::RuleFontPixels, true));
        m_swatch = label(this, QString(), Label4Rect, Qt::black);
        fill(m_swatch, QColor(look::SwatchAtStart));
        sunken(m_swatch);
        label(this, italian(mandel::facts::ColourCaption), Label3Rect, purple);
        auto *help = label(this, italian(mandel::facts::HelpText), Label2Rect, Qt::black);
        help->setFont(face(look::WideFace, look::HelpFontPixels, true));
        label(this, italian(mandel::facts::StepsCaption), Label1Rect, brown);
        m_count = label(this, QString(), LbltappeRect, Qt::black);
        fill(m_count, brown);
        sunken(m_count);

        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(StepMilliseconds);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }

private:
    // Hides QWidget::height() within this class: the plain name means the left picture's height,
    // as a float for the rules' functions, and not the window's.
    float height() const { return static_cast<float>(m_left->QWidget::height()); }

    void startWalk(QPointF at)
    {
        const float x = static_cast<float>(at.x()), y = static_cast<float>(at.y());
        m_state = selectPoint(x, y, static_cast<float>(m_left->width()), height());
        // Clears the marks of the walk before, even one still running. The right picture is not
        // restored, so outcomes gather there from walk to walk.
        m_left->restore();
        m_left->circle(escapeCircle(static_cast<float>(m_left->width()), height()), Qt::black);
        // Must be set before the first planeToPixel(), here and in step().
        m_unit = plotUnit(height());
        // The first point is one orbit step from the origin. It gets a circle but no line, as
        // there is no earlier point to join it to.
        m_newest = orbitStep(0.0f, 0.0f, m_state.cReal, m_state.cImag);
        const PixelPoint first = planeToPixel(m_newest.x, m_newest.y, m_unit, height());
        m_left->circle({first.x, first.y, PointRadius}, toQColor(PointColour));
        m_stepCount = 1;
        m_count->setText(QString::fromStdString(countText(0)));
        // The first step comes with the press itself, so two points and a line appear at once and
        // the third point one interval later.
        step();
        // Starting a running timer restarts it, so a press in the middle of a walk still gets a
        // full interval before its next step.
        m_timer.start();
    }

    void step()
    {
        // Kept because the next line overwrites m_newest, while the line needs both ends.
        const OrbitStep previous = m_newest;
        m_newest = orbitStep(previous.x, previous.y, m_state.cReal, m_state.cImag);
        const PixelPoint from = planeToPixel(previous.x, previous.y, m_unit, height());
        const PixelPoint to = planeToPixel(m_newest.x, m_newest.y, m_unit, height());
        m_left->circle({to.x, to.y, PointRadius}, toQColor(PointColour));
        // The line takes its colour from the count before it goes up, the text and the swatch from
        // the count after. In a walk's first step that is stepColour(1), then countText(2) and
        // escapeIndex(2).
        m_left->line(from, to, toQColor(stepColour(m_stepCount)));
        ++m_stepCount;
        m_count->setText(QString::fromStdString(countText(m_stepCount)));
        fill(m_swatch, toQColor(Palette16[static_cast<std::size_t>(escapeIndex(m_stepCount))]));
    }

    void tick()
    {
        // Looks at the point drawn last time, before any new one. An escaping point is therefore
        // shown for one interval before the outcome appears, and as startWalk() does not test,
        // even a walk that escapes at once shows two points.
        const bool escaped = m_newest.r >= 4.0f;
        if (!escaped && m_stepCount < MaxPoints) {
            step();
            return;
        }
        m_timer.stop();
        const QColor colour = toQColor(countColour(m_stepCount, escaped));
        // The outcome marks the pressed point, not the orbit's last one, at the same coordinates
        // in the right picture.
        const PixelPoint at{m_state.clickX, static_cast<float>(m_state.clickY)};
        m_right->circle({at.x, at.y, PointRadius}, colour);
        m_right->pixel(at, colour);
        // After an escape the count and swatch from the last step stand. A walk that ran to
        // MaxPoints gets the outcome's colour and the plain number instead.
        if (!escaped) {
            fill(m_swatch, colour);
            m_count->setText(QString::number(MaxPoints));
        }
    }

    // The pictures and labels belong to the window as their Qt parent, so these pointers are never
    // deleted here.
    Picture *m_left = nullptr;
    Picture *m_right = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_swatch = nullptr;
    QTimer m_timer;
    ExplorerState m_state;
    float m_unit = 0.0f;
    OrbitStep m_newest;
    // The number of orbit points drawn so far: 1 after the first circle, and one more with each
    // step().
    std::int16_t m_stepCount = 1;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Declared after the application so that it is destroyed first, as widgets must not outlive
    // QApplication.
    FloorWindow window;
    window.show();
    return QApplication::exec();
}
