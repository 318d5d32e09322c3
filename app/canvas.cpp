// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/canvas.h"

#include "app/layout.h"
#include "explorer/rules.h"

#include <QMouseEvent>
#include <QPainter>

#include <cstring>

namespace mandel {

namespace {
// Shift, Ctrl and Alt as the bits 1, 2 and 4 of the shift state.
constexpr int ModifierShift = 25;

int toPixel(float v) { return static_cast<int>(roundHalfEven(v)); }

// The pixels that a one-pixel pen can touch when it draws the outline of
// `shape`, with a pixel to spare for the rasteriser's rounding.
QRect touched(const QRectF &shape) { return shape.normalized().adjusted(-2, -2, 2, 2).toAlignedRect(); }
} // namespace

class Canvas::Area : public QWidget
{
public:
    explicit Area(Canvas *canvas) : QWidget(canvas), m_canvas(canvas)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoMousePropagation);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.drawImage(event->rect(), m_canvas->m_surface, event->rect());
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressed = true;
        const QPointF at = event->position();
        emit m_canvas->mouseDown(static_cast<int>(event->button()),
                                 event->modifiers().toInt() >> ModifierShift, static_cast<float>(at.x()),
                                 static_cast<float>(at.y()));
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!m_pressed || !rect().contains(event->position().toPoint()))
            return;
        m_pressed = false;
        emit m_canvas->click();
    }

private:
    Canvas *m_canvas;
    bool m_pressed = false;
};

Canvas::Canvas(const QImage &picture, const QColor &background, QWidget *parent)
    : QFrame(parent),
      m_picture(picture.convertToFormat(QImage::Format_RGB32)),
      m_surface(m_picture),
      m_drawColour(palette().color(QPalette::ButtonText)),
      m_area(new Area(this))
{
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setAttribute(Qt::WA_NoMousePropagation);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, background);
    setPalette(colours);
    setAutoFillBackground(true);
    m_area->setGeometry(layout::CanvasBorder, layout::CanvasBorder, m_picture.width(), m_picture.height());
    setFixedSize(m_picture.width() + 2 * layout::CanvasBorder, m_picture.height() + 2 * layout::CanvasBorder);
}

QWidget *Canvas::drawingArea() const { return m_area; }

float Canvas::scaleWidth() const { return static_cast<float>(m_area->width()); }

float Canvas::scaleHeight() const { return static_cast<float>(m_area->height()); }

void Canvas::drawCircle(float centreX, float centreY, float radius)
{
    QPainter painter(&m_surface);
    painter.setPen(QPen(m_drawColour, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(centreX, centreY), radius, radius);
    m_area->update(touched({centreX - radius, centreY - radius, 2 * radius, 2 * radius}));
}

void Canvas::drawPixel(float x, float y) { drawPixel(x, y, m_drawColour); }

void Canvas::drawPixel(float x, float y, const QColor &colour)
{
    const QPoint at(toPixel(x), toPixel(y));
    if (!m_surface.rect().contains(at))
        return;
    m_surface.setPixel(at, colour.rgb());
    m_area->update(QRect(at, QSize(1, 1)));
}

void Canvas::drawLine(float x1, float y1, float x2, float y2, const QColor &colour)
{
    QPainter painter(&m_surface);
    painter.setPen(QPen(colour, 1));
    painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    m_area->update(touched(QRectF(QPointF(x1, y1), QPointF(x2, y2))));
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
