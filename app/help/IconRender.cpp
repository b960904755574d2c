// Renders the program's picture as the PNG files of an icon theme:
//   kin_iconrender PICTURE.svg THEME_DIR SIZE...
// writes THEME_DIR/<size>x<size>/apps/kin.png for every size.
#include <QDir>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
    {
        std::fprintf(stderr, "usage: kin_iconrender PICTURE.svg THEME_DIR SIZE...\n");
        return 2;
    }
    QSvgRenderer renderer(args.at(1));
    if (!renderer.isValid())
    {
        std::fprintf(stderr, "kin_iconrender: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    for (qsizetype i = 3; i < args.size(); ++i)
    {
        const int side = args.at(i).toInt();
        if (side <= 0)
            return 2;
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args.at(2)).arg(side);
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(0, 0, side, side));
        }
        if (!QDir().mkpath(folder) || !image.save(folder + QStringLiteral("/kin.png")))
        {
            std::fprintf(stderr, "kin_iconrender: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
