// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/sightimage.h"

#include "explorer/rules.h"

#include <QPainter>

namespace mandel {

SightImage::SightImage(const QImage &picture, int size, QWidget *parent)
    // Nearest-neighbour scaling copies source pixels, so transparent pixels
    // stay fully transparent and the frame stays crisp.
    : QWidget(parent),
      m_pixmap(QPixmap::fromImage(picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation)))
{
    setAttribute(Qt::WA_NoMousePropagation);
    resize(size, size);
}

void SightImage::setLeft(float left)
{
    m_left = left;
    place();
}

void SightImage::setTop(float top)
{
    m_top = top;
    place();
}

void SightImage::place()
{
    move(static_cast<int>(roundHalfEven(m_left)), static_cast<int>(roundHalfEven(m_top)));
}

void SightImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_pixmap);
}

} // namespace mandel
