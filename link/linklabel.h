// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A label that reports the pointer coming to rest on it, by moving over it
// or by arriving there (an Enter at a position over it, as when the window
// appears under a still pointer or the window system reports the position
// only in its enter event), and clicks on it. Screen readers see it as a
// link to its address, which they can press.
#pragma once

#include <QLabel>

namespace mandel {

class LinkLabel : public QLabel
{
    Q_OBJECT

public:
    explicit LinkLabel(QWidget *parent);

    QString address() const { return m_address; }
    void setAddress(const QString &address) { m_address = address; }

signals:
    void mouseMoved();
    void clicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_address;
    bool m_pressed = false;
};

} // namespace mandel
