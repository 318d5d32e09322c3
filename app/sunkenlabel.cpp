// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/sunkenlabel.h"

#include <QPaintEvent>
#include <QPainter>

namespace mandel {

SunkenLabel::SunkenLabel(const QColor &background, QWidget *parent) : QLabel(parent), m_background(background)
{
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setIndent(0);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SunkenLabel::setBackground(const QColor &colour)
{
    if (colour == m_background)
        return;
    m_background = colour;
    // On a scaled display the style draws the border in thinner lines that
    // let the background show between them, so there all of it changes.
    if (devicePixelRatioF() == 1.0)
        update(contentsRect());
    else
        update();
}

void SunkenLabel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), m_background);
    const QRect inside = contentsRect();
    // On a scaled display a screen pixel at the edge of the inside can hold
    // some of the border too: the border goes back over it.
    if (devicePixelRatioF() != 1.0 || !inside.contains(event->rect()))
        drawFrame(&painter);
    if (text().isEmpty())
        return;
    // Where the label's own layout puts a first line at the top left: the
    // baseline one ascent below the top, unrounded.
    painter.drawText(QPointF(inside.left(), inside.top() + QFontMetricsF(font()).ascent()), text());
}

} // namespace mandel
