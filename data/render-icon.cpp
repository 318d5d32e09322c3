// Writes the program's icon as a PNG of the given size: at 16 pixels the
// window icon itself, pixel for pixel; larger sizes draw the same badge
// smoothly, scaled from the geometry of the 16-pixel icon.
//
// Usage: render-icon SIZE FILE.png
#include "explorer/rules.h"
#include "pictures/setpictures.h"

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int WindowIconSize = 16;
constexpr int MaxSize = 1024;

// The 16-pixel icon, in pixels: the badge centred between pixels 7 and 8, its
// red disc reaching 5.2 pixels from the centre and its dark red rim 6.6, and
// three lit pixels at (5, 4), (4, 5) and (5, 5) whose middle lies at 5.17
// pixels from the top-left corner and whose area is that of a disc of
// radius 1.
constexpr double IconCentre = 8.0;
constexpr double BadgeRadius = 5.2;
constexpr double RimRadius = 6.6;
constexpr double ShineCentre = 5.17;
constexpr double ShineRadius = 1.0;

// The same Palette16 entries as the window icon's.
QColor paletteColour(std::size_t index)
{
    const mandel::Rgb c = mandel::Palette16[index];
    return QColor(c.red, c.green, c.blue);
}

QImage drawBadge(int size)
{
    const double scale = static_cast<double>(size) / WindowIconSize;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(paletteColour(1)); // dark blue field
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const auto disc = [&](double centre, double radius, std::size_t colour) {
        painter.setBrush(paletteColour(colour));
        painter.drawEllipse(QPointF(centre * scale, centre * scale), radius * scale, radius * scale);
    };
    disc(IconCentre, RimRadius, 4);     // dark red rim
    disc(IconCentre, BadgeRadius, 12);  // red disc
    disc(ShineCentre, ShineRadius, 15); // white shine
    return image;
}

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
    const QImage icon = size == WindowIconSize ? mandel::windowIcon() : drawBadge(size);
    if (!icon.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
