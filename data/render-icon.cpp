// Writes the program's icon as a PNG of the given size: at 16 pixels the
// window icon itself, pixel for pixel; larger sizes draw the same badge
// smoothly, scaled from the geometry of the 16-pixel icon.
//
// Usage: render-icon SIZE FILE.png
#include "pictures/setpictures.h"

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int WindowIconSize = 16;
constexpr int MaxSize = 1024;

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SIZE FILE.png\n", argv[0]);
        return 2;
    }
    const int size = std::atoi(argv[1]);
    if (size < WindowIconSize || size > MaxSize) {
        std::fprintf(stderr, "%s: the size must lie between %d and %d\n", argv[0], WindowIconSize, MaxSize);
        return 2;
    }
    const QImage icon = size == WindowIconSize ? mandel::windowIcon() : mandel::badgeIcon(size);
    if (!icon.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
