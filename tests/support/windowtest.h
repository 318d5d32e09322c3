// SPDX-FileCopyrightText: 2026 The Mandelbrot Vorbel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the widget tests share: the pictures loaded once per test program and
// running the event loop while walks go on.
#pragma once

#include "app/form1.h"
#include "tests/support/rgb.h"

#include <QEventLoop>
#include <QTimer>

namespace mandel::test {

inline const WindowPictures &pictures()
{
    static const WindowPictures made = WindowPictures::load();
    return made;
}

// Runs the event loop until every walk is over, at most 20 s. Unlike
// QTest::qWait it never sleeps between events, so short pauses keep their
// pace.
[[nodiscard]] inline bool walksEnd(Form1 &form)
{
    if (form.walkDepth() == 0)
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (form.walkDepth() == 0)
            loop.quit();
    });
    check.start(1);
    QTimer::singleShot(20000, &loop, [&loop] { loop.exit(1); });
    return loop.exec() == 0;
}

} // namespace mandel::test
