// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The reference for start-up time and memory: the least a Qt Widgets program
// does to show two pictures of the program's sizes at the program's places.
// With --text it also shows one line of text, which tells how much of the
// program's lead is the price of showing text at all.
#include "bench/reference.h"
#include "facts.h"

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <cstring>

namespace {

class BareWindow : public QWidget
{
public:
    explicit BareWindow(bool withText)
        : m_left(bench::referenceColourPicture()), m_right(bench::referenceGreyPicture())
    {
        setWindowTitle(QLatin1String(bench::ReferenceTitle));
        resize(bench::ClientSize);
        if (withText) {
            auto *label = new QLabel(QString::fromUtf8(mandel::facts::SiteCaption), this);
            label->move(bench::TextAt);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::lightGray);
        painter.drawImage(bench::Picture1Area.topLeft(), m_left);
        painter.drawImage(bench::Picture2Area.topLeft(), m_right);
    }

private:
    QImage m_left;
    QImage m_right;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    BareWindow window(argc > 1 && std::strcmp(argv[1], "--text") == 0);
    window.show();
    return QApplication::exec();
}
