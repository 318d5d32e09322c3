// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's one window: the two canvases, the sight, the texts, the step
// counter, the swatch and the site link. It holds the explorer state and
// carries the walks out on its controls.
#pragma once

#include "explorer/walk.h"
#include "link/sitelink.h"
#include "pictures/carriedpictures.h"

#include <QTimer>
#include <QWidget>

class QLabel;

namespace mandel {

class Canvas;
class LinkLabel;
class SightImage;

class Form1 : public QWidget, private WalkView
{
    Q_OBJECT

public:
    // pauseSeconds is the wait after each step of a walk; the program uses
    // StepPause, the tests a shorter one.
    explicit Form1(const WindowPictures &pictures, double pauseSeconds = StepPause);

    const ExplorerState &explorerState() const { return m_state; }
    // How many walks are in progress, nested ones included.
    std::size_t walkDepth() const { return m_walks.depth(); }
    // True once a close has been asked for; every walk is then dropped.
    bool isClosing() const { return m_closing; }

    Canvas *Picture1 = nullptr;
    Canvas *Picture2 = nullptr;
    SightImage *ImgMirino = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr; // the swatch
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    LinkLabel *lblSito = nullptr;
    QLabel *Lbltappe = nullptr; // the step counter

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void picture1_MouseDown(float x, float y);
    void picture1_Click();
    void lblSito_MouseMove();
    void lblSito_Click();
    void Form_MouseMove();

    void setLinkLook(const LinkLook &look);
    void walkTimer_Timer();
    void scheduleWalk(NextAdvance next);

    // WalkView
    float picture1Width() const override;
    float picture1Height() const override;
    void restorePicture1() override;
    void setPicture1Colour(Rgb colour) override;
    void picture1Circle(CircleShape circle) override;
    void picture1Line(PixelPoint from, PixelPoint to, Rgb colour) override;
    void setPicture2Colour(Rgb colour) override;
    void picture2Circle(CircleShape circle) override;
    void picture2Pixel(PixelPoint at, Rgb colour) override;
    void setSightVisible(bool visible) override;
    void moveSight(PixelPoint topLeft) override;
    void setStepText(const std::string &text) override;
    void setSwatch(Rgb colour) override;

    ExplorerState m_state;
    WalkStack m_walks;
    QTimer m_walkTimer; // due for the innermost walk only
    bool m_advancePosted = false;
    bool m_closing = false;
};

} // namespace mandel
