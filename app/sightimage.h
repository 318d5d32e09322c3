// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The sight: a small picture with a transparent window, placed over the right
// canvas's drawing area by its left and top edges in canvas pixels.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace mandel {

class SightImage : public QWidget
{
public:
    SightImage(const QImage &picture, int size, QWidget *parent);

    float left() const { return m_left; }
    float top() const { return m_top; }
    void setLeft(float left);
    void setTop(float top);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QPixmap m_pixmap;
    float m_left = 0.0f;
    float m_top = 0.0f;
};

} // namespace mandel
