// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Where the pointer is, as exactly as the window system gives it. On a
// display scaled by 1.25, 1.5 or 2 a screen pixel is a fraction of a window
// pixel; a control decides what lies on it from that float position and its
// own extent, never from a point rounded to a whole window pixel (Qt 6.4
// rounds QMouseEvent::position(); scenePosition() keeps the fraction).
#pragma once

#include <QMouseEvent>
#include <QWidget>

namespace mandel {

// An event's position in the coordinates of its window.
inline QPointF positionInWindow(const QMouseEvent *event) { return event->scenePosition(); }

// Whether `widget` covers a position in the coordinates of its window:
// 0 <= x < width and 0 <= y < height in its own coordinates.
inline bool covers(const QWidget *widget, QPointF inWindow)
{
    const QPointF at = widget->mapFrom(widget->window(), inWindow);
    return at.x() >= 0.0 && at.x() < widget->width() && at.y() >= 0.0 && at.y() < widget->height();
}

} // namespace mandel
