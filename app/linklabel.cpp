/*
 * Turns a label's raw mouse events into two signals: pointer movement, and a press followed by a
 * release inside its bounds.
 */
#include "app/linklabel.h"

#include <QMouseEvent>

namespace mandel {

LinkLabel::LinkLabel(QWidget *parent) : QLabel(parent)
{
    // Without tracking, Qt delivers moves only while a button is held, so plain hovering would
    // emit nothing.
    setMouseTracking(true);
    setAttribute(Qt::WA_NoMousePropagation);
}

void LinkLabel::mouseMoveEvent(QMouseEvent *) { emit mouseMoved(); }

void LinkLabel::mousePressEvent(QMouseEvent *) { m_pressed = true; }

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || !rect().contains(event->position().toPoint()))
        return;
    m_pressed = false;
    emit clicked();
}

} // namespace mandel
