// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The step counter and the swatch: a label with a 2-pixel sunken border on a
// filled background, whose text, if any, is one short line that starts right
// inside the border.
//
// A walk changes both at every step, and drawn as a QLabel draws them that
// would cost more than the rest of the step together: a new background goes
// through the palette, which repaints the border line by line although it
// has not changed, and the text goes through the label's general layout,
// which wraps and aligns. This label shows the same pixels as that QLabel
// (the tests compare them), but a new text or background repaints only the
// inside, and the line is drawn straight from its baseline.
#pragma once

#include <QColor>
#include <QLabel>

namespace mandel {

class SunkenLabel : public QLabel
{
public:
    SunkenLabel(const QColor &background, QWidget *parent);

    // The colour of the inside and, under the border, of the whole label;
    // the palette's background is not used.
    QColor background() const { return m_background; }
    void setBackground(const QColor &colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_background;
};

} // namespace mandel
