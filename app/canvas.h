// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A picture canvas: a sunken frame around a drawing area that shows its
// background picture with whatever has been drawn on it since the last
// restore. The drawing is kept in the canvas's own image, so a repaint asked
// for by the window system shows it as it was.
#pragma once

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QPointer>

namespace mandel {

class Canvas : public QFrame
{
    Q_OBJECT

public:
    Canvas(const QImage &picture, const QColor &background, QWidget *parent);

    // The widget that shows the picture; children placed in it (the sight)
    // are clipped to the drawing area.
    QWidget *drawingArea() const;
    // Whether a position in the window's coordinates lies on the drawing
    // area: 0 <= x < width and 0 <= y < height in drawing-area pixels.
    bool holds(QPointF inWindow) const;
    const QImage &surface() const { return m_surface; }

    // Size of the drawing area in pixels.
    float scaleWidth() const;
    float scaleHeight() const;

    void setDrawColour(const QColor &colour) { m_drawColour = colour; }
    QColor drawColour() const { return m_drawColour; }

    // Drawing in drawing-area pixels; whatever falls outside is clipped.
    void drawCircle(float centreX, float centreY, float radius); // outline, drawing colour
    void drawPixel(float x, float y);                            // drawing colour
    void drawPixel(float x, float y, const QColor &colour);
    void drawLine(float x1, float y1, float x2, float y2, const QColor &colour);
    // Shows the background picture alone again.
    void restore();

signals:
    // A press of any button on the drawing area, at its position in
    // drawing-area pixels, as precise as the window system gives it.
    void mouseDown(float x, float y);
    // A press on the drawing area released over it.
    void click();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    class Area;
    friend class Area;

    QPointF toArea(QPointF inWindow) const;
    // Shows the surface again where `changed` (drawing-area pixels) says.
    void updateArea(const QRect &changed);

    QImage m_picture;
    QImage m_surface;
    QColor m_drawColour;
    Area *m_area = nullptr;
    // The canvas that took the press now held, if the press was on a
    // drawing area; its release is that canvas's to judge.
    QPointer<Canvas> m_pressTaker;
};

} // namespace mandel
