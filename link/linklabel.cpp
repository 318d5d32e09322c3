// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "link/linklabel.h"

#include "app/pointer.h"

#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QMouseEvent>

#include <utility>

namespace mandel {

namespace {

// The link as assistive technology sees it: the link role, the address as
// its value and description, and a press action that opens the page as a
// click does.
class LinkAccessible : public QAccessibleWidget
{
public:
    explicit LinkAccessible(LinkLabel *link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value || t == QAccessible::Description)
            return link()->address();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString &action) override
    {
        if (action == pressAction())
            emit link()->clicked();
    }

private:
    LinkLabel *link() const { return static_cast<LinkLabel *>(widget()); }
};

QAccessibleInterface *linkAccessible(const QString &, QObject *object)
{
    auto *link = qobject_cast<LinkLabel *>(object);
    return link ? new LinkAccessible(link) : nullptr;
}

} // namespace

LinkLabel::LinkLabel(QWidget *parent) : QLabel(parent)
{
    static const bool installed = (QAccessible::installFactory(linkAccessible), true);
    Q_UNUSED(installed);
    setMouseTracking(true);
    setAttribute(Qt::WA_NoMousePropagation);
}

// Wayland gives the pointer's position in its enter event and need send no
// motion after it; X11 does the same when a window appears under a still
// pointer. Either way the pointer now rests where the enter says.
void LinkLabel::enterEvent(QEnterEvent *event)
{
    if (covers(this, event->scenePosition()))
        emit mouseMoved();
}

void LinkLabel::mouseMoveEvent(QMouseEvent *) { emit mouseMoved(); }

void LinkLabel::mousePressEvent(QMouseEvent *) { m_pressed = true; }

// A press on the link released over it is a click.
void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool pressed = std::exchange(m_pressed, false);
    if (pressed && covers(this, positionInWindow(event)))
        emit clicked();
}

} // namespace mandel
