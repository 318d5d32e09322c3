// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/form1.h"

#include "app/canvas.h"
#include "app/config.h"
#include "app/layout.h"
#include "app/look.h"
#include "app/sightimage.h"
#include "link/linklabel.h"

#include "explorer/clock.h"
#include "facts.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>

#include <cmath>
#include <utility>

namespace mandel {

namespace {

using namespace layout;
using namespace look;

constexpr int Label6RightEdge = Label6Rect.x() + Label6Rect.width();

QFont makeFont(const char *family, int pixelSize, bool bold)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferMatch);
    return font;
}

QColor toQColor(Rgb c) { return {c.red, c.green, c.blue}; }

Rgb toRgb(const QColor &c)
{
    return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
            static_cast<std::uint8_t>(c.blue())};
}

// The desktop's button-text colour, unless it would be hard to read on the
// label's fixed background.
QColor readableButtonText(const QColor &buttonText, const QColor &background)
{
    return toQColor(readableOn(toRgb(background), toRgb(buttonText)));
}

// The window's texts, which facts.h holds in UTF-8.
QString italian(const char *utf8) { return QString::fromUtf8(utf8); }

void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
}

QLabel *setUpLabel(QLabel *label, const QString &text, QRect geometry, bool wrapped)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(wrapped);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAttribute(Qt::WA_NoMousePropagation);
    label->setGeometry(geometry);
    return label;
}

QLabel *makeLabel(QWidget *parent, const QString &text, QRect geometry, bool wrapped)
{
    return setUpLabel(new QLabel(parent), text, geometry, wrapped);
}

void setFill(QLabel *label, const QColor &colour)
{
    QPalette colours = label->palette();
    colours.setColor(QPalette::Window, colour);
    label->setPalette(colours);
}

// The step counter and the swatch: filled, with a 2-pixel sunken border, the
// text starting right inside it.
QLabel *makeSunkenLabel(QWidget *parent, const QColor &fill, QRect geometry)
{
    QLabel *label = makeLabel(parent, QString(), geometry, true);
    label->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    label->setIndent(0);
    label->setAutoFillBackground(true);
    setFill(label, fill);
    return label;
}

} // namespace

