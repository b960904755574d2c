// Renders the application's SVG icon to square PNGs for the hicolor theme.
// Usage: kin_render_icon SOURCE.svg SIZE OUTPUT.png [SIZE OUTPUT.png]...
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

void complain(const QString& text)
{
    std::fprintf(stderr, "kin_render_icon: %s\n", qPrintable(text));
}

bool renderOne(QSvgRenderer& renderer, int size, const QString& output)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(0, 0, size, size));
    }
    const QFileInfo info(output);
    if (!QDir().mkpath(info.absolutePath())) {
        complain(QStringLiteral("cannot create the folder of %1").arg(output));
        return false;
    }
    if (!image.save(output, "PNG")) {
        complain(QStringLiteral("cannot write %1").arg(output));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4 || (args.size() - 2) % 2 != 0) {
        complain(QStringLiteral(
            "usage: kin_render_icon SOURCE.svg SIZE OUTPUT.png [SIZE OUTPUT.png]..."));
        return 2;
    }
    QSvgRenderer renderer(args.at(1));
    if (!renderer.isValid()) {
        complain(QStringLiteral("cannot read the picture %1").arg(args.at(1)));
        return 1;
    }
    for (qsizetype i = 2; i + 1 < args.size(); i += 2) {
        bool ok = false;
        const int size = args.at(i).toInt(&ok);
        if (!ok || size < 1 || size > 4096) {
            complain(QStringLiteral("not a size: %1").arg(args.at(i)));
            return 2;
        }
        if (!renderOne(renderer, size, args.at(i + 1)))
            return 1;
    }
    return 0;
}
