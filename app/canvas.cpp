// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/canvas.h"

#include "app/layout.h"
#include "app/pointer.h"
#include "explorer/rules.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <utility>

namespace mandel {

namespace {
int toPixel(float v) { return static_cast<int>(roundHalfEven(v)); }

// The pixels that a one-pixel pen can touch when it draws the outline of
// `shape`, with a pixel to spare for the rasteriser's rounding.
QRect touched(const QRectF &shape) { return shape.normalized().adjusted(-2, -2, 2, 2).toAlignedRect(); }
} // namespace

// The drawing area only paints. Mouse events go to the canvas, which judges
// them by their exact position (see canvasAt).
class Canvas::Area : public QWidget
{
public:
    explicit Area(Canvas *canvas) : QWidget(canvas), m_canvas(canvas)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // The whole surface, clipped to the part to repaint: at a fractional
    // scale the toolkit maps a part drawn on its own onto screen pixels a
    // little differently from the same part of the whole. (It repaints parts
    // of its own accord too, under the sight.)
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), m_canvas->m_surface);
    }

private:
    Canvas *m_canvas;
};

namespace {

// The canvas among `any` and its siblings whose drawing area holds a position
// in the window's coordinates. Qt gives a mouse event to the widget under the
// position rounded to a whole pixel; on a display scaled by 1.25, 1.5 or 2
// that is the canvas's border for the area's outermost screen pixels, or the
// border of the right canvas, which overlaps the left one's, for its last
// column. The exact position is what counts.
Canvas *canvasAt(Canvas *any, QPointF inWindow)
{
    if (any->holds(inWindow))
        return any;
    for (Canvas *sibling : any->parentWidget()->findChildren<Canvas *>(Qt::FindDirectChildrenOnly)) {
        if (sibling->isVisible() && sibling->holds(inWindow))
            return sibling;
    }
    return nullptr;
}

} // namespace

Canvas::Canvas(const QImage &picture, const QColor &background, QWidget *parent)
    : QFrame(parent),
      m_picture(picture.convertToFormat(QImage::Format_RGB32)),
      // Memory of its own from the start, which the start can check.
      m_surface(m_picture.copy()),
      m_drawColour(palette().color(QPalette::ButtonText)),
      m_area(new Area(this))
{
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    // Presses on the border are the canvas's too: they select nothing.
    setAttribute(Qt::WA_NoMousePropagation);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, background);
    setPalette(colours);
    setAutoFillBackground(true);
    m_area->setGeometry(layout::CanvasBorder, layout::CanvasBorder, m_picture.width(), m_picture.height());
    setFixedSize(m_picture.width() + 2 * layout::CanvasBorder, m_picture.height() + 2 * layout::CanvasBorder);
}

QWidget *Canvas::drawingArea() const { return m_area; }

QPointF Canvas::toArea(QPointF inWindow) const { return m_area->mapFrom(window(), inWindow); }

bool Canvas::holds(QPointF inWindow) const { return covers(m_area, inWindow); }

void Canvas::mousePressEvent(QMouseEvent *event)
{
    const QPointF inWindow = positionInWindow(event);
    m_pressTaker = canvasAt(this, inWindow);
    if (m_pressTaker) {
        const QPointF at = m_pressTaker->toArea(inWindow);
        emit m_pressTaker->mouseDown(static_cast<float>(at.x()), static_cast<float>(at.y()));
    }
}

void Canvas::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointer<Canvas> taker = std::exchange(m_pressTaker, nullptr);
    if (taker && taker->holds(positionInWindow(event)))
        emit taker->click();
}

float Canvas::scaleWidth() const { return static_cast<float>(m_area->width()); }

float Canvas::scaleHeight() const { return static_cast<float>(m_area->height()); }

void Canvas::drawCircle(float centreX, float centreY, float radius)
{
    QPainter painter(&m_surface);
    painter.setPen(QPen(m_drawColour, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(centreX, centreY), radius, radius);
    updateArea(touched({centreX - radius, centreY - radius, 2 * radius, 2 * radius}));
}

void Canvas::drawPixel(float x, float y) { drawPixel(x, y, m_drawColour); }

void Canvas::drawPixel(float x, float y, const QColor &colour)
{
    const QPoint at(toPixel(x), toPixel(y));
    if (!m_surface.rect().contains(at))
        return;
    m_surface.setPixel(at, colour.rgb());
    updateArea(QRect(at, QSize(1, 1)));
}

void Canvas::drawLine(float x1, float y1, float x2, float y2, const QColor &colour)
{
    QPainter painter(&m_surface);
    painter.setPen(QPen(colour, 1));
    painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    updateArea(touched(QRectF(QPointF(x1, y1), QPointF(x2, y2))));
}

// Where a drawing-area pixel is a whole number of screen pixels, the part that
// changed is repainted alone. At a fractional scale the area's pixels fall
// across screen pixels, and the toolkit places a part painted alone a screen
// pixel off from the same part of a whole repaint; there the whole area is
// repainted, so that the screen always shows what a full repaint shows.
void Canvas::updateArea(const QRect &changed)
{
    const qreal scale = m_area->devicePixelRatioF();
    if (scale == std::floor(scale))
        m_area->update(changed);
    else
        m_area->update();
}

// The picture is copied into the surface's own memory. Sharing it instead
// would make the next drawing allocate a whole new surface and copy it
// anyway, once per walk.
void Canvas::restore()
{
    std::memcpy(m_surface.bits(), m_picture.constBits(), static_cast<std::size_t>(m_picture.sizeInBytes()));
    m_area->update();
}

} // namespace mandel