Form1::Form1(const WindowPictures &pictures, double pauseSeconds)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_walks(pauseSeconds)
{
    setWindowTitle(windowTitleFor(QLatin1String(siteAddress)));
    setWindowIcon(pictures.icon);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(WindowBackground));
    setPalette(colours);
    setAutoFillBackground(true);
    setFont(makeFont(WindowFace, WindowFontPixels, true));
    setMouseTracking(true);
    resize(ClientSize);
    // Every control lies inside the starting client area: the window can
    // grow, showing more background, but not hide a control.
    setMinimumSize(ClientSize);

    const QColor buttonText = palette().color(QPalette::ButtonText);
    const QColor buttonFace = palette().color(QPalette::Button);

    Picture2 = new Canvas(pictures.greySet, buttonFace, this);
    Picture2->move(Picture2At);
    Picture2->setAccessibleName(italian(facts::GreyPictureName));
    ImgMirino = new SightImage(pictures.sight, SightSize, Picture2->drawingArea());
    ImgMirino->setTop(SightHiddenTop);

    Picture1 = new Canvas(pictures.colourSet, QColor(CanvasWhite), this);
    Picture1->move(Picture1At);
    Picture1->setAccessibleName(italian(facts::ColourPictureName));

    Label6 = makeLabel(this, italian(facts::SiteCaption), Label6Rect, false);
    Label6->setFont(makeFont(WideFace, LinkFontPixels, false));
    Label6->setAlignment(Qt::AlignRight | Qt::AlignTop);
    setTextColour(Label6, QColor(LinkBlue));
    Label6->adjustSize();
    Label6->move(Label6RightEdge - Label6->width(), Label6->y());

    lblSito = new LinkLabel(this);
    lblSito->setTextFormat(Qt::PlainText);
    lblSito->setText(QStringLiteral(" ") + QLatin1String(siteAddress));
    lblSito->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblSito->setFont(makeFont(WideFace, LinkFontPixels, false));
    lblSito->move(LinkTopLeft);
    lblSito->setAccessibleName(italian(facts::LinkName));
    lblSito->setAddress(pageAddress(QLatin1String(siteAddress)));
    setLinkLook(NormalLinkLook);

    Label5 = makeLabel(this, italian(facts::ColourRuleText), Label5Rect, true);
    Label5->setFont(makeFont(GrotesqueFace, RuleFontPixels, true));
    setTextColour(Label5, QColor(CaptionBrown));

    Label4 = makeSunkenLabel(this, QColor(SwatchAtStart), Label4Rect);
    Label4->setAccessibleName(italian(facts::SwatchName));

    Label3 = makeLabel(this, italian(facts::ColourCaption), Label3Rect, true);
    setTextColour(Label3, QColor(CaptionPurple));

    Label2 = makeLabel(this, italian(facts::HelpText), Label2Rect, true);
    Label2->setFont(makeFont(WideFace, HelpFontPixels, true));
    setTextColour(Label2, readableButtonText(buttonText, QColor(WindowBackground)));

    Label1 = makeLabel(this, italian(facts::StepsCaption), Label1Rect, true);
    setTextColour(Label1, QColor(CaptionBrown));

    Lbltappe = makeSunkenLabel(this, QColor(CaptionBrown), LbltappeRect);
    setTextColour(Lbltappe, readableButtonText(buttonText, QColor(CaptionBrown)));
    Lbltappe->setAccessibleName(italian(facts::StepCounterName));

    // Stacking order, front-most first.
    const QList<QWidget *> frontToBack = {Picture2, Picture1, Label6, lblSito, Label5,
                                          Label4,   Label3,   Label2, Label1,  Lbltappe};
    for (auto it = frontToBack.rbegin(); it != frontToBack.rend(); ++it)
        (*it)->raise();

    setObjectName(QStringLiteral("Form1"));
    const QList<std::pair<QWidget *, const char *>> names = {
        {Picture1, "Picture1"}, {Picture2, "Picture2"}, {ImgMirino, "ImgMirino"}, {Label1, "Label1"},
        {Label2, "Label2"},     {Label3, "Label3"},     {Label4, "Label4"},       {Label5, "Label5"},
        {Label6, "Label6"},     {lblSito, "lblSito"},   {Lbltappe, "Lbltappe"}};
    for (const auto &[control, name] : names)
        control->setObjectName(QString::fromLatin1(name));

    connect(Picture1, &Canvas::mouseDown, this, &Form1::picture1_MouseDown);
    connect(Picture1, &Canvas::click, this, &Form1::picture1_Click);
    connect(lblSito, &LinkLabel::mouseMoved, this, &Form1::lblSito_MouseMove);
    connect(lblSito, &LinkLabel::clicked, this, &Form1::lblSito_Click);

    m_walkTimer.setSingleShot(true);
    m_walkTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_walkTimer, &QTimer::timeout, this, &Form1::walkTimer_Timer);
}

void Form1::mouseMoveEvent(QMouseEvent *) { Form_MouseMove(); }

void Form1::closeEvent(QCloseEvent *event)
{
    m_closing = true;
    m_walkTimer.stop();
    m_walks.clear();
    event->accept();
}

// The window offers no maximizing: under X11 its flags ask the window
// manager, through the Motif hints, for a frame without the button. Some
// window managers (openbox, KWin) offer it all the same to every window that
// can be resized, and Wayland has no such hint at all (only a fixed size,
// which would take the sizing border away), so Qt's own title bar and some
// compositors' still show the button. The window then returns to its normal
// state. An X window manager has resized the frame before the window hears
// of it, and nothing lets a window refuse sooner: the state is undone at
// once, before the window repaints at the new size, so that the large frame
// lasts milliseconds rather than the few frames an undo from the event loop
// would leave it. On Wayland the state arrives while Qt is still applying the
// compositor's maximized configure, and an undo from inside it leaves Qt
// 6.8's own title bar unpainted: there it is undone from the event loop.
void Form1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !(windowState() & Qt::WindowMaximized))
        return;
    const auto undo = [this] { setWindowState(windowState() & ~Qt::WindowMaximized); };
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        undo();
    else
        QMetaObject::invokeMethod(this, undo, Qt::QueuedConnection);
}

void Form1::picture1_MouseDown(float x, float y)
{
    m_state = selectPoint(x, y, Picture1->scaleWidth(), Picture1->scaleHeight());
    Picture1->drawPixel(x, y);
}

void Form1::picture1_Click()
{
    if (!m_closing)
        scheduleWalk(m_walks.click(m_state, *this, monotonicSeconds()));
}

void Form1::walkTimer_Timer()
{
    m_advancePosted = false;
    scheduleWalk(m_walks.advance(m_state, *this, monotonicSeconds()));
}

// Wakes the innermost walk when it has something due. What is due at once
// (the count of a step just drawn, a step that a nested walk held up) runs
// once the events pending now are handled: a posted call comes after them,
// and before the repaint of what the step drew, so that the step, the
// counter and the swatch reach the screen together.
void Form1::scheduleWalk(NextAdvance next)
{
    const double wait = next.when == NextAdvance::When::At ? next.at - monotonicSeconds() : 0.0;
    if (next.when == NextAdvance::When::Never) {
        m_walkTimer.stop();
    } else if (wait > 0.0) {
        m_walkTimer.start(static_cast<int>(std::ceil(wait * 1000.0)));
    } else {
        m_walkTimer.stop();
        if (!m_advancePosted)
            QMetaObject::invokeMethod(this, &Form1::walkTimer_Timer, Qt::QueuedConnection);
        m_advancePosted = true;
    }
}

void Form1::lblSito_MouseMove() { setLinkLook(HighlightedLinkLook); }

void Form1::Form_MouseMove() { setLinkLook(NormalLinkLook); }

void Form1::lblSito_Click() { openSitePage(QLatin1String(siteAddress)); }

// The link keeps fitting its text and keeps its left edge when it widens.
void Form1::setLinkLook(const LinkLook &look)
{
    setTextColour(lblSito, look.colour);
    QFont font = lblSito->font();
    font.setBold(look.bold);
    lblSito->setFont(font);
    lblSito->adjustSize();
}

float Form1::picture1Width() const { return Picture1->scaleWidth(); }

float Form1::picture1Height() const { return Picture1->scaleHeight(); }

void Form1::restorePicture1() { Picture1->restore(); }

void Form1::setPicture1Colour(Rgb colour) { Picture1->setDrawColour(toQColor(colour)); }

void Form1::picture1Circle(CircleShape circle)
{
    Picture1->drawCircle(circle.centreX, circle.centreY, circle.radius);
}

void Form1::picture1Line(PixelPoint from, PixelPoint to, Rgb colour)
{
    Picture1->drawLine(from.x, from.y, to.x, to.y, toQColor(colour));
}

void Form1::setPicture2Colour(Rgb colour) { Picture2->setDrawColour(toQColor(colour)); }

void Form1::picture2Circle(CircleShape circle)
{
    Picture2->drawCircle(circle.centreX, circle.centreY, circle.radius);
}

void Form1::picture2Pixel(PixelPoint at, Rgb colour) { Picture2->drawPixel(at.x, at.y, toQColor(colour)); }

void Form1::setSightVisible(bool visible) { ImgMirino->setVisible(visible); }

void Form1::moveSight(PixelPoint topLeft)
{
    ImgMirino->setLeft(topLeft.x);
    ImgMirino->setTop(topLeft.y);
}

void Form1::setStepText(const std::string &text)
{
    const QString shown = QString::fromStdString(text);
    if (Lbltappe->text() == shown)
        return;
    Lbltappe->setText(shown);
    // A screen reader announces the count with its caption.
    Lbltappe->setAccessibleName(italian(facts::StepCounterName) + QStringLiteral(": ") + shown.trimmed());
}

void Form1::setSwatch(Rgb colour)
{
    setFill(Label4, toQColor(colour));
    Label4->setAccessibleDescription(QString::fromUtf8(colourName(colour)));
}

} // namespace mandel
